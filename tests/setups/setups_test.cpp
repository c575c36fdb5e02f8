// Fewer set-ups ("/s[:COST]"): the real binary on tiny instances against the exhaustive solver, the
// trade of a roll for a set-up and the refusal of it, and the merges on their own (bad values are
// the command line's tests).
#include "setups/setups.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>

#include <nlohmann/json.hpp>

#include "support/exhaustive.h"
#include "support/plan_checker.h"
#include "support/report_reader.h"
#include "support/support.h"

namespace {

// The set-ups the summary states after "/s", or -1 where it states none.
int stated_setups(const std::string& out) {
    std::smatch found;
    if (!std::regex_search(out, found, std::regex("passes; (\\d+) set-ups?"))) return -1;
    return std::stoi(found[1]);
}

struct tiny_case {
    const char* name;
    double roll;
    std::vector<double> widths;
    std::vector<int> demands;
};

// Small enough for the exhaustive solver, and with room for fewer patterns than the best-plan
// search's plan: demands of several pieces, widths that pair up in more than one way.
const tiny_case tiny_cases[] = {
    {"two ways to pair", 10, {5, 4, 3}, {3, 2, 4}},
    {"three widths, one left over", 12, {7, 5, 4, 3}, {2, 3, 3, 4}},
    {"a third and halves", 9, {3, 4.5, 2}, {5, 2, 3}},
    {"one type alone", 10, {3}, {7}},
    {"uneven demands", 100, {45, 35, 30, 20}, {3, 5, 4, 6}},
    {"overproduction pays", 10, {5, 4}, {3, 1}},
};

// With "/s" the plan has the fewest rolls and, among such plans, the fewest patterns; with
// "/s:COST" the least rolls plus COST per pattern. Every plan checked from the outside.
TEST(Setups, TinyInstancesReachTheExhaustiveOptimum) {
    for (const tiny_case& c : tiny_cases) {
        const std::string path = write_temp_file(instance_text(c.roll, c.widths, c.demands));
        const problem_data p = make_instance(c.roll, 0, c.widths, c.demands);
        for (double cost : {0.0, 0.5, 2.0, 100.0}) {
            std::vector<std::string> args{path, cost > 0 ? "/s:" + std::to_string(cost) : "/s"};
            const binary_run run = run_binary(args);
            ASSERT_EQ(run.status, 0) << c.name << " " << args[1] << "\n" << run.err;
            EXPECT_EQ(check_plan(path, run.out), "") << c.name << " " << args[1];
            const read_report_result report = read_report(run.out);
            const setup_optimum best = exhaustive_setups(p, cost);
            EXPECT_EQ(stated_setups(run.out), report.used) << c.name << " " << args[1];
            if (cost > 0) {
                EXPECT_DOUBLE_EQ(report.total_rolls + cost * report.used, best.rolls + cost * best.patterns)
                    << c.name << " " << args[1];
            } else {
                EXPECT_EQ(report.total_rolls, best.rolls) << c.name;
                EXPECT_EQ(report.used, best.patterns) << c.name;
            }
        }
    }
}

// Pieces of 5 (3 of them) and 4 (1): two rolls need two patterns (5 5 and 5 4), three rolls of
// 5 4 need one. A set-up worth more than a roll trades the roll; one worth less does not.
TEST(Setups, SetupCostTradesARollOnlyWhereItPays) {
    const std::string path = write_temp_file(instance_text(10, {5, 4}, {3, 1}));
    struct trade_case {
        const char* option;
        double rolls;
        int patterns;
        const char* total;  // what the summary states after the set-ups
    };
    const trade_case cases[] = {
        {"/s", 2, 2, ""},
        {"/s:0.5", 2, 2, " at 0.5 each, total 3"},
        {"/s:2", 3, 1, " at 2 each, total 5"},
    };
    for (const trade_case& c : cases) {
        const binary_run run = run_binary({path, c.option});
        ASSERT_EQ(run.status, 0) << c.option << "\n" << run.err;
        EXPECT_EQ(check_plan(path, run.out), "") << c.option;
        const read_report_result report = read_report(run.out);
        EXPECT_EQ(report.total_rolls, c.rolls) << c.option;
        EXPECT_EQ(report.used, c.patterns) << c.option;
        const std::string json_path = make_scratch_folder() + "/plan.json";
        ASSERT_EQ(run_binary({path, c.option, "/j:" + json_path}).status, 0) << c.option;
        const nlohmann::json j = nlohmann::json::parse(read_file(json_path));
        EXPECT_EQ(j["totals"]["patterns"], c.patterns) << c.option;
        EXPECT_EQ(j["options"]["fewest_setups"], true) << c.option;
        const std::string summary = std::string("; ") + std::to_string(c.patterns) +
                                    (c.patterns == 1 ? " set-up" : " set-ups") + c.total + "\n";
        EXPECT_NE(run.out.find(summary), std::string::npos) << c.option << "\n" << run.out;
    }
}

// The paper-mill example: the best-plan search's 73 rolls in 13 patterns become 73 rolls in at most 10.
TEST(Setups, PaperMillKeepsItsRollsInTenPatterns) {
    const std::string path = std::string(KELDRUN_EXAMPLES) + "/paper_mill.txt";
    const binary_run plain = run_binary({path, "/b"});
    const binary_run fewer = run_binary({path, "/b", "/s"});
    ASSERT_EQ(fewer.status, 0) << fewer.err;
    EXPECT_EQ(check_plan(path, fewer.out), "");
    const read_report_result before = read_report(plain.out), after = read_report(fewer.out);
    EXPECT_EQ(after.total_rolls, 73);
    EXPECT_EQ(after.total_rolls, before.total_rolls);
    EXPECT_LE(after.used, 10);
    EXPECT_GT(before.used, after.used);
}

cut_plan plan_of(const std::vector<std::vector<piece_count>>& patterns, const std::vector<long long>& rolls) {
    cut_plan plan;
    for (const auto& pieces : patterns) plan.patterns.push_back({pieces, 0});
    plan.rolls = rolls;
    return plan;
}

// The merges alone, from plans a search could hand over: two patterns into one at the same rolls,
// three into two, rolls the rest makes unneeded, and a tight plan nothing merges.
TEST(Setups, MergesKeepTheRollsAndCoverTheDemand) {
    struct merge_case {
        const char* name;
        double roll;
        std::vector<double> widths;
        std::vector<int> demands;
        cut_plan start;
        std::size_t patterns;  // after the merges
        double cost;           // rolls after the merges
    };
    const merge_case cases[] = {
        // 5 3 cut twice and 5 2 twice: 5 3 2 cut four times covers both, the 3s and 2s twice over.
        {"pair into one", 10, {5, 3, 2}, {4, 2, 2}, plan_of({{{1, 1}, {2, 1}}, {{1, 1}, {3, 1}}}, {2, 2}), 1, 4},
        // One roll of 4 4 cut where the others already cut every 4 demanded.
        {"an unneeded roll", 10, {6, 4}, {2, 2}, plan_of({{{1, 1}, {2, 1}}, {{2, 2}}}, {2, 1}), 1, 2},
        // 6 4, 6 3 and 4 3 3 once each: no two of them make one, but 6 4 twice and 3 3 3 once
        // cut the same demand in the same three rolls.
        {"three into two", 10, {6, 4, 3}, {2, 2, 3}, plan_of({{{1, 1}, {2, 1}}, {{1, 1}, {3, 1}}, {{2, 1}, {3, 2}}}, {1, 1, 1}),
         2, 3},
        // Every roll full and every piece once: nothing merges.
        {"tight, all different", 10, {7, 6, 4, 3}, {1, 1, 1, 1}, plan_of({{{1, 1}, {4, 1}}, {{2, 1}, {3, 1}}}, {1, 1}), 2, 2},
    };
    for (const merge_case& c : cases) {
        const problem_data p = make_instance(c.roll, 0, c.widths, c.demands);
        const std::vector<roll_type> types{{p.roll_width, 1.0, -1}};
        cut_plan handed = c.start;
        long long work = 1000000;
        merge_patterns(p, types, {0.0, cut_plan_cost(types, handed)}, setup_settings{}, handed, work);
        EXPECT_EQ(handed.patterns.size(), c.patterns) << c.name;
        EXPECT_EQ(cut_plan_cost(types, handed), c.cost) << c.name;
        std::vector<long long> cut(p.item_count + 1, 0);
        for (std::size_t j = 0; j < handed.patterns.size(); ++j) {
            double used = 0;
            for (const piece_count& pc : handed.patterns[j].pieces) {
                cut[pc.type] += handed.rolls[j] * pc.count;
                used += pc.count * p.widths[pc.type];
            }
            EXPECT_LE(used, p.roll_width) << c.name;
        }
        for (int i = 1; i <= p.item_count; ++i) EXPECT_GE(cut[i], p.demands[i]) << c.name << " type " << i;
    }
}

// Whether the plan cuts every demand in patterns that fit the roll; the first fault otherwise.
std::string plan_fault_of(const problem_data& p, const cut_plan& plan) {
    std::vector<long long> cut(p.item_count + 1, 0);
    for (std::size_t j = 0; j < plan.patterns.size(); ++j) {
        if (plan.rolls[j] < 1) return "pattern " + std::to_string(j) + " has no rolls";
        if (!pattern_fits(p, plan.patterns[j])) return "pattern " + std::to_string(j) + " does not fit";
        for (const piece_count& pc : plan.patterns[j].pieces) cut[pc.type] += plan.rolls[j] * pc.count;
    }
    for (int i = 1; i <= p.item_count; ++i)
        if (cut[i] < p.demands[i]) return "type " + std::to_string(i) + " short";
    return "";
}

// Four patterns no pair or triple of which merges (each pair and triple cuts its pieces in no
// fewer patterns at its rolls), where the four together recut in three: the group merge finds it,
// and without groups the merges keep four.
TEST(Setups, GroupMergeRecutsFourPatternsInThree) {
    const problem_data p = make_instance(13, 0, {4, 6, 5, 3, 7}, {1, 1, 3, 4, 3});
    const std::vector<roll_type> types{{p.roll_width, 1.0, -1}};
    const cut_plan start = plan_of({{{3, 2}, {4, 1}}, {{4, 2}, {5, 1}}, {{1, 1}, {3, 1}, {4, 1}}, {{2, 1}, {5, 1}}},
                                   {1, 1, 1, 2});
    ASSERT_EQ(plan_fault_of(p, start), "");
    const setup_optimum best = exhaustive_setups(p, 0);
    ASSERT_EQ(best.rolls, 5);
    ASSERT_LT(best.patterns, 4);
    for (std::size_t group_size : {std::size_t{3}, std::size_t{4}}) {
        setup_settings settings;
        settings.group_size = group_size;  // 3: no group merges at all
        cut_plan handed = start;
        long long work = 1000000;
        merge_patterns(p, types, {0.0, cut_plan_cost(types, handed)}, settings, handed, work);
        EXPECT_EQ(plan_fault_of(p, handed), "") << group_size;
        EXPECT_EQ(cut_plan_cost(types, handed), 5) << group_size;
        EXPECT_EQ(handed.patterns.size(), group_size == 3 ? 4u : static_cast<std::size_t>(best.patterns)) << group_size;
    }
}

// The sequential heuristic on the tiny instances: a sound plan at the fewest rolls (the open pieces
// are few enough for its exact search from the start, so it cannot fail there), none below them,
// never fewer patterns than the exhaustive optimum, and the lower bound on patterns never above it
// (with and without a knife limit that binds).
TEST(Setups, SequentialPlanAndPatternBoundAgainstTheExhaustiveSolver) {
    for (const tiny_case& c : tiny_cases)
        for (long long knives : {0LL, 2LL}) {
            problem_data p = make_instance(c.roll, 0, c.widths, c.demands);
            p.max_pieces = knives;
            const std::vector<roll_type> types{{p.roll_width, 1.0, -1}};
            const setup_optimum best = exhaustive_setups(p, 0);
            const std::string name = std::string(c.name) + (knives ? " /k:2" : "");
            EXPECT_LE(pattern_lower_bound(p, types), best.patterns) << name;
            EXPECT_GE(pattern_lower_bound(p, types), 1) << name;
            for (double aspiration : sequential_aspirations) {
                cut_plan built;
                long long work = 1000000;
                ASSERT_TRUE(sequential_plan(p, types, setup_settings{}, best.rolls, aspiration, built, work)) << name;
                EXPECT_EQ(plan_fault_of(p, built), "") << name;
                EXPECT_LE(cut_plan_cost(types, built), best.rolls) << name;
                EXPECT_GE(built.patterns.size(), static_cast<std::size_t>(best.patterns)) << name;
                for (const pattern& q : built.patterns) {
                    long long pieces = 0;
                    for (const piece_count& pc : q.pieces) pieces += pc.count;
                    if (knives) {
                        EXPECT_LE(pieces, knives) << name;
                    }
                }
                work = 1000000;
                EXPECT_FALSE(sequential_plan(p, types, setup_settings{}, best.rolls - 1, aspiration, built, work)) << name;
            }
        }
}

// The bound is tight where every type has its own roll or shares one pattern: pieces of 6 and 4
// (one roll of both) and of 6, 5 and 4 on a roll of 10 (the widths' sum of 15 needs two patterns).
TEST(Setups, PatternBoundIsTightOnExactFits) {
    struct bound_case {
        std::vector<double> widths;
        std::vector<int> demands;
    };
    const bound_case cases[] = {{{6, 4}, {3, 3}}, {{6, 5, 4}, {1, 1, 1}}, {{5}, {9}}};
    for (const bound_case& c : cases) {
        const problem_data p = make_instance(10, 0, c.widths, c.demands);
        const std::vector<roll_type> types{{p.roll_width, 1.0, -1}};
        EXPECT_EQ(pattern_lower_bound(p, types), exhaustive_setups(p, 0).patterns) << c.widths.size();
    }
}

// "/t:" bounds the stage too: ten types of hundreds of pieces each, where the best-plan search
// takes a few hundredths of a second and the set-up stage some six seconds without the limit.
TEST(Setups, TimeLimitBoundsTheStage) {
    unsigned long long x = 12345;  // widths and demands drawn the same way on every machine
    auto draw = [&x](unsigned long long range) {
        x = (x * 1103515245 + 12345) % 2147483648;
        return x % range;
    };
    std::string text = "12000\n0\n";
    for (int i = 0; i < 10; ++i) {
        const unsigned long long width = 900 + draw(4000);
        text += std::to_string(width) + "\n" + std::to_string(50 + draw(250)) + "\n";
    }
    const std::string path = write_temp_file(text);
    const auto start = std::chrono::steady_clock::now();
    const binary_run run = run_binary({path, "/b", "/s", "/t:0.5"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(check_plan(path, run.out), "");
    EXPECT_GE(stated_setups(run.out), 1);
    EXPECT_LT(seconds, 0.5 + 3);  // the limit and a margin for a busy machine
}

}  // namespace
