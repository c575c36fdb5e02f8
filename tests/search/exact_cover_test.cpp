// The search for a plan that cuts the demand exactly, against the exhaustive solver on tiny
// instances.
#include "search/exact_cover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "problem/limits.h"
#include "support/exhaustive.h"
#include "support/support.h"

namespace {

// Every pattern of every roll type that cuts no type beyond its demand: those of any plan once its
// surplus pieces are dropped.
std::vector<pattern> patterns_within_demand(const problem_data& p, const std::vector<roll_type>& types) {
    std::vector<pattern> patterns;
    for (std::size_t k = 0; k < types.size(); ++k)
        for (const std::vector<int>& counts : all_patterns(p, types[k].width, p.demands)) {
            patterns.push_back(pattern_of_counts(counts));
            patterns.back().roll_type = static_cast<int>(k);
        }
    return patterns;
}

// What is wrong with a plan found (rolls per pattern) as one that cuts the demand exactly within
// the stock's counts at no more than `most`; "" for nothing.
std::string cover_fault(const problem_data& p, const std::vector<roll_type>& types,
                        const std::vector<pattern>& patterns, const std::vector<long long>& rolls, double most) {
    std::vector<long long> cut(p.item_count + 1, 0), used(types.size(), 0);
    double cost = 0;
    for (std::size_t j = 0; j < rolls.size(); ++j) {
        if (rolls[j] < 0) return "rolls below 0";
        for (const piece_count& c : patterns[j].pieces) cut[c.type] += rolls[j] * c.count;
        used[patterns[j].roll_type] += rolls[j];
        cost += static_cast<double>(rolls[j]) * types[patterns[j].roll_type].cost;
    }
    for (int i = 1; i <= p.item_count; ++i)
        if (cut[i] != p.demands[i]) return "type " + std::to_string(i) + " not cut exactly";
    for (std::size_t k = 0; k < types.size(); ++k)
        if (limited(types[k]) && used[k] > types[k].count) return "stock exceeded";
    if (cost > most + 1e-9) return "costs " + std::to_string(cost);
    return "";
}

const cover_limits unlimited{1000000, 1000000, nullptr};

}  // namespace

// On random tiny instances of one or two roll types (the second wider and dearer by width, limited
// to two rolls in half those cases), over every pattern within the demand: at the exhaustive
// optimum's cost the search finds a plan, which cuts the demand exactly within the counts, and a
// hair below it, or a roll's cost below, it closes every node. Some searches must branch, so that
// not only the root's bound is tested.
TEST(ExactCover, FindsAPlanExactlyWhereTheExhaustiveOptimumAllowsOne) {
    std::mt19937 random(33);
    long long branched = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const problem_data p = random_small_instance(random);
        std::vector<roll_type> types = file_roll_only(p);
        if (trial % 2) types.push_back({150, 1.6, trial % 4 == 1 ? 2 : -1});
        const std::vector<pattern> patterns = patterns_within_demand(p, types);
        const double optimum = cheapest_plan(p, types);
        ASSERT_LT(optimum, no_plan) << trial;
        for (const double target : {optimum, optimum - 1e-6, optimum - 1}) {
            const cover_result r = cover_exactly(p, types, patterns, target, unlimited);
            ASSERT_FALSE(failed(r.refused)) << r.refused.error;
            if (target == optimum) {
                EXPECT_FALSE(r.exhausted) << trial;
                ASSERT_FALSE(r.rolls.empty()) << trial << ": no plan at the optimum";
                EXPECT_EQ(cover_fault(p, types, patterns, r.rolls, optimum), "") << trial;
            } else {
                EXPECT_TRUE(r.exhausted) << trial << " below the optimum by " << optimum - target;
                EXPECT_TRUE(r.rolls.empty()) << trial;
                branched += r.nodes > 1;
            }
        }
    }
    EXPECT_GT(branched, 0);
}

// Cut short by its nodes, a simplex iteration per node or a deadline already passed, the search
// claims nothing and offers no plan. A hair below the optimum of this instance (found among the
// random ones above) the root's bound does not close the search: it needs 11 nodes.
TEST(ExactCover, ClaimsNothingPastItsLimits) {
    const problem_data p = make_instance(100, 0, {30, 49, 69, 51}, {4, 4, 3, 2});
    const std::vector<roll_type> types = file_roll_only(p);
    const std::vector<pattern> patterns = patterns_within_demand(p, types);
    const double below = cheapest_plan(p, types) - 1e-6;
    const cover_result whole = cover_exactly(p, types, patterns, below, unlimited);
    ASSERT_TRUE(whole.exhausted);
    ASSERT_GT(whole.nodes, 1) << "the root alone closes it";
    const deadline_point passed = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const cover_limits cut_short[] = {{1, 1000000, nullptr}, {1000000, 1, nullptr}, {1000000, 1000000, &passed}};
    for (const cover_limits& limits : cut_short) {
        const cover_result r = cover_exactly(p, types, patterns, below, limits);
        EXPECT_FALSE(failed(r.refused));
        EXPECT_FALSE(r.exhausted);
        EXPECT_TRUE(r.rolls.empty());
        EXPECT_LE(r.nodes, limits.nodes);
    }
}
