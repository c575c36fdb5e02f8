// Repacking a plan a few rolls at a time, from its data: the plan only moves at the same cost
// reach, the counts that bound the search, and the stock it must keep within.
#include "search/repack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <cmath>

#include "plan/plan.h"
#include "problem/limits.h"
#include "support/exhaustive.h"
#include "support/support.h"

namespace {

// Rolls of 10 and of 9 (cost 0.9, by width); pieces 8, 6, 5, 3, 2, 2, cut as 9: 5+3, 10: 8+2 and
// 9: 6+2 (cost 2.8). The cheapest plan, three 9s (8, 6+3, 5+2+2), takes every roll's pieces at
// once: no two of these rolls repack cheaper. Sets of two reach it only through a move at the same
// cost, 5+3 and 6+2 as 6+3 and 5+2, which gathers the two 9s' waste in one roll; that roll's pieces
// with the 10's then fill two 9s.
problem_data gathered_waste_instance() { return make_instance(10, 0, {8, 6, 5, 3, 2}, {1, 1, 1, 1, 2}); }

std::vector<pattern> gathered_waste_plan() {
    return {{{{3, 1}, {4, 1}}, 1}, {{{1, 1}, {5, 1}}, 0}, {{{2, 1}, {5, 1}}, 1}};
}

// The pieces of some rolls of the plan, as an instance of its own.
problem_data pieces_of(const problem_data& p, const std::vector<pattern>& rolls) {
    problem_data sub = p;
    for (int i = 1; i <= sub.item_count; ++i) sub.demands[i] = 0;
    for (const pattern& r : rolls)
        for (const piece_count& c : r.pieces) sub.demands[c.type] += c.count;
    return sub;
}

}  // namespace

TEST(Repack, SameCostMovesReachThePlanNoCheaperSetDoes) {
    const problem_data p = gathered_waste_instance();
    const std::vector<pattern> start = gathered_waste_plan();
    // The case as described, by the exhaustive solver: cheaper as a whole, no pair cheaper alone.
    const std::vector<roll_type> unlimited{{10, 1.0, -1}, {9, 0.9, -1}};
    ASSERT_NEAR(cheapest_plan(p, unlimited), 2.7, 1e-9);
    for (std::size_t a = 0; a < start.size(); ++a)
        for (std::size_t b = a + 1; b < start.size(); ++b) {
            const double pair = unlimited[start[a].roll_type].cost + unlimited[start[b].roll_type].cost;
            ASSERT_GE(cheapest_plan(pieces_of(p, {start[a], start[b]}), unlimited), pair - 1e-9) << a << " " << b;
        }
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    struct repack_case {
        const char* name;
        long long nines;  // the 9s in stock; below 0 unlimited
        long long moves;
        int set_rolls;
        bool deadline_past;
        bool cheaper;  // whether the plan must end at the cheapest the stock allows
    };
    const repack_case cases[] = {
        {"sets of two, unlimited", -1, 5000, 2, false, true},
        {"sets of two, exactly the three 9s it needs", 3, 5000, 2, false, true},
        // Two 9s leave no cheaper plan (the oracle says so below): nothing may change.
        {"sets of two, two 9s", 2, 5000, 2, false, false},
        // The plan needs two moves, the first at the same cost, which alone becomes no column.
        {"one set", -1, 1, 2, false, false},
        {"no sets", -1, 0, 2, false, false},
        {"a past deadline", -1, 5000, 2, true, false},
    };
    for (const repack_case& c : cases) {
        const std::vector<roll_type> types{{10, 1.0, -1}, {9, 0.9, c.nines}};
        const double minimum = cheapest_plan(p, types);
        std::vector<pattern> patterns = start;
        captured_output out;
        const std::vector<double> no_labels;
        search_state s = make_search_state(out.file(), p, types, no_labels, nullptr, patterns);
        best_plan_settings settings;
        settings.unit = 0;
        settings.bound = 2.6;
        settings.repack_moves = c.moves;
        settings.repack_set_rolls = c.set_rolls;
        const deadline_point deadline = past;
        if (c.deadline_past) settings.deadline = &deadline;
        std::vector<double> best{1, 1, 1};
        double total = 2.8;
        ASSERT_TRUE(repack_rolls(s, settings, true, best, total)) << c.name;
        plan result;
        result.patterns = patterns;
        result.rolls = best;
        EXPECT_EQ(plan_fault(p, types, result), "") << c.name;
        EXPECT_NEAR(total, rolls_cost(types, patterns, best), 1e-9) << c.name;
        EXPECT_GE(total, minimum - 1e-9) << c.name;
        if (c.cheaper) {
            EXPECT_NEAR(total, minimum, 1e-9) << c.name;
            EXPECT_LT(minimum, 2.8 - 1e-9) << c.name;
        } else {
            EXPECT_NEAR(total, 2.8, 1e-9) << c.name;
            EXPECT_EQ(best, (std::vector<double>{1, 1, 1})) << c.name;
        }
    }
}

// Generated tiny instances, costs by width, limited stock in half, each from the plan of one piece a
// roll of the file's width, repacked with every set solved exactly where its states allow and with
// every set packed by exact fills: each plan is sound (within the stock), its cost its rolls', none
// dearer than the start nor cheaper than the exhaustive solver's cheapest; most reach it.
TEST(Repack, SearchedPlansAreSoundAndNeverBelowTheCheapest) {
    for (const long long states : {repack_states, 1LL}) {
        int cases = 0, cheapest = 0;
        for (unsigned seed = 1; seed <= 150; ++seed) {
            std::mt19937 rng(seed);
            auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
            const int roll = pick(10, 16);
            std::vector<double> widths;
            std::vector<int> demands;
            for (int i = pick(2, 4); i > 0; --i) {
                widths.push_back(pick(2, roll));
                demands.push_back(pick(1, 3));
            }
            const problem_data p = make_instance(roll, 0, widths, demands);
            const int other = pick(8, 20);
            const std::vector<roll_type> types{{static_cast<double>(roll), 1.0, -1},
                                               {static_cast<double>(other), other / static_cast<double>(roll),
                                                seed % 2 ? pick(0, 3) : -1}};
            const double minimum = cheapest_plan(p, types);
            std::vector<pattern> patterns;
            std::vector<double> best;
            for (int i = 1; i <= p.item_count; ++i) {
                patterns.push_back({{{i, 1}}, 0});
                best.push_back(p.demands[i]);
            }
            const double start = rolls_cost(types, patterns, best);
            captured_output out;
            const std::vector<double> no_labels;
            search_state s = make_search_state(out.file(), p, types, no_labels, nullptr, patterns);
            best_plan_settings settings;
            settings.unit = 0;
            settings.repack_states = states;
            double total = start;
            const std::string label = "seed " + std::to_string(seed) + ", states " + std::to_string(states);
            ASSERT_TRUE(repack_rolls(s, settings, true, best, total)) << label;
            ++cases;
            plan result;
            result.patterns = patterns;
            result.rolls = best;
            EXPECT_EQ(plan_fault(p, types, result), "") << label;
            EXPECT_NEAR(total, rolls_cost(types, patterns, best), 1e-9) << label;
            EXPECT_LE(total, start + 1e-9) << label;
            EXPECT_GE(total, minimum - 1e-9) << label;
            cheapest += total <= minimum + 1e-9;
        }
        // 150 of 150 solved exactly, 120 by exact fills alone, when counted.
        EXPECT_GE(cheapest, cases / 2) << "states " << states;
    }
}
