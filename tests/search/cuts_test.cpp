// Subset-row cuts: the pricing under their duals against every pattern, and the bound they give
// against the exhaustive solver.
#include "search/cuts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "colgen/column_generation.h"
#include "master/master.h"
#include "support/exhaustive.h"
#include "support/support.h"

namespace {

// A "/b" run with the exact search off everywhere, cut_rounds rounds of cuts and a tree of
// tree_nodes nodes.
colgen_run run_cuts(const problem_data& p, int cut_rounds, long long tree_nodes) {
    const pattern_set start = one_cut_patterns(p);
    lp_handle lp = build_master_model(p, start);
    colgen_options options = without_exact_search();
    options.tree_nodes = tree_nodes;
    options.cut_rounds = cut_rounds;
    return run_colgen(p, start, lp.get(), options);
}

// Four to eight types of a fifth to a half of the roll, where plans a roll above the rounded
// relaxation are less rare than among wider spreads.
problem_data random_instance(std::mt19937& random) {
    const int n = std::uniform_int_distribution<int>(4, 8)(random);
    std::vector<double> widths;
    std::vector<int> demands;
    for (int i = 0; i < n; ++i) {
        widths.push_back(std::uniform_int_distribution<int>(18, 52)(random));
        demands.push_back(std::uniform_int_distribution<int>(1, 4)(random));
    }
    return make_instance(100, 0, widths, demands);
}

}  // namespace

// The pricing under cut duals is the best of every pattern within the bounds, which is what makes
// the bound hold: on random rolls, cuts over two to five rows and random duals, its value is the
// exhaustive maximum; cut short after one branch it is not exact, and its upper bound still holds.
TEST(CutPricing, IsTheBestOfEveryPatternWithinTheBounds) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 300; ++trial) {
        const problem_data p = random_instance(random);
        const int n = p.item_count;
        std::vector<long long> bounds(n + 1, 0);
        std::vector<int> most(n + 1, 0);
        for (int i = 1; i <= n; ++i) most[i] = static_cast<int>(bounds[i] = p.demands[i]);
        std::vector<subset_row> cuts(std::uniform_int_distribution<int>(0, 4)(random));
        std::vector<double> duals(n + 1, 0.0), cut_duals;
        std::uniform_real_distribution<double> share(0.0, 0.5);
        for (int i = 1; i <= n; ++i) duals[i] = trial % 5 == 0 && i % 2 ? 0.0 : share(random);
        for (subset_row& cut : cuts) {
            for (int i = 1; i <= n; ++i)
                if (std::uniform_int_distribution<int>(0, 2)(random) == 0) cut.rows.push_back(i);
            if (cut.rows.size() < 2) cut.rows = {1, n};
            cut_duals.push_back(trial % 7 == 0 ? 0.0 : share(random));
        }
        double best = 0;
        for (const std::vector<int>& a : all_patterns(p, p.roll_width, most)) {
            std::vector<long long> counts(n + 1, 0);
            double value = 0;
            for (int i = 1; i <= n; ++i) value += duals[i] * (counts[i] = a[i - 1]);
            for (std::size_t c = 0; c < cuts.size(); ++c) value += cut_duals[c] * subset_row_entry(cuts[c], counts);
            best = std::max(best, value);
        }
        const scaled_widths scaled = scale_widths(p, max_chunk_table_work);
        std::vector<int> counts;
        const cut_pricing_result priced = price_cut_pattern(p, scaled, duals.data(), cuts, cut_duals.data(), bounds,
                                                            counts, cut_pricing_nodes);
        ASSERT_TRUE(priced.priced.exact) << trial;
        EXPECT_NEAR(priced.priced.value, best, 1e-12) << trial;
        EXPECT_NEAR(priced.upper, best, 1e-12) << trial;
        double used = 0;
        for (int i = 1; i <= n; ++i) {
            EXPECT_LE(counts[i - 1], bounds[i]) << trial;
            used += counts[i - 1] * p.widths[i];
        }
        EXPECT_LE(used, p.roll_width) << trial;
        const cut_pricing_result short_of = price_cut_pattern(p, scaled, duals.data(), cuts, cut_duals.data(), bounds,
                                                              counts, 1);
        if (!short_of.priced.exact) {
            EXPECT_GE(short_of.upper, best - 1e-12) << trial;
        }
        EXPECT_LE(short_of.priced.value, best + 1e-12) << trial;
    }
}

// Instances whose optimum lies a roll above the relaxation rounded up (the test checks that against
// the exhaustive solver), the exact search and the tree off: the relaxation with its cuts proves
// each, and the report says so; without cut rounds nothing does.
TEST(Cuts, ProveWhatNoBoundOfTheRelaxationDoes) {
    struct cut_case {
        std::vector<double> widths;
        std::vector<int> demands;
    };
    const cut_case cases[] = {
        {{18, 19, 23, 45, 42, 29, 41, 50}, {2, 4, 1, 1, 4, 4, 3, 2}},
        {{24, 19, 40, 41, 23, 43, 46}, {2, 4, 3, 2, 1, 4, 3}},
        {{60, 68, 56, 66, 22, 35, 23, 33}, {1, 2, 4, 1, 3, 3, 4, 3}},
    };
    for (const cut_case& c : cases) {
        const problem_data p = make_instance(100, 0, c.widths, c.demands);
        const double minimum = cheapest_plan(p, file_roll_only(p));
        ASSERT_EQ(minimum, std::ceil(exhaustive_relaxation(p) - 1e-6) + 1) << "not a case for the cuts";
        const colgen_run run = run_cuts(p, cut_round_limit, 0);
        ASSERT_FALSE(failed(run.status)) << run.status.error;
        EXPECT_EQ(plan_fault(p, file_roll_only(p), run.result), "");
        EXPECT_EQ(run.result.total_rolls, minimum);
        EXPECT_EQ(plan_proof(run.result), proof_kind::cuts);
        EXPECT_GT(run.result.cuts, 0);
        EXPECT_NE(run.out.find("This should be the most optimal solution\nProof: the relaxation's bound with " +
                               std::to_string(run.result.cuts) + " cuts, rounded up\n"),
                  std::string::npos)
            << run.out;
        const colgen_run without = run_cuts(p, 0, 0);
        ASSERT_FALSE(failed(without.status)) << without.status.error;
        EXPECT_EQ(plan_proof(without.result), proof_kind::none);
        EXPECT_NE(without.out.find("This may not be the most optimal solution\nRolls per used pattern:\n"),
                  std::string::npos)
            << without.out;
    }
}

// Every plan proven on random tiny instances, the exact search and the tree off so that only
// bounds prove, is the exhaustive optimum; some of them are proven by the cuts.
TEST(Cuts, EveryProofIsTheExhaustiveOptimum) {
    std::mt19937 random(24);
    int cut_proofs = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const problem_data p = random_instance(random);
        const colgen_run run = run_cuts(p, cut_round_limit, 0);
        ASSERT_FALSE(failed(run.status)) << run.status.error;
        const double cheapest = cheapest_plan(p, file_roll_only(p));
        EXPECT_EQ(plan_fault(p, file_roll_only(p), run.result), "") << trial;
        EXPECT_GE(run.result.total_rolls, cheapest) << trial;
        if (plan_proven_optimal(run.result)) {
            EXPECT_EQ(run.result.total_rolls, cheapest) << trial;
        }
        cut_proofs += plan_proof(run.result) == proof_kind::cuts ? 1 : 0;
    }
    EXPECT_GT(cut_proofs, 0);
}
