// The reader, the validation of an instance, the kerf and the reorder.
#include "problem/problem.h"

#include <gtest/gtest.h>

#include "support/support.h"

namespace {

problem_data read_ok(const std::string& text) {
    problem_data p;
    std::string error;
    EXPECT_TRUE(read_problem(write_temp_file(text).c_str(), p, error)) << error;
    return p;
}

TEST(ReadProblem, ReadsRollKerfAndItemsThenAddsTheKerf) {
    problem_data p = read_ok("100\n2\n30\n4\n");
    EXPECT_EQ(p.roll_width, 100);
    EXPECT_EQ(p.kerf, 2);
    ASSERT_EQ(p.item_count, 1);
    EXPECT_EQ(p.widths[1], 30);
    EXPECT_EQ(p.demands[1], 4);
    apply_kerf(p);
    EXPECT_EQ(p.roll_width, 102);
    EXPECT_EQ(p.widths[1], 32);
}

TEST(ReadProblem, TrailingWidthLineIsNotAnItem) {
    problem_data p = read_ok("100\n0\n30\n4\n20\n");
    EXPECT_EQ(p.item_count, 1);
    EXPECT_EQ(p.widths.size(), 2u);
}

TEST(ReadProblem, ReadsManyItemTypes) {
    std::string text = "10000\n0\n";
    for (int i = 1; i <= 250; ++i) text += std::to_string(i) + "\n" + std::to_string(1000 + i) + "\n";
    problem_data p = read_ok(text);
    ASSERT_EQ(p.item_count, 250);
    for (int i = 1; i <= 250; ++i) {
        EXPECT_EQ(p.widths[i], i);
        EXPECT_EQ(p.demands[i], 1000 + i);
    }
}

TEST(ReadProblem, LongLineIsReadInPiecesEachALine) {
    // 255 spaces fill one read: they are line 3 (a width of 0), and the "7" behind them is line 4.
    problem_data p = read_ok("100\n0\n" + std::string(255, ' ') + "7\n20\n3\n");
    ASSERT_EQ(p.item_count, 2);
    EXPECT_EQ(p.widths[1], 0.0);
    EXPECT_EQ(p.demands[1], 7);
    EXPECT_EQ(p.widths[2], 20);
    EXPECT_EQ(p.demands[2], 3);
}

TEST(ReadProblem, DemandTextAfterTheNumberIsIgnored) {
    problem_data p = read_ok("100\n0\n30\n12 pcs\n");
    EXPECT_EQ(p.demands[1], 12);
}

TEST(ReadProblem, RejectsWhatCannotBeAnInstance) {
    struct bad_case {
        const char* text;
        const char* message;
    };
    const bad_case cases[] = {
        {"0\n0\n30\n4\n", "roll width \"0\" is 0 or not a number"},
        {"wide\n0\n30\n4\n", "roll width \"wide\" is 0 or not a number"},
        {"100\n0\n30\n", "no item"},
        {"", "no item"},
    };
    for (const bad_case& c : cases) {
        problem_data p;
        std::string error;
        const std::string path = write_temp_file(c.text);
        EXPECT_FALSE(read_problem(path.c_str(), p, error)) << c.text;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(ReadProblem, MissingFileSaysWhy) {
    problem_data p;
    std::string error;
    EXPECT_FALSE(read_problem("/nonexistent/keldrun.txt", p, error));
    EXPECT_EQ(error, "cannot open /nonexistent/keldrun.txt: No such file or directory");
    EXPECT_EQ(p.item_count, 0);
}

TEST(ValidateProblem, NamesTheItemAndTheValueAsWritten) {
    struct bad_case {
        const char* text;
        const char* message;
    };
    const bad_case cases[] = {
        {"-100\n0\n30\n4\n", "roll width \"-100\" with kerf \"0\" is not a finite number above 0"},
        {"inf\n0\n30\n4\n", "roll width \"inf\" with kerf \"0\" is not a finite number above 0"},
        {"100\nnan\n30\n4\n", "roll width \"100\" with kerf \"nan\" is not a finite number above 0"},
        {"100\n0\n30\n4\n0\n2\n", "item 2: width \"0\" is not a finite number above 0"},
        {"100\n0\n30\n4\nnan\n2\n", "item 2: width \"nan\" is not a finite number above 0"},
        {"100\n0\n30\n4\n-inf\n2\n", "item 2: width \"-inf\" is not a finite number above 0"},
        {"100\n-5\n5\n4\n", "item 1: width \"5\" is not a finite number above 0"},
        {"100\n0\n100.5\n4\n", "item 1: width \"100.5\" is wider than the roll \"100\""},
        {"100\n2\n30\n4\n101\n1\n", "item 2: width \"101\" is wider than the roll \"100\""},
        {"100\n0\n30\n-1\n", "item 1: demand \"-1\" is below 0"},
        {"100\n0\n30\n4\n20\n2147483648\n", "item 2: demand \"2147483648\" does not fit an integer"},
        {"100\n0\n30\n99999999999999999999999\n", "item 1: demand \"99999999999999999999999\" does not fit an integer"},
    };
    for (const bad_case& c : cases) {
        problem_data p = read_ok(c.text);
        EXPECT_EQ(validate_problem(p), c.message) << c.text;
    }
}

TEST(ValidateProblem, AcceptsTheAwkwardButValid) {
    const char* cases[] = {
        "100\n0\n30\n0\n",               // a demand of 0
        "100\n0\n100\n3\n",              // a width equal to the roll
        "98\n2\n98\n3\n",                // the kerf makes a width fill the roll exactly
        "100\n0\n30\n2147483647\n",      // the largest demand
        "100\n-1\n30\n4\n",              // a negative kerf that leaves every width positive
        "100.5\n0.25\n33.3\n7\n",
    };
    for (const char* text : cases) EXPECT_EQ(validate_problem(read_ok(text)), "") << text;
}

TEST(SortItemsByWidth, KeepsEachDemandWithItsWidth) {
    problem_data p = read_ok("100\n0\n30\n1\n45\n2\n10\n3\n45\n4\n");
    sort_items_by_width(p, width_descending);
    EXPECT_EQ(p.widths, (std::vector<double>{0, 45, 45, 30, 10}));
    EXPECT_EQ(p.demands, (std::vector<int>{0, 2, 4, 1, 3}));
    EXPECT_EQ(p.demand_texts[3], "3");
    sort_items_by_width(p, width_ascending);
    EXPECT_EQ(p.widths, (std::vector<double>{0, 10, 30, 45, 45}));
    EXPECT_EQ(p.demands, (std::vector<int>{0, 3, 1, 2, 4}));
}

}  // namespace
