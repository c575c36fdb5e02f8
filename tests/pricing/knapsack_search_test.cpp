// The branch-and-bound knapsack against brute force over every pattern, and against the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "pricing/knapsack_search.h"
#include "pricing/pricing.h"
#include "support/support.h"

namespace {

// One knapsack given as plain data. A value may be zero or negative, and a pattern need not use
// every type, so the empty pattern, worth 0, is a candidate in each case.
struct search_case {
    const char* name;
    double roll, kerf;
    std::vector<double> widths;
    std::vector<double> values;       // 1..n as given, entry 0 added by the test
    std::vector<long long> bounds;    // empty: none
};

// The near ties test the second-best value most sharply. In "one best by a hair", two 25s are
// worth 1.00002, while one 25 with the other half filled by 5s and 10s is worth 1.00001, so best
// and second lie only 1e-5 apart.
const search_case cases[] = {
    {"plain", 100, 0, {30, 45}, {1.0 / 3, 0.5}, {}},
    {"all zero", 100, 0, {30, 45}, {0, 0}, {}},
    {"negative and zero", 100, 0, {30, 45, 20}, {0.4, -0.2, 0}, {}},
    {"all negative", 100, 0, {30, 45}, {-0.1, -0.3}, {}},
    {"width of the roll", 100, 0, {100, 60, 40}, {1, 0.55, 0.45}, {}},
    {"kerf", 98, 2, {45, 30, 20}, {0.5, 0.35, 0.3}, {}},
    {"real widths with kerf", 7.25, 0.05, {1.15, 2.3, 3.45}, {0.1, 0.21, 0.33}, {}},
    {"thirds", 100, 0, {100.0 / 3, 20}, {0.34, 0.2}, {}},
    {"ties two for one", 50, 0, {7, 11, 13, 17}, {0.14, 0.22, 0.26, 0.34}, {}},
    {"every full roll optimal", 50, 0, {5, 10, 25}, {0.1, 0.2, 0.5}, {}},
    {"one best by a hair", 50, 0, {5, 10, 25}, {0.1, 0.2, 0.5 + 1e-5}, {}},
    {"nothing fits", 10, 0, {11, 12}, {1, 1}, {}},
    {"bounded", 100, 0, {30, 45, 20}, {0.4, 0.6, 0.2}, {1, 1, 5}},
    {"bounded to zero", 100, 0, {30, 45, 20}, {0.4, 0.6, 0.2}, {0, 2, 0}},
    {"bounded with a zero value", 100, 0, {30, 45, 20}, {0.4, 0.6, 0}, {2, 1, 1}},
};

// Shifts a 0-based list to the 1..n numbering of p.widths, so that one index serves widths, values
// and bounds alike.
std::vector<double> with_entry_zero(const std::vector<double>& v) {
    std::vector<double> out{0.0};
    out.insert(out.end(), v.begin(), v.end());
    return out;
}

// A case without bounds yields just {0}, which is too short to index by type. The caller must then
// pass a null pointer instead.
std::vector<long long> bounds_of(const search_case& c) {
    std::vector<long long> out{0};
    out.insert(out.end(), c.bounds.begin(), c.bounds.end());
    return out;
}

// Best and second-best value over every pattern (distinct counts), the empty one included.
struct top_two {
    // With a single possible pattern, as when nothing fits, second stays at -HUGE_VAL, which tells
    // "no second pattern" from a second pattern worth 0.
    double best = -HUGE_VAL, second = -HUGE_VAL;
};

// Tries each count of type 1, then of type 2 and so on, and scores a pattern once all n counts are
// chosen. The room is stretched by a relative 1e-9 so that rounding does not turn away an exact
// fit such as three widths of 100/3 on a roll of 100.
top_two brute_force(const problem_data& p, const std::vector<double>& values, const std::vector<long long>* bounds) {
    const int n = p.item_count;
    top_two top;
    const double room = p.roll_width * (1 + 1e-9);
    std::function<void(int, double, double)> go = [&](int i, double left, double value) {
        if (i > n) {
            // A value equal to the best falls through to the second branch, so two optimal
            // patterns give second == best. That equality is how a tie shows; skipping equal
            // values would hide it.
            if (value > top.best) {
                top.second = top.best;
                top.best = value;
            } else if (value > top.second) {
                top.second = value;
            }
            return;
        }
        for (long long c = 0; c * p.widths[i] <= left && (!bounds || c <= (*bounds)[i]); ++c)
            go(i + 1, left - c * p.widths[i], value + c * values[i]);
    };
    go(1, room, 0.0);
    return top;
}

// The pattern's value, after checking that it fits and keeps to the bounds.
double checked_value(const problem_data& p, const std::vector<double>& values, const std::vector<long long>* bounds,
                     const std::vector<int>& counts) {
    // The counts are 0-based while widths, values and bounds start at 1, hence the i - 1 below.
    EXPECT_EQ(counts.size(), static_cast<std::size_t>(p.item_count));
    double width = 0, value = 0;
    for (int i = 1; i <= p.item_count; ++i) {
        EXPECT_GE(counts[i - 1], 0);
        if (bounds) {
            EXPECT_LE(counts[i - 1], (*bounds)[i]);
        }
        width += counts[i - 1] * p.widths[i];
        value += counts[i - 1] * values[i];
    }
    // The same stretched roll as in brute_force, so both sides agree on which patterns fit.
    EXPECT_LE(width, p.roll_width * (1 + 1e-9));
    return value;
}

// Runs the search with the flag on and then off. Only the first run's second value is checked,
// while both must reach the optimum. Patterns are compared by value, not by counts, because tied
// optima may differ in their pieces.
void expect_matches_brute_force(const problem_data& p, const std::vector<double>& values,
                                const std::vector<long long>* bounds, const std::string& name) {
    const top_two expected = brute_force(p, values, bounds);
    const knapsack_search_result both = search_knapsack(values.data(), p.widths, p.roll_width, bounds, true, 1000000);
    ASSERT_TRUE(both.complete) << name;
    EXPECT_NEAR(both.best, expected.best, 1e-12) << name;
    // Subtracting infinity from itself gives NaN, so a missing second value is compared for
    // equality and not by distance.
    if (expected.second == -HUGE_VAL)
        EXPECT_EQ(both.second, -HUGE_VAL) << name;
    else
        EXPECT_NEAR(both.second, expected.second, 1e-12) << name;
    EXPECT_NEAR(checked_value(p, values, bounds, both.counts), both.best, 1e-12) << name;

    const knapsack_search_result best_only =
        search_knapsack(values.data(), p.widths, p.roll_width, bounds, false, 1000000);
    ASSERT_TRUE(best_only.complete) << name;
    EXPECT_NEAR(best_only.best, expected.best, 1e-12) << name;
    EXPECT_NEAR(checked_value(p, values, bounds, best_only.counts), best_only.best, 1e-12) << name;
}

TEST(KnapsackSearch, BestAndSecondMatchBruteForce) {
    for (const search_case& c : cases) {
        const problem_data p = make_instance(c.roll, c.kerf, c.widths, std::vector<int>(c.widths.size(), 1));
        const std::vector<long long> bounds = bounds_of(c);
        expect_matches_brute_force(p, with_entry_zero(c.values), c.bounds.empty() ? nullptr : &bounds, c.name);
    }
}

// Random knapsacks whose values are near one another per width, as the duals of a late pass are:
// the case where the linear bound is weakest and a wrong cut would show.
TEST(KnapsackSearch, RandomKnapsacksMatchBruteForce) {
    // A fixed seed with plain remainders repeats the same trials on every platform; the standard's
    // distributions may differ between libraries.
    std::mt19937 random(13);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 1 + static_cast<int>(random() % 6);
        const double roll = 20 + static_cast<double>(random() % 80);
        std::vector<double> widths, values;
        std::vector<long long> bounds{0};
        for (int i = 0; i < n; ++i) {
            // Whole widths run from 3 up to the roll itself. The 0.37 added in every third trial
            // makes them fractional and can push the widest past the roll, so that it fits no
            // pattern.
            const double w = 3 + static_cast<double>(random() % static_cast<unsigned>(roll - 2)) +
                             (trial % 3 == 0 ? 0.37 : 0.0);
            widths.push_back(w);
            const double jitter = (static_cast<double>(random() % 2001) - 1000) / 10000;
            // Every seventh trial has no positive value, so the optimum is 0. Otherwise a type's
            // worth per width stays within 10% of 1 / roll.
            values.push_back(trial % 7 == 0 ? -0.01 * i : w / roll * (1 + jitter));
            // Bounds of 0 to 3, where 0 rules the type out.
            bounds.push_back(static_cast<long long>(random() % 4));
        }
        const problem_data p = make_instance(roll, 0, widths, std::vector<int>(n, 1));
        const std::string name = "trial " + std::to_string(trial);
        expect_matches_brute_force(p, with_entry_zero(values), nullptr, name);
        expect_matches_brute_force(p, with_entry_zero(values), &bounds, name + " bounded");
    }
}

// Where the table applies, both are exact: the same optimum and the same verdict on uniqueness.
TEST(KnapsackSearch, AgreesWithTheTable) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 100; ++trial) {
        const int n = 5 + static_cast<int>(random() % 20);
        const double roll = 1000;
        std::vector<double> widths, values{0.0};
        for (int i = 0; i < n; ++i) {
            // Whole widths on a roll of 1000 keep the table usable, which the assertion below
            // relies on.
            widths.push_back(50 + static_cast<double>(random() % 500));
            values.push_back(widths.back() / roll * (1 + static_cast<double>(random() % 101) / 1000));
        }
        const problem_data p = make_instance(roll, 0, widths, std::vector<int>(n, 1));
        guided_workspace ws = make_guided_workspace(p);
        ASSERT_TRUE(ws.scaled.usable);
        const double table = knapsack_optimum(values.data(), n, ws);
        const knapsack_search_result found = search_knapsack(values.data(), p.widths, p.roll_width, nullptr, true,
                                                             10000000);
        ASSERT_TRUE(found.complete) << trial;
        EXPECT_NEAR(found.best, table, 1e-12) << trial;
        // Read only after knapsack_optimum has run on this workspace; the entry at full capacity
        // is the second-best value for the whole roll.
        EXPECT_NEAR(found.second, ws.second[ws.scaled.capacity], 1e-12) << trial;
    }
}

// Out of nodes, the search says so and still hands over a pattern that fits, no better than the best.
TEST(KnapsackSearch, NodeBudgetRunsOutWithAPatternThatFits) {
    const problem_data p = make_instance(1000, 0, {101, 103, 107, 109, 113, 127, 131, 137},
                                         std::vector<int>(8, 1));
    std::vector<double> values{0.0};
    // Any leftover width is worth the same whichever type fills it, so value per width cannot rank
    // the types. The best is 1, a full roll, for example five 137s, one 113 and two 101s: 685 +
    // 113 + 202 = 1000.
    for (int i = 1; i <= p.item_count; ++i) values.push_back(p.widths[i] / 1000);  // every type as efficient
    const top_two expected = brute_force(p, values, nullptr);
    for (long long limit : {1LL, 5LL, 50LL}) {
        const knapsack_search_result found = search_knapsack(values.data(), p.widths, p.roll_width, nullptr, true, limit);
        EXPECT_FALSE(found.complete) << limit;
        EXPECT_LE(found.nodes, limit);
        EXPECT_LE(checked_value(p, values, nullptr, found.counts), expected.best + 1e-12) << limit;
        // Even after one node, the claimed value must belong to the counts handed back, not to a
        // bound or a half-built pattern.
        EXPECT_NEAR(checked_value(p, values, nullptr, found.counts), found.best, 1e-12) << limit;
    }
    // The same knapsack with ample nodes completes, so the failures above come from the budget and
    // not from the instance.
    const knapsack_search_result enough = search_knapsack(values.data(), p.widths, p.roll_width, nullptr, true,
                                                          100000000);
    EXPECT_TRUE(enough.complete);
    EXPECT_NEAR(enough.best, expected.best, 1e-12);
}

}  // namespace
