// The real binary with several roll types ("/r:"): bad options and short stock refused before
// anything is printed, the report's shape, and every option's plan checked from the outside.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "support/exhaustive.h"
#include "support/outside_tools.h"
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
            expect_refused(run_binary({fixture(file), "/p", c.arg, "/b"}),
                           std::string("keldrun: ") + c.arg + ": " + c.message + " (/r:WIDTH[:COST[:COUNT]])\n");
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
        expect_refused(run_binary(args), "keldrun: " + path + ": " + c.message + "\n");
    }
    // A roll type within 10^-9 of the file's roll is that roll: the item is checked against the width
    // cut, not the one written (checked against 1250.000001 it made an empty pattern, and /p ran out
    // of memory).
    const std::string hair = write_temp_file("1250\n0\n1250.000001\n1\n");
    for (const char* model : {"/o", "/p"}) {
        expect_refused(run_binary({hair, model, "/r:1250.000001"}),
                       "keldrun: " + hair + ": line 3: item 1: width \"1250.000001\" is wider than the roll \"1250\"\n");
    }
    // Enough material in two rolls of 12 for three pieces of 7, but each roll holds one of them.
    const std::string sevens = write_temp_file("10\n0\n7\n3\n");
    expect_refused(run_binary({sevens, "/r:10:1:0", "/r:12:1:2", "/b"}),
                   "keldrun: " + sevens +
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

// The cost a run's JSON gives, its bound and whether it calls the cost proven, from "/j:-".
struct costed_run {
    int status = -1;
    double cost = 0, bound = 0;
    bool proven = false;
};

costed_run run_costed(std::vector<std::string> args) {
    args.push_back("/j:-");
    const binary_run run = run_binary(args);
    costed_run result;
    result.status = run.status;
    if (run.status != 0) return result;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    result.cost = doc["totals"]["cost"].get<double>();
    result.bound = doc["bound"]["value"].get<double>();
    result.proven = doc["proven_optimal"].get<bool>();
    return result;
}

// The README's example with a wider coil: the cheapest plans, each proven, and the exhaustive
// solver's minimum.
TEST(StockBinary, SteelCoilCheapestPlansProven) {
    // Roll 1250 and items 412, 325, 280, 155 demanded 14, 21, 9, 30, kerf 3.
    const problem_data coil = make_instance(1250, 3, {412, 325, 280, 155}, {14, 21, 9, 30});
    struct coil_case {
        const char* option;
        std::vector<roll_type> types;
    };
    const coil_case cases[] = {
        {"/r:1500:1.15:4", {{1253, 1, -1}, {1503, 1.15, 4}}},
        {"/r:1500:1.15", {{1253, 1, -1}, {1503, 1.15, -1}}},
    };
    for (const coil_case& c : cases) {
        const double minimum = cheapest_plan(coil, c.types);
        const costed_run run = run_costed({std::string(KELDRUN_EXAMPLES) + "/steel_coil.txt", "/b", c.option});
        ASSERT_EQ(run.status, 0) << c.option;
        EXPECT_NEAR(run.cost, minimum, 1e-9) << c.option;
        EXPECT_TRUE(run.proven) << c.option;
        EXPECT_LE(run.bound, minimum + 1e-9) << c.option;
    }
}

// Costs by width leave a cost unit finer than a roll's, where the two dives undo no step; a third
// that does reaches the relaxation's bound on these shared instances with more widths (as the stock
// benchmark draws them), where the two alone end above it: each plan proven by the bound, and
// sound.
TEST(StockBinary, UndoneStepsReachTheBoundOnFineCosts) {
    struct bound_case {
        const char* name;
        std::vector<std::string> widths;
    };
    const bound_case cases[] = {
        {"Scholl1_N3C1W1_A", {"/r:76", "/r:92", "/r:124"}},
        {"Scholl1_N4C2W2_A", {"/r:96", "/r:115", "/r:133"}},
        {"Scholl1_N3C2W2_B", {"/r:99", "/r:112", "/r:146"}},
    };
    for (const bound_case& c : cases) {
        const std::string path = std::string(KELDRUN_SHARED_INSTANCES) + "/" + c.name + ".txt";
        if (!std::ifstream(path)) GTEST_SKIP() << "the shared instance set is not beside the project";
        std::vector<std::string> args{path, "/b"};
        args.insert(args.end(), c.widths.begin(), c.widths.end());
        const binary_run run = run_binary(args);
        ASSERT_EQ(run.status, 0) << c.name << run.err;
        EXPECT_NE(run.out.find("This should be the most optimal solution\nProof: the relaxation's bound"),
                  std::string::npos)
            << c.name;
        EXPECT_EQ(check_stock_plan(path, c.widths, run.out), "") << c.name;
    }
}

// Costs by width over a roll of 11 have no decimal unit: the relaxation's 3.3485 proves no plan,
// but the costs whole rolls add up to are multiples of 1/11 and the least at or above it, 37/11, is
// the plan's (a roll of 11 and two of 13), which the exhaustive solver confirms; the report and the
// JSON name that proof.
TEST(StockBinary, LeastCostOfWholeRollsProvesAPlanAboveTheBound) {
    const std::string path = write_temp_file("11\n0\n4\n4\n6\n3\n");
    const double minimum = cheapest_plan(make_instance(11, 0, {4, 6}, {4, 3}), {{11, 1, -1}, {13, 13 / 11.0, -1}, {9, 9 / 11.0, -1}});
    const binary_run run = run_binary({path, "/b", "/r:13", "/r:9"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("This should be the most optimal solution\nProof: the least cost whole rolls add up to at "
                           "or above the relaxation's bound\n"),
              std::string::npos)
        << run.out;
    const binary_run json_run = run_binary({path, "/b", "/r:13", "/r:9", "/j:-"});
    ASSERT_EQ(json_run.status, 0) << json_run.err;
    const nlohmann::json doc = nlohmann::json::parse(json_run.out);
    EXPECT_EQ(doc["proof"], "least_cost");
    EXPECT_NEAR(doc["totals"]["cost"].get<double>(), minimum, 1e-9);
    EXPECT_LT(doc["bound"]["value"].get<double>(), minimum - 0.01);
}

// Costs by width over a roll of 14 with rolls of 10 and 9: pieces 7, 10, 8 (three each) and 11 fill
// no roll exactly together, so the least cost whole rolls add up to above the bound is no plan's.
// The complete packing searches refute that total and the next, and the plan at the third is the
// exhaustive solver's cheapest; the whole report, and the JSON, name that proof and its counts.
TEST(StockBinary, CompletePackingSearchesRefuteTheTotalsBelowThePlan) {
    const std::string path = fixture("stock/refuted_totals.txt");
    const double minimum = cheapest_plan(make_instance(14, 0, {7, 10, 8, 11}, {3, 3, 3, 1}),
                                         {{14, 1, -1}, {10, 10 / 14.0, -1}, {9, 9 / 14.0, -1}});
    const binary_run run = run_binary({path, "/r:10", "/r:9", "/b"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(mask_timings(run.out), read_file(fixture("expected/stock_refuted_totals.b.out")));
    EXPECT_EQ(check_stock_plan(path, {"/r:10", "/r:9"}, run.out), "");
    const binary_run json_run = run_binary({path, "/r:10", "/r:9", "/b", "/j:-"});
    ASSERT_EQ(json_run.status, 0) << json_run.err;
    const nlohmann::json doc = nlohmann::json::parse(json_run.out);
    EXPECT_EQ(doc["proof"], "complete_packing");
    EXPECT_EQ(doc["complete_packing"]["totals"], 2);
    EXPECT_GT(doc["complete_packing"]["nodes"].get<long long>(), 0);
    EXPECT_NEAR(doc["totals"]["cost"].get<double>(), minimum, 1e-9);
    EXPECT_LT(doc["bound"]["value"].get<double>(), minimum - 1.5 / 14);
    const tool_result check = validate_plan_schema(write_temp_file(json_run.out));
    if (!check.available) {
        ASSERT_FALSE(outside_tools_required()) << check.why;
        return;
    }
    EXPECT_TRUE(check.passed) << check.output;
}

// Costs or widths far apart: pricing's tolerance, relative to each roll type's cost, left it
// taking a relaxation as converged that was not, and the verdict and the bound built on it claimed
// plans above the optimum, the bound above the plan's cost. No verdict may claim a cost above the
// minimum, no bound lie above the plan; where the costs span more than lp_solve resolves, the run is
// refused.
TEST(StockBinary, NoProofThatIsNotOne) {
    const std::string far = write_temp_file("1000000\n0\n1\n2000000000\n999999\n2000000000\n");
    const std::string r37 = write_temp_file("37\n0.5\n21\n10\n9\n14\n26\n10\n");
    const std::string coil = std::string(KELDRUN_EXAMPLES) + "/steel_coil.txt";
    // By hand: each piece of 999999 needs a roll of its own; 1000 of them on the cheap rolls cost
    // 500, the other 1999999000 share a roll of 10^6 with a piece of 1, and the last 1000 pieces of
    // 1 take one roll more.
    const double far_minimum = 1999999501;
    const double r37_minimum =
        cheapest_plan(make_instance(37, 0.5, {21, 9, 26}, {10, 14, 10}), {{37.5, 1000000, -1}, {18.5, 18 / 37.0, -1}});
    const double coil_minimum = cheapest_plan(make_instance(1250, 3, {412, 325, 280, 155}, {14, 21, 9, 30}),
                                              {{1253, 1, -1}, {1503, 1e9, -1}});
    struct proof_case {
        std::vector<std::string> args;
        double minimum;
    };
    const proof_case cases[] = {
        {{far, "/r:999999:0.5:1000"}, far_minimum},
        {{far, "/r:999999:0.5:1000", "/b"}, far_minimum},
        {{r37, "/r:37:1000000", "/r:18"}, r37_minimum},
        {{r37, "/r:37:1000000", "/r:18", "/b"}, r37_minimum},
        {{coil, "/r:1500:1e9"}, coil_minimum},
        {{coil, "/r:1500:1e9", "/b"}, coil_minimum},
    };
    for (const proof_case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += " " + a;
        const costed_run run = run_costed(c.args);
        ASSERT_EQ(run.status, 0) << label;
        EXPECT_GE(run.cost, c.minimum - 1e-6) << label;
        EXPECT_LE(run.bound, run.cost) << label;
        EXPECT_LE(run.bound, c.minimum + 1e-6) << label;
        if (run.proven) {
            EXPECT_NEAR(run.cost, c.minimum, 1e-6) << label;
        }
    }
    // The "/b" runs reach the minimum.
    EXPECT_NEAR(run_costed({far, "/r:999999:0.5:1000", "/b"}).cost, far_minimum, 1e-6);
    EXPECT_NEAR(run_costed({r37, "/r:37:1000000", "/r:18", "/b"}).cost, r37_minimum, 1e-6);

    expect_refused(run_binary({coil, "/r:1500:1e11", "/b"}),
                   "keldrun: " + coil +
                       ": the roll types' costs span 1 to 100000000000, more than the factor of 10^9 keldrun "
                       "resolves\n");
}

// Faults the several-width copy had and the one engine has not: no top-up of an integer answer a
// few pieces short, and an enumeration of patterns bounded neither by a count nor by the clock.
TEST(StockBinary, WhatOneWidthDoesSeveralDoToo) {
    // lp_solve's integer answer cuts a piece or two short at these demands: topped up, with or
    // without other roll types, and the plan sound.
    const std::string billions = fixture("demands_in_billions.txt");
    const std::vector<std::vector<std::string>> topped = {
        {"/c"}, {"/c", "/r:1000:1"}, {"/c", "/r:900"}, {"/f", "/r:900"},
    };
    for (const auto& options : topped) {
        std::vector<std::string> args{billions};
        args.insert(args.end(), options.begin(), options.end());
        std::string label;
        for (const std::string& a : options) label += " " + a;
        const binary_run run = run_binary(args);
        EXPECT_EQ(run.status, 0) << label << ": " << run.err;
        EXPECT_TRUE(std::regex_search(run.err, std::regex("integer answer cut fewer pieces than demanded; \\d+ rolls? added")))
            << label << ": " << run.err;
        if (options.size() > 1) {
            EXPECT_EQ(check_stock_plan(billions, {options[1]}, run.out), "") << label;
        }
    }

    // 34 types of 60 to 93 demanded once each on a roll of 100 and one of 3000: 2^34 subsets of
    // the types, where a search of all maximal patterns once ran for minutes. "/t:2" bounds it.
    std::string many = "100\n0\n";
    for (int w = 60; w <= 93; ++w) many += std::to_string(w) + "\n1\n";
    const std::string path = write_temp_file(many);
    const auto start = std::chrono::steady_clock::now();
    const binary_run run = run_binary({path, "/b", "/t:2", "/r:3000:33.5"}, "", standard_output::captured, 60);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(check_stock_plan(path, {"/r:3000:33.5"}, run.out), "");
}

}  // namespace

// Demands of 10^8 with a second width and no pricing ("/1"): the one-roll dive fixes one roll a step
// only for its first steps, then whole parts; one roll a step ran without end (found by fuzzing).
TEST(StockBinary, OneRollDiveOverDemandsInMillionsEnds) {
    const std::string input = fixture("stock/one_roll_dive_in_millions.txt");
    const binary_run run = run_binary({input, "/1", "/b", "/r:83"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(check_stock_plan(input, {"/r:83"}, run.out), "");
}
