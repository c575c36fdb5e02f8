// The pricing knapsack.
#include "colgen/pricing.h"

#include <gtest/gtest.h>

#include <lpsolve/lp_lib.h>

#include "support/support.h"

namespace {

TEST(PricePattern, ZeroDualsPriceNothing) {
    problem_data p = make_instance(100, 0, {30, 45}, {7, 3});
    // Duals are indexed from 1, so two items need three entries and entry 0 belongs to none;
    // counts start at 0.
    const double duals[] = {0, 0, 0};
    std::vector<int> counts;
    captured_output out;
    const pricing_result r = price_pattern(out.file(), p, duals, counts);
    EXPECT_EQ(r.status, OPTIMAL);
    EXPECT_EQ(r.value, 0);
    // The whole text is compared, so the varying time must be masked first.
    EXPECT_EQ(mask_timings(out.text()), "knapsack solving time: #\n");
}

TEST(PricePattern, FillsTheRollWithTheMostValuablePieces) {
    problem_data one = make_instance(100, 0, {30}, {7});
    const double dual_one[] = {0, 1};
    std::vector<int> counts;
    captured_output out;
    EXPECT_EQ(price_pattern(out.file(), one, dual_one, counts).value, 3);
    EXPECT_EQ(counts, (std::vector<int>{3}));

    // With the kerf the roll holds 32+22+22+22 (value 1.25) but not five 20s (which would be 1.5).
    problem_data three = make_instance(98, 2, {45, 30, 20}, {1, 1, 1});
    // A kerf of 2 makes this 47, 32 and 22 in 100: 32+66 = 98 fits, and four 22s reach only 1.2.
    const double duals[] = {0, 0.5, 0.35, 0.3};
    EXPECT_NEAR(price_pattern(out.file(), three, duals, counts).value, 1.25, 1e-9);
    // Three pieces against a demand of 1: demand does not cap a pattern. The earlier {3} in counts
    // must be replaced.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 3}));
}

}  // namespace
