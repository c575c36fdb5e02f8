// The fast pricing: its dynamic program against brute force, and its answers against lp_solve's.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <lpsolve/lp_lib.h>

#include "colgen/pricing.h"
#include "support/plan_checker.h"
#include "support/support.h"

namespace {

// Sets answers that are quick to compute against slower or independent ones. A row of the table
// becomes a problem through instance_of and a duals vector through duals_of. The workspace built
// from that problem must be usable before the dynamic program runs on it. The first two tests walk
// the same table, one for the optimum alone and one for the chosen counts as well. The last test
// starts two binaries as processes and compares what they print.
struct knapsack_case {
    double roll, kerf;
    std::vector<double> widths;
    std::vector<double> duals;  // 1..n
};

// The first row is already a tie: three pieces of 30 at a third each and two of 45 at a half each
// are both worth 1. Zero and negative duals stand for pieces that add nothing or cost something to
// cut.
const knapsack_case cases[] = {
    {100, 0, {30, 45}, {1.0 / 3, 0.5}},
    {100, 0, {30, 45}, {0, 0}},
    {100, 0, {30, 45, 20}, {0.4, -0.2, 0}},
    {100, 0, {100, 60, 40}, {1, 0.55, 0.45}},       // a width equal to the roll
    {98, 2, {45, 30, 20}, {0.5, 0.35, 0.3}},
    {10, 0.5, {2.5, 1.25, 4}, {0.2, 0.11, 0.33}},   // whole at scale 100
    {7.25, 0.05, {1.15, 2.3, 3.45}, {0.1, 0.21, 0.33}},
    {50, 0, {7, 11, 13, 17}, {0.14, 0.22, 0.26, 0.34}},  // value ties: 2-for-1 in several ways
    {50, 0, {5, 10, 25}, {0.1, 0.2, 0.5}},          // every pattern filling the roll is optimal
};

// Tries every combination of counts that fits, one item type per recursion level, and keeps the
// best total. The best starts at 0, the value of the empty pattern, so negative duals cannot pull
// the result below zero. Demands play no part. Widths must be positive, or the loop over c would
// not end.
double brute_force(const problem_data& p, const double* duals) {
    const int n = p.item_count;
    double best = 0;
    std::vector<int> x(n + 1, 0);
    std::function<void(int, double, double)> go = [&](int i, double room, double value) {
        if (i > n) {
            best = std::max(best, value);
            return;
        }
        // The slack of 1e-9 keeps a pattern that fills the roll exactly from being lost to
        // rounding in the repeated subtraction.
        for (int c = 0; c * p.widths[i] <= room + 1e-9; ++c) go(i + 1, room - c * p.widths[i], value + c * duals[i]);
    };
    go(1, p.roll_width, 0.0);
    return best;
}

// The demands of 1 do not limit a pattern: pricing may cut a type as often as the roll holds it,
// as the brute force does.
problem_data instance_of(const knapsack_case& c) {
    return make_instance(c.roll, c.kerf, c.widths, std::vector<int>(c.widths.size(), 1));
}

// The duals as the master hands them over: entry 0 unused.
std::vector<double> duals_of(const knapsack_case& c) {
    std::vector<double> duals{0.0};
    duals.insert(duals.end(), c.duals.begin(), c.duals.end());
    return duals;
}

TEST(FastPricing, TableOptimumMatchesBruteForce) {
    for (const knapsack_case& c : cases) {
        problem_data p = instance_of(c);
        const std::vector<double> duals = duals_of(c);
        pricing_workspace ws = make_pricing_workspace(p);
        ASSERT_TRUE(ws.usable) << c.roll;
        EXPECT_NEAR(knapsack_optimum(duals.data(), p.item_count, ws), brute_force(p, duals.data()), 1e-12) << c.roll;
    }
}

TEST(FastPricing, GivesLpSolvesCountsAndValue) {
    for (const knapsack_case& c : cases) {
        problem_data p = instance_of(c);
        const std::vector<double> duals = duals_of(c);
        pricing_workspace ws = make_pricing_workspace(p);
        std::vector<int> plain_counts, fast_counts;
        // Both pricings write to this one sink, the plain one first, so the text checked below
        // holds two timing lines.
        captured_output out;
        const pricing_result plain = price_pattern(out.file(), p, duals.data(), plain_counts);
        const pricing_result fast = price_pattern_fast(out.file(), p, duals.data(), fast_counts, ws);
        // Equal counts ask for more than an equal value. Where several patterns tie, the fast
        // pricing must pick the same one as lp_solve, or the patterns generated afterwards could
        // differ.
        EXPECT_EQ(fast_counts, plain_counts) << c.roll;
        EXPECT_NEAR(fast.value, plain.value, 1e-12) << c.roll;
        EXPECT_EQ(fast.status, OPTIMAL);
        EXPECT_EQ(mask_timings(out.text()), "knapsack solving time: #\nknapsack solving time: #\n");
    }
}

TEST(FastPricing, NotUsableWhereWidthsAreNotWholeOrTheTableTooLarge) {
    EXPECT_FALSE(make_pricing_workspace(make_instance(100, 0, {100.0 / 3, 20}, {1, 1})).usable);
    // A width of 0.00001 becomes whole only when scaled by 100000; the next line is whole as it
    // stands but would need a capacity of a billion.
    EXPECT_FALSE(make_pricing_workspace(make_instance(1, 0, {0.00001, 0.5}, {1, 1})).usable);
    EXPECT_FALSE(make_pricing_workspace(make_instance(1e9, 0, {3, 5}, {1, 1})).usable);
    pricing_workspace scaled = make_pricing_workspace(make_instance(10, 0.5, {2.5, 1.25}, {1, 1}));
    ASSERT_TRUE(scaled.usable);
    // Kerf is added to the roll and to the pieces before scaling: 10 + 0.5 gives 1050 at scale
    // 100, 2.5 + 0.5 gives 300 and 1.25 + 0.5 gives 175. Scale 10 would leave 17.5. Entry 0 of the
    // weights is unused.
    EXPECT_EQ(scaled.capacity, 1050);
    EXPECT_EQ(scaled.weights, (std::vector<long long>{0, 300, 175}));

    // Not usable: the fast pricing is lp_solve's own.
    problem_data thirds = make_instance(100, 0, {100.0 / 3, 20}, {1, 1});
    pricing_workspace ws = make_pricing_workspace(thirds);
    const double duals[] = {0, 0.34, 0.2};
    std::vector<int> counts;
    captured_output out;
    // Three thirds fill the roll for 3 * 0.34 = 1.02, just ahead of five pieces of 20 for 1.
    EXPECT_NEAR(price_pattern_fast(out.file(), thirds, duals, counts, ws).value, 1.02, 1e-12);
    EXPECT_EQ(counts, (std::vector<int>{3, 0}));
}

// The fast and the reference binary print the same, byte for byte but for timings, on every fixture
// and option, degenerate duals (equal widths, zero demands) included.
TEST(FastPricing, BinaryOutputEqualsTheReference) {
    const char* files[] = {"one_type.txt", "mixed.txt", "many_small.txt", "worked.txt", "equal_widths.txt",
                           "kerf_zero_demand.txt", "forty_four_types.txt", "fractional_widths.txt",
                           "all_zero_demands.txt"};
    const std::vector<std::vector<std::string>> option_sets = {{}, {"/c"}, {"/f"}, {"/p"}};
    for (const char* file : files) {
        for (const auto& options : option_sets) {
            std::vector<std::string> args{fixture(file)};
            args.insert(args.end(), options.begin(), options.end());
            const binary_run fast = run_binary(args);
            const binary_run plain = run_binary(args, KELDRUN_PLAIN_BINARY);
            EXPECT_EQ(fast.status, 0);
            EXPECT_EQ(mask_timings(fast.out), mask_timings(plain.out)) << file;
            // Equal output would also pass if both binaries printed the same wrong plan, so the
            // plan itself is checked against the fixture.
            EXPECT_EQ(check_plan(fixture(file), fast.out), "") << file;
        }
    }
}

}  // namespace
