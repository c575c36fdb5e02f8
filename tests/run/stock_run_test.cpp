// The real binary with several roll types ("/r:"): bad options and short stock refused before
// anything is printed, the report's shape, and every option's plan checked from the outside.
#include <gtest/gtest.h>

#include <regex>

#include "support/plan_checker.h"
#include "support/support.h"

namespace {

std::string summary_of(const std::string& out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(R"((?:^|\n)((?:optimal )?solution: [^\n]*))"))) return "";
    return m[1];
}

TEST(StockBinary, MalformedRollTypesAreRefusedBeforeAnything) {
    struct bad_case {
        const char* arg;
        const char* message;
    };
    const bad_case cases[] = {
        {"/r:wide", "the width must be a number above 0"},
        {"/r:0", "the width must be a number above 0"},
        {"/r:1500:-2", "the cost must be a number of at least 0"},
        {"/r:1500:1:2.5", "the count must be a whole number of at least 0"},
        {"/r:1500:1:-3", "the count must be a whole number of at least 0"},
        {"/r:1500:1:3:4", "a roll type has at most a width, a cost and a count"},
    };
    for (const bad_case& c : cases) {
        for (const char* file : {"stock/coil.txt", "no/such/file.txt"}) {
            const binary_run run = run_binary({fixture(file), "/p", c.arg, "/b"});
            EXPECT_EQ(run.status, 2) << c.arg;
            EXPECT_EQ(run.out, "") << c.arg;
            EXPECT_EQ(run.err, std::string("keldrun: ") + c.arg + ": " + c.message + " (/r:WIDTH[:COST[:COUNT]])\n");
        }
    }
}

TEST(StockBinary, WidthsAndStockThatCannotCoverTheDemand) {
    const std::string path = fixture("stock/wider_than_file_roll.txt");  // roll 100, kerf 2, an item of 120
    struct refused_case {
        std::vector<std::string> options;
        std::string message;  // after "keldrun: PATH: "
    };
    const refused_case cases[] = {
        {{}, "line 3: item 1: width \"120\" is wider than the roll \"100\""},
        {{"/r:110", "/r:90"}, "line 3: item 1: width \"120\" is wider than the roll \"110\""},
        // A roll type wide enough to hold more pieces of a type than keldrun resolves.
        {{"/r:100000000"},
         "line 5: item 2: width \"45\" fits 2127659 times in the roll \"100000000\", more than the 10^6 pieces of "
         "one type in a roll keldrun resolves"},
        {{"/r:150:1:1"},
         "the stock cannot cover the demand: the pieces of width 120 and wider need 366 of roll width (kerf "
         "included), the 1 roll at least that wide holds 152: short by 214"},
    };
    for (const refused_case& c : cases) {
        std::vector<std::string> args{path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const binary_run run = run_binary(args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_EQ(run.err, "keldrun: " + path + ": " + c.message + "\n");
    }
    // A roll type within 10^-9 of the file's roll is that roll: the item is checked against the width
    // cut, not the one written (checked against 1250.000001 it made an empty pattern, and /p ran out
    // of memory).
    const std::string hair = write_temp_file("1250\n0\n1250.000001\n1\n");
    for (const char* model : {"/o", "/p"}) {
        const binary_run merged = run_binary({hair, model, "/r:1250.000001"});
        EXPECT_EQ(merged.status, 2) << model;
        EXPECT_EQ(merged.out, "") << model;
        EXPECT_EQ(merged.err, "keldrun: " + hair + ": line 3: item 1: width \"1250.000001\" is wider than the roll \"1250\"\n");
    }
    // Enough material in two rolls of 12 for three pieces of 7, but each roll holds one of them.
    const std::string sevens = write_temp_file("10\n0\n7\n3\n");
    const binary_run run = run_binary({sevens, "/r:10:1:0", "/r:12:1:2", "/b"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "keldrun: " + sevens +
                           ": the stock cannot cover the demand: cut as well as its counts allow, even in the "
                           "relaxation, it leaves pieces of width 7 uncut\n");
}

TEST(StockBinary, ReportNamesTheRollWidthOfEveryPattern) {
    const binary_run run = run_binary({fixture("stock/two_widths.txt"), "/r:7"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string out = mask_timings(run.out);
    EXPECT_EQ(out.rfind("1 cut starting model\npat_1 [10]: 5:2\npat_2 [10]: 7:1\n\npat_3 [7]: 5:1\npat_4 [7]: 7:1\n\n"
                        "suboptimal solution: 1.7, time: #\n",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("\noptimal solution: 2 rolls, 4 patterns, 2 used, 0 passes; cost 1.7; rolls by width 10:1 7:1\n"
                       "This should be the most optimal solution\nRolls per used pattern:\npat_1: 1\npat_4: 1\n\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(check_stock_plan(fixture("stock/two_widths.txt"), {"/r:7"}, run.out), "");

    // Priced patterns name their width too, after the carriage return of the single-width report.
    const binary_run coil = run_binary({fixture("stock/coil.txt"), "/r:1250", "/r:800:0.75"});
    ASSERT_EQ(coil.status, 0);
    EXPECT_TRUE(std::regex_search(coil.out, std::regex(R"(knapsack solving time: \d+\n\rpat_\d+ \[(1000|1250|800)\]:( \d+:\d+)+ *\n)")))
        << coil.out;
}

// The whole report of a small run, plain and "/b": a limited roll type cheaper per width, another
// cheaper still; the plan (checked by hand: 23 rolls, cost 18.9, the relaxation's) uses all four of
// the limited one.
TEST(StockBinary, WholeReportOfASmallRun) {
    struct report_case {
        std::vector<std::string> options;
        const char* expected;
    };
    const report_case cases[] = {
        {{}, "expected/stock_coil.out"},
        {{"/b"}, "expected/stock_coil.b.out"},
    };
    for (const report_case& c : cases) {
        std::vector<std::string> args{fixture("stock/coil.txt"), "/r:1250:1.1:4", "/r:800:0.75"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const binary_run run = run_binary(args);
        EXPECT_EQ(run.status, 0) << c.expected;
        EXPECT_EQ(run.err, "") << c.expected;
        EXPECT_EQ(mask_timings(run.out), read_file(fixture(c.expected))) << c.expected;
    }
}

TEST(StockBinary, RollTypeNamingTheFilesWidth) {
    const std::string path = fixture("stock/coil.txt");
    // None of the file's roll in stock: everything on the other width.
    const binary_run none = run_binary({path, "/r:1000:1:0", "/r:1250"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_NE(summary_of(none.out).find("; rolls by width 1000:0 1250:"), std::string::npos) << summary_of(none.out);
    EXPECT_NE(none.out.find("\npat_1 [1000]: 412:2\n"), std::string::npos) << none.out;
    EXPECT_EQ(check_stock_plan(path, {"/r:1000:1:0", "/r:1250"}, none.out), "");

    // Only /r: naming the file's width, with its own cost: one roll type, costed as given.
    const binary_run alone = run_binary({path, "/r:1000:2"});
    ASSERT_EQ(alone.status, 0);
    std::smatch m;
    const std::string summary = summary_of(alone.out);
    ASSERT_TRUE(std::regex_search(summary, m, std::regex(R"(solution: (\d+) rolls, .*; cost (\d+); rolls by width 1000:(\d+)$)")))
        << summary;
    EXPECT_EQ(std::stoi(m[2]), 2 * std::stoi(m[1]));
    EXPECT_EQ(m[3], m[1]);
}

TEST(StockBinary, CountForcesASecondWidth) {
    const std::string path = fixture("stock/coil.txt");
    // 1250 is cheaper per width than 1000: unlimited, most rolls are 1250s; four in stock leave the
    // rest to the 1000s.
    auto rolls_by_width = [&](const std::string& option) {
        const binary_run run = run_binary({path, option, "/b"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(check_stock_plan(path, {option}, run.out), "") << option;
        std::smatch m;
        const std::string summary = summary_of(run.out);
        EXPECT_TRUE(std::regex_search(summary, m, std::regex(R"(rolls by width 1000:(\d+) 1250:(\d+)$)"))) << summary;
        return std::make_pair(std::stoi(m[1]), std::stoi(m[2]));
    };
    const auto unlimited = rolls_by_width("/r:1250:1.1");
    const auto four = rolls_by_width("/r:1250:1.1:4");
    EXPECT_GT(unlimited.second, unlimited.first);
    EXPECT_GT(unlimited.second, 4);
    EXPECT_LE(four.second, 4);
    EXPECT_GT(four.first, unlimited.first);
}

// Every starting model, "/1", "/b" and "/t:" with several widths: a sound plan within the stock.
TEST(StockBinary, EveryOptionGivesASoundPlan) {
    const std::vector<std::vector<std::string>> stocks = {
        {"/r:1250", "/r:800"},
        {"/r:1250:1.1:4", "/r:700:0.6"},
        {"/r:1000:1:3", "/r:1500:1.4:2", "/r:600:0.65"},
    };
    const std::vector<std::vector<std::string>> option_sets = {
        {}, {"/o"}, {"/c"}, {"/f"}, {"/p"}, {"/1"}, {"/c", "/1"}, {"/b"}, {"/f", "/b"}, {"/p", "/b"}, {"/1", "/b"},
        {"/b", "/t:30"},
    };
    for (const char* file : {"stock/coil.txt", "stock/wider_than_file_roll.txt", "mixed.txt", "kerf_zero_demand.txt"}) {
        for (const auto& stock : stocks) {
            for (const auto& options : option_sets) {
                std::vector<std::string> args{fixture(file)};
                args.insert(args.end(), stock.begin(), stock.end());
                args.insert(args.end(), options.begin(), options.end());
                std::string label = file;
                for (std::size_t a = 1; a < args.size(); ++a) label += " " + args[a];
                const binary_run run = run_binary(args);
                EXPECT_EQ(run.status, 0) << label << "\n" << run.err;
                EXPECT_EQ(check_stock_plan(fixture(file), stock, run.out), "") << label;
                const bool one = std::find(options.begin(), options.end(), "/1") != options.end();
                if (one) {
                    EXPECT_NE(run.out.find("This may not be the most optimal solution\n"), std::string::npos) << label;
                }
            }
        }
    }
}

TEST(StockPlanChecker, CatchesBrokenPlans) {
    const std::string path = fixture("stock/two_widths.txt");
    const std::vector<std::string> stock{"/r:7:0.7:1"};
    const std::string good = run_binary({path, stock[0]}).out;
    ASSERT_EQ(check_stock_plan(path, stock, good), "");
    auto broken = [&](const std::string& from, const std::string& to) {
        std::string out = good;
        const std::size_t at = out.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        out.replace(at, from.size(), to);
        return check_stock_plan(path, stock, out);
    };
    EXPECT_NE(broken("pat_4 [7]: 7:1", "pat_4 [5]: 7:1"), "");      // a width not in stock
    EXPECT_NE(broken("pat_3 [7]: 5:1", "pat_3 [7]: 5:2"), "");      // wider than its roll
    EXPECT_NE(broken("pat_4 [7]: 7:1", "pat_4: 7:1"), "");          // no roll width
    EXPECT_NE(broken("cost 1.7", "cost 2"), "");
    EXPECT_NE(broken("rolls by width 10:1 7:1", "rolls by width 10:1 7:0"), "");
    EXPECT_NE(broken("rolls by width 10:1 7:1", "rolls by width 10:1"), "");
    EXPECT_NE(broken("pat_4: 1\n", "pat_4: 2\n"), "");              // more sevens than the one in stock
}

TEST(StockPlanChecker, TellsWidthsAHairApart) {
    // Three pieces of 2 fill the roll of 10 exactly with a kerf of 2; three of 2.000001, which %g
    // prints as 2 too, would not fit.
    const std::string path = write_temp_file("10\n2\n2.000001\n3\n2\n3\n");
    const std::vector<std::string> stock{"/r:10"};
    const std::string good = run_binary({path, stock[0]}).out;
    ASSERT_NE(good.find("\npat_2 [10]: 2:3\n"), std::string::npos) << good;
    EXPECT_EQ(check_stock_plan(path, stock, good), "");
    EXPECT_EQ(check_plan(path, run_binary({path}).out), "");
    std::string wide = good;
    wide.replace(wide.find("pat_2 [10]: 2:3"), 15, "pat_2 [10]: 2.000001:3");
    EXPECT_EQ(check_stock_plan(path, stock, wide), "pattern 2 does not fit the roll");
    std::string unknown = good;
    unknown.replace(unknown.find("pat_2 [10]: 2:3"), 15, "pat_2 [10]: 2.00001:3");
    EXPECT_EQ(check_stock_plan(path, stock, unknown), "pattern 2 cuts unknown width 2.00001");
}

}  // namespace
