// Order files end to end: malformed ones refused, one without labels or tolerances run as its text
// file is, and plans of ranged orders within their ranges and as few rolls as the oracle's.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "support/exhaustive.h"
#include "support/plan_checker.h"
#include "support/support.h"

namespace {

using json = nlohmann::json;

TEST(OrderBinary, MalformedOrderFilesAreRefused) {
    struct bad_case {
        const char* file;
        const char* message;  // after "keldrun: PATH: "
    };
    const bad_case cases[] = {
        {"trailing_comma.json", "not valid JSON at line 1, column 58: syntax error while parsing value - unexpected ']'; "
                                "expected '[', '{', or a literal"},
        {"unterminated.json", "not valid JSON at line 2, column 1: syntax error while parsing array - unexpected end of "
                              "input; expected ']'"},
        {"label_not_utf8.json", "not valid JSON at line 2, column 68: syntax error while parsing value - invalid string: "
                                "ill-formed UTF-8 byte"},
        // The text the parser last read ("label; expected " and DEL) is left out of its message.
        {"error_text_with_controls.json", "not valid JSON at line 1, column 20: syntax error while parsing object key - "
                                          "invalid string: ill-formed UTF-8 byte; expected string literal"},
        {"key_twice.json", "the field \"roll_width\" is given twice in one object"},
        {"nested_deep.json", "objects and arrays nest deeper than 16 levels"},
        {"unknown_top_field.json", "unknown field \"extra\""},
        {"no_roll.json", "no field \"roll_width\" or \"roll_types\""},
        {"roll_width_and_types.json", "both \"roll_width\" and \"roll_types\": give one"},
        {"roll_cost_negative.json", "roll type 1: field \"cost\": -1 is not a number of at least 0"},
        {"no_item.json", "no item: field \"items\" is empty"},
        {"kerf_negative.json", "kerf \"-1\" is below 0"},
        {"no_demand.json", "item 1 (\"A1\"): no field \"demand\""},
        {"unknown_field.json", "item 1: unknown field \"lable\""},
        {"width_string.json", "item 1 (\"A1\"): field \"width\" is a string, not a number"},
        {"width_negative.json", "item 2 (\"B2\"): width \"-5\" is not above 0"},
        {"wider_than_roll.json", "item 1 (\"wide\"): width \"120\" is wider than the roll \"100\""},
        {"demand_negative.json", "item 1 (\"A1\"): field \"demand\": -2 is below 0"},
        {"demand_fraction.json", "item 1: field \"demand\": 2.5 is not a whole number written in digits"},
        {"merged_demand_above_limit.json", "item 2 (\"y\"): the demand of width 30, summed over its items, is above "
                                           "2000000000, the largest demand keldrun resolves"},
        {"min_above_max.json", "item 1 (\"A1\"): field \"tolerance\": min 12 is above max 11"},
        {"min_above_demand.json", "item 1: field \"tolerance.min\": 11 is above the demand 10"},
        {"min_and_under.json", "item 1: field \"tolerance\" gives both \"min\" and \"under\""},
        {"under_above_one.json", "item 1: field \"tolerance.under\": 1.5 is above 1, the whole demand"},
        {"label_with_escapes.json", "item 2 (\"\\u{001B}[31mred\"): width \"0\" is not above 0"},
    };
    std::set<std::string> untested;
    for (const auto& entry : std::filesystem::directory_iterator(fixture("bad_orders")))
        untested.insert(entry.path().filename().string());
    for (const bad_case& c : cases) {
        untested.erase(c.file);
        const std::string path = fixture(std::string("bad_orders/") + c.file);
        for (const char* option : {"/o", "/b", "/j:-"}) {
            const binary_run run = run_binary({path, option});
            EXPECT_EQ(run.status, 2) << c.file;
            EXPECT_EQ(run.out, "") << c.file;
            EXPECT_EQ(run.err, "keldrun: " + path + ": " + c.message + "\n");
        }
    }
    EXPECT_TRUE(untested.empty()) << "a bad order without its expected message: " << *untested.begin();
}

// The example's coil as an order without labels or tolerances: every run prints the text file's
// report, then its pieces per order.
TEST(OrderBinary, AnOrderWithoutLabelsOrTolerancesRunsAsItsTextFile) {
    const std::string text = fixture("../../examples/steel_coil.txt");
    const std::string order = write_temp_file(
        R"({"kerf": 3, "roll_width": 1250, "items": [{"width": 412, "demand": 14}, {"width": 325, "demand": 21},
            {"width": 280, "demand": 9}, {"width": 155, "demand": 30}]})");
    const std::vector<std::vector<std::string>> option_sets = {{}, {"/b"}, {"/f"}, {"/c", "/1"}, {"/b", "/s"},
                                                               {"/r:1000:0.9"}, {"/k:4"}};
    for (const std::vector<std::string>& options : option_sets) {
        std::vector<std::string> text_args{text}, order_args{order};
        text_args.insert(text_args.end(), options.begin(), options.end());
        order_args.insert(order_args.end(), options.begin(), options.end());
        const binary_run from_text = run_binary(text_args), from_order = run_binary(order_args);
        ASSERT_EQ(from_text.status, 0);
        ASSERT_EQ(from_order.status, 0);
        const std::string a = mask_timings(from_text.out), b = mask_timings(from_order.out);
        ASSERT_LE(a.size(), b.size()) << options.size();
        EXPECT_EQ(b.substr(0, a.size()), a);
        EXPECT_EQ(b.compare(a.size(), 18, "Pieces per order:\n"), 0) << b.substr(a.size());
    }
}

struct ranged_case {
    const char* name;
    const char* order;
    double roll;
    std::vector<double> widths;
    std::vector<int> minimums;  // per width, summed over its orders
};

// Plans of ranged orders, checked from their JSON (check_order_plan), and under "/b" the fewest rolls that cut the minimums (the oracle's):
// no plan within the ranges does with fewer, since it cuts the minimums too.
TEST(OrderBinary, RangedPlansStayWithinTheRangesAtTheFewestRolls) {
    const ranged_case cases[] = {
        // The one-cut pattern of 5 holds two: two rolls of it cut 4, one more than the maximum.
        {"trim", R"({"roll_width": 10, "items": [{"width": 5, "demand": 3, "tolerance": {"max": 3}},
                      {"width": 4, "demand": 2, "label": "b"}]})",
         10, {5, 4}, {3, 2}},
        // A share under that saves a roll: 7 pieces of 3 need 3 rolls of 10, 6 need 2.
        {"under", R"({"roll_width": 10, "items": [{"width": 3, "demand": 7, "label": "A", "tolerance": {"under": 0.15}}]})",
         10, {3}, {6}},
        // Two orders of one width, ranged and exact, beside a third width.
        {"two orders", R"({"roll_width": 11, "kerf": 0, "items": [
                            {"width": 4, "demand": 3, "label": "first", "tolerance": {"min": 2, "max": 4}},
                            {"width": 3, "demand": 2},
                            {"width": 4, "demand": 2, "label": "second"}]})",
         11, {4, 3}, {4, 2}},
    };
    for (const ranged_case& c : cases) {
        const std::string order = write_temp_file(c.order);
        const json given = json::parse(c.order);
        const problem_data least = make_instance(c.roll, 0, c.widths, c.minimums);
        const long long fewest = std::llround(cheapest_plan(least, file_roll_only(least)));
        for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{{"/b"}, {}, {"/f"}, {"/1"}}) {
            const std::string plan_path = write_temp_file("");
            std::vector<std::string> args{order, "/j:" + plan_path};
            args.insert(args.end(), options.begin(), options.end());
            const binary_run run = run_binary(args);
            ASSERT_EQ(run.status, 0) << c.name << run.err;
            const std::string plan_text = read_file(plan_path);
            EXPECT_EQ(check_order_plan(order, plan_text), "") << c.name;
            const json plan = json::parse(plan_text);
            const long long rolls = plan["totals"]["rolls"].get<long long>();
            EXPECT_GE(rolls, fewest) << c.name;
            if (options == std::vector<std::string>{"/b"}) {
                EXPECT_EQ(rolls, fewest) << c.name;
                EXPECT_TRUE(plan["proven_optimal"].get<bool>()) << c.name;
            }
            // The report lists every pattern it names in its rolls, the trimmed ones too.
            const binary_run report = run_binary({order, options.empty() ? "/o" : options[0]});
            for (const json& p : plan["patterns"])
                EXPECT_NE(report.out.find("pat_" + std::to_string(p["pattern"].get<int>()) + ":"), std::string::npos)
                    << c.name << "\n" << report.out;
        }
    }
}

// The order's roll types are "/r:" options before the command line's: a "/r:" of the same width
// sets its cost and count anew.
TEST(OrderBinary, CommandLineRollTypesComeAfterTheOrders) {
    const std::string order = write_temp_file(
        R"({"roll_types": [{"width": 100}, {"width": 60, "cost": 0.1, "count": 1}],
            "items": [{"width": 30, "demand": 8, "label": "x"}]})");
    struct stock_case {
        std::vector<std::string> options;
        const char* summary;
    };
    const stock_case cases[] = {
        // The cheap 60 holds two pieces, and there is one of it: 1 roll of 60, 2 of 100.
        {{"/b"}, "optimal solution: 3 rolls, "},
        // Three of it now, at the same cost: 3 rolls of 60 and 1 of 100.
        {{"/b", "/r:60:0.1:3"}, "optimal solution: 4 rolls, "},
        // None of it: 3 rolls of 100 (and the order's plan checked against the order's counts).
        {{"/b", "/r:60:0.1:0"}, "optimal solution: 3 rolls, "},
    };
    for (const stock_case& c : cases) {
        const std::string plan_path = write_temp_file("");
        std::vector<std::string> args{order, "/j:" + plan_path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const binary_run run = run_binary(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
        const json plan = json::parse(read_file(plan_path));
        double of_60 = 0;
        for (const json& p : plan["patterns"])
            if (p["roll_width"] == 60) of_60 += p["rolls"].get<double>();
        EXPECT_LE(of_60, plan["roll_types"][1]["available"].get<double>());
    }
}

}  // namespace
