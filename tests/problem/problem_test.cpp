// The reader, the validation of an instance, the kerf and the reorder.
#include "problem/problem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <climits>
#include <cmath>
#include <limits>

#include "support/support.h"

namespace {

struct read_result {
    bool ok = false;
    problem_data problem;
    problem_texts texts;
    std::string error;
    std::string path;
};

read_result read_text(const std::string& text) {
    read_result r;
    r.path = write_temp_file(text);
    r.ok = read_problem(r.path.c_str(), r.problem, r.texts, r.error);
    return r;
}

problem_data read_ok(const std::string& text) {
    const read_result r = read_text(text);
    EXPECT_TRUE(r.ok) << r.error;
    return r.problem;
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
    const read_result r = read_text("100\n0\n30\n4\n20\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.problem.item_count, 1);
    EXPECT_EQ(r.problem.widths.size(), 2u);
    EXPECT_EQ(r.texts.widths.size(), 2u);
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

// Every form a number may take, and what may stand around it.
TEST(ReadProblem, ReadsNumbersAsWritten) {
    struct good_case {
        std::string text;
        double roll, kerf, width;
        int demand;
    };
    const std::string long_spaces(300000, ' ');
    const good_case cases[] = {
        {"1e3\n0\n2.5e2\n7\n", 1000, 0, 250, 7},
        {"1000 mm\n3 mm kerf\n412 mm\n12 pcs\n", 1000, 3, 412, 12},
        {"100\t#roll\n0\n30\tx\n4\tpieces\n", 100, 0, 30, 4},
        {"  100\n 0\n\t30\n  4\n", 100, 0, 30, 4},
        {"100\n0.\n.5\n4\n", 100, 0, 0.5, 4},
        {"100.25\n0.25\n33.333334\n10\n", 100.25, 0.25, 33.333334, 10},
        {"1E2\n0e0\n3E-1\n2\n", 100, 0, 0.3, 2},
        {"100\r\n2\r\n30\r\n4\r\n", 100, 2, 30, 4},                   // CR LF line ends
        {"\xEF\xBB\xBF" "100\n2\n30\n4\n", 100, 2, 30, 4},             // a byte-order mark
        {"100\n2\n30\n4\n\n   \n\t\r\n\n", 100, 2, 30, 4},            // empty lines at the end
        {"100\n2\n30\n4", 100, 2, 30, 4},                             // no line end at the end
        {"100\n0\n30" + long_spaces + "\n4" + long_spaces + "\n", 100, 0, 30, 4},  // long lines read whole
        {"100\n0\n30 " + std::string(300000, 'x') + "\n4\n", 100, 0, 30, 4},
        {"100\n0\n0.1\n0\n", 100, 0, 0.1, 0},
        {"-100\n-1\n-30\n5\n", -100, -1, -30, 5},  // read as written; validation has its say
        {"100\n-0\n30\n5\n", 100, 0, 30, 5},
    };
    for (const good_case& c : cases) {
        const read_result r = read_text(c.text);
        const std::string label = c.text.substr(0, 60);
        ASSERT_TRUE(r.ok) << label << ": " << r.error;
        EXPECT_EQ(r.problem.roll_width, c.roll) << label;
        EXPECT_EQ(r.problem.kerf, c.kerf) << label;
        ASSERT_EQ(r.problem.item_count, 1) << label;
        EXPECT_EQ(r.problem.widths[1], c.width) << label;
        EXPECT_EQ(r.problem.demands[1], c.demand) << label;
    }
}

TEST(ReadProblem, NumbersBeyondTheirTypeAreSaturated) {
    const read_result r = read_text("1e400\n-1e400\n1e-400\n99999999999999999999999\n30\n3000000000\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.problem.roll_width, std::numeric_limits<double>::infinity());
    EXPECT_EQ(r.problem.kerf, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(r.problem.widths[1], 0.0);
    EXPECT_EQ(r.problem.demands[1], INT_MAX);
    EXPECT_EQ(r.problem.demands[2], INT_MAX);
}

TEST(ReadProblem, KeepsEachNumbersLineAndText) {
    const read_result r = read_text("\xEF\xBB\xBF" "100 mm\r\n2\r\n30\r\n4 pcs\r\n" + std::string(60, '7') + "\r\n5\r\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.texts.roll.line, 1);
    EXPECT_EQ(r.texts.roll.text, "100 mm");
    EXPECT_EQ(r.texts.kerf.line, 2);
    EXPECT_EQ(r.texts.kerf.text, "2");
    ASSERT_EQ(r.texts.widths.size(), 3u);
    ASSERT_EQ(r.texts.demands.size(), 3u);
    EXPECT_EQ(r.texts.widths[1].line, 3);
    EXPECT_EQ(r.texts.widths[1].text, "30");
    EXPECT_EQ(r.texts.demands[1].line, 4);
    EXPECT_EQ(r.texts.demands[1].text, "4 pcs");
    EXPECT_EQ(r.texts.widths[2].line, 5);
    EXPECT_EQ(r.texts.widths[2].text, std::string(quoted_length + 1, '7'));  // enough to show it was cut
    EXPECT_EQ(r.texts.demands[2].line, 6);
}

TEST(ReadProblem, RejectsWhatIsNotAnInstance) {
    struct bad_case {
        std::string text;
        std::string message;  // after "PATH: "
    };
    const std::string no_item = "no item: the file needs a roll width, a kerf and at least one width and demand line";
    std::string too_many = "1000000\n0\n";
    for (int i = 0; i <= max_item_types; ++i) too_many += "5\n1\n";
    const bad_case cases[] = {
        {"", no_item},
        {"\n\n\n", no_item},
        {"100\n0\n30\n", no_item},
        {"100\n0\n", no_item},
        {"wide\n0\n30\n4\n", "line 1: roll width \"wide\" is not a number"},
        {"100\nabc\n30\n4\n", "line 2: kerf \"abc\" is not a number"},
        {"100\n0\n300,5\n4\n", "line 3: width \"300,5\" is not a number"},
        {"100\n0\n0x10\n4\n", "line 3: width \"0x10\" is not a number"},
        {"100\n0\ninf\n4\n", "line 3: width \"inf\" is not a number"},
        {"100\n0\nnan\n4\n", "line 3: width \"nan\" is not a number"},
        {"100\n0\n-infinity\n4\n", "line 3: width \"-infinity\" is not a number"},
        {"100\n0\n1 000\n4\n", "line 3: width \"1 000\" is not a number"},
        {"100\n0\n30mm\n4\n", "line 3: width \"30mm\" is not a number"},
        {"100\n0\n12e\n4\n", "line 3: width \"12e\" is not a number"},
        {"100\n0\n.\n4\n", "line 3: width \".\" is not a number"},
        {"100\n0\n-\n4\n", "line 3: width \"-\" is not a number"},
        {"100\n0\n+-3\n4\n", "line 3: width \"+-3\" is not a number"},
        // A number has no plus sign, a demand no sign at all.
        {"+100\n0\n30\n4\n", "line 1: roll width \"+100\" is not a number"},
        {"100\n0\n+10\n4\n", "line 3: width \"+10\" is not a number"},
        {"100\n0\n30\n+3\n", "line 4: demand \"+3\" is not a whole number written in digits"},
        {"100\n0\n30\n-0\n", "line 4: demand \"-0\" is not a whole number written in digits"},
        {"100\n0\n30\n-1\n", "line 4: demand \"-1\" is not a whole number written in digits"},
        {"100\n0\n30\n1e3\n", "line 4: demand \"1e3\" is not a whole number written in digits"},
        {"100\n0\n30\n4.5\n", "line 4: demand \"4.5\" is not a whole number written in digits"},
        {"100\n0\n30\n4,5\n", "line 4: demand \"4,5\" is not a whole number written in digits"},
        {"100\n0\n30\nabc\n", "line 4: demand \"abc\" is not a whole number written in digits"},
        {"100\n0\n30\n0x10\n", "line 4: demand \"0x10\" is not a whole number written in digits"},
        {"100\n0\n30\n12pcs\n", "line 4: demand \"12pcs\" is not a whole number written in digits"},
        {"100\n0\n30\n4\n20\nx\n", "line 6: demand \"x\" is not a whole number written in digits"},
        {"100\n\n30\n4\n", "line 2: empty line before the end of the file"},
        {"100\n0\n30\n4\n  \n\n20\n1\n", "line 5: empty line before the end of the file"},
        {"\n100\n0\n30\n4\n", "line 1: empty line before the end of the file"},
        {"100\n0\n30\n4\nend\n", "line 5: width \"end\" is not a number"},
        {std::string("100\n0\n3\0" "0\n4\n", 12), "line 3: width \"3\\x000\" is not a number"},
        {"100\n0\n\x1b[31m\n4\n", "line 3: width \"\\x1b[31m\" is not a number"},
        {"100\n0\n\"30\\\"\n4\n", "line 3: width \"\\\"30\\\\\\\"\" is not a number"},
        {"100\n0\n\xc2\xbd\n4\n", "line 3: width \"\\xc2\\xbd\" is not a number"},
        {"100\n0\n" + std::string(50, 'w') + "\n4\n", "line 3: width \"" + std::string(40, 'w') + "...\" is not a number"},
        {"100\n0\n" + std::string(max_line_length + 1, ' ') + "\n4\n", "line 3: longer than 1048576 bytes"},
        {too_many, "line " + std::to_string(2 + 2 * max_item_types + 1) + ": more than 100000 item types"},
    };
    for (const bad_case& c : cases) {
        const read_result r = read_text(c.text);
        const std::string label = c.text.substr(0, 60);
        EXPECT_FALSE(r.ok) << label;
        EXPECT_EQ(r.error, r.path + ": " + c.message) << label;
    }
}

TEST(ReadProblem, FilesThatAreNotInstancesSayWhat) {
    problem_data p;
    problem_texts texts;
    std::string error;
    EXPECT_FALSE(read_problem("/nonexistent/keldrun.txt", p, texts, error));
    EXPECT_EQ(error, "cannot open /nonexistent/keldrun.txt: No such file or directory");
    EXPECT_EQ(p.item_count, 0);

    const std::string folder = fixture("bad");
    EXPECT_FALSE(read_problem(folder.c_str(), p, texts, error));
    EXPECT_EQ(error, folder + ": is a directory");

    // An endless stream of one byte fails at the first line's limit, without reading on.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(read_problem("/dev/zero", p, texts, error));
    EXPECT_EQ(error, "/dev/zero: line 1: longer than 1048576 bytes");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Decimal points stay points whatever the locale says; where a comma locale is installed, this shows it.
TEST(ReadProblem, NumbersDoNotDependOnTheLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
    const read_result point = read_text("100.5\n0\n12.25\n3\n");
    const read_result comma = read_text("100,5\n0\n12,25\n3\n");
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(point.ok) << point.error;
    EXPECT_EQ(point.problem.roll_width, 100.5);
    EXPECT_EQ(point.problem.widths[1], 12.25);
    EXPECT_FALSE(comma.ok);
}

TEST(ValidateProblem, NamesTheLineTheItemAndTheValueAsWritten) {
    struct bad_case {
        const char* text;
        const char* message;
    };
    const bad_case cases[] = {
        {"0\n0\n30\n4\n", "line 1: roll width \"0\" is not above 0"},
        {"-100\n0\n30\n4\n", "line 1: roll width \"-100\" is not above 0"},
        {"-1e400\n0\n30\n4\n", "line 1: roll width \"-1e400\" is not above 0"},
        {"100\n-1\n30\n4\n", "line 2: kerf \"-1\" is below 0"},
        {"100\n-1e400\n30\n4\n", "line 2: kerf \"-1e400\" is below 0"},
        {"1e15\n0\n1e14\n4\n", "line 1: roll width \"1e15\" is above 10^12, the widest roll keldrun resolves"},
        {"1e400\n0\n30\n4\n", "line 1: roll width \"1e400\" is above 10^12, the widest roll keldrun resolves"},
        {"1e12\n1\n1e11\n4\n",
         "line 1: roll width \"1e12\" plus the kerf is above 10^12, the widest roll keldrun resolves"},
        {"100\n1e400\n30\n4\n",
         "line 1: roll width \"100\" plus the kerf is above 10^12, the widest roll keldrun resolves"},
        {"100\n0\n30\n4\n0\n2\n", "line 5: item 2: width \"0\" is not above 0"},
        {"100\n3\n-2\n2\n", "line 3: item 1: width \"-2\" is not above 0"},  // the kerf does not make it one
        {"100\n0\n1e-400\n2\n", "line 3: item 1: width \"1e-400\" is not above 0"},
        {"100\n0\n100.5\n4\n", "line 3: item 1: width \"100.5\" is wider than the roll \"100\""},
        {"100\n2\n30\n4\n101 mm\n1\n", "line 5: item 2: width \"101 mm\" is wider than the roll \"100\""},
        {"1\n0\n1e-9\n1\n", "line 3: item 1: width \"1e-9\" is below 10^-6, the narrowest width keldrun resolves"},
        {"1e-6\n1e-9\n1e-9\n1\n",
         "line 3: item 1: width \"1e-9\" plus the kerf is below 10^-6, the narrowest width keldrun resolves"},
        {"20000000\n0\n1\n1\n", "line 3: item 1: width \"1\" fits 20000000 times in the roll \"20000000\", "
                                "more than the 10^6 pieces of one type in a roll keldrun resolves"},
        {"1000001\n0\n30\n4\n1\n1\n", "line 5: item 2: width \"1\" fits 1000001 times in the roll \"1000001\", "
                                      "more than the 10^6 pieces of one type in a roll keldrun resolves"},
        {"100\n0\n30\n4\n20\n2000000001\n",
         "line 6: item 2: demand \"2000000001\" is above 2000000000, the largest demand keldrun resolves"},
        {"100\n0\n30\n99999999999999999999999\n",
         "line 4: item 1: demand \"99999999999999999999999\" is above 2000000000, the largest demand keldrun resolves"},
    };
    for (const bad_case& c : cases) {
        const read_result r = read_text(c.text);
        ASSERT_TRUE(r.ok) << c.text << r.error;
        EXPECT_EQ(validate_problem(r.problem, r.texts), c.message) << c.text;
    }
}

TEST(ValidateProblem, AcceptsTheAwkwardButValid) {
    const char* cases[] = {
        "100\n0\n30\n0\n",                  // a demand of 0
        "100\n0\n100\n3\n",                 // a width equal to the roll
        "98\n2\n98\n3\n",                   // the kerf makes a width fill the roll exactly
        "100\n0\n30\n2000000000\n",         // the largest demand
        "1000000\n0\n1\n1\n",               // the most pieces of one type in a roll
        "1\n0\n1e-6\n3\n",                  // the narrowest width
        "1e12\n0\n1e6\n7\n",                // the widest roll
        "999999999999\n1\n3e11\n2\n",       // the widest roll with its kerf
        "1e-6\n0\n1e-6\n1\n",               // the narrowest roll
        "1\n1e-7\n9e-7\n1\n",               // narrow only because the kerf is added
        "100.5\n0.25\n33.3\n7\n",
    };
    for (const char* text : cases) {
        const read_result r = read_text(text);
        ASSERT_TRUE(r.ok) << text << r.error;
        EXPECT_EQ(validate_problem(r.problem, r.texts), "") << text;
    }
}

TEST(SortItemsByWidth, KeepsEachDemandWithItsWidth) {
    problem_data p = read_ok("100\n0\n30\n1\n45\n2\n10\n3\n45\n4\n");
    sort_items_by_width(p, width_descending);
    EXPECT_EQ(p.widths, (std::vector<double>{0, 45, 45, 30, 10}));
    EXPECT_EQ(p.demands, (std::vector<int>{0, 2, 4, 1, 3}));
    sort_items_by_width(p, width_ascending);
    EXPECT_EQ(p.widths, (std::vector<double>{0, 10, 30, 45, 45}));
    EXPECT_EQ(p.demands, (std::vector<int>{0, 3, 1, 2, 4}));
}

}  // namespace
