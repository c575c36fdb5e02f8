// Column generation, the integer phase and the report, driven in-process on small models.
#include "colgen/column_generation.h"

#include <gtest/gtest.h>

#include "master/master.h"
#include "support/support.h"

namespace {

std::string run_colgen(const problem_data& p, lprec* lp, const colgen_options& options, colgen_result& result) {
    captured_output out;
    result = column_generation(out.file(), p, lp, options);
    return mask_timings(out.text());
}

TEST(ColumnGeneration, ConvergedRunReportsAProvenPlan) {
    problem_data p = make_instance(100, 0, {30}, {7});
    lp_handle lp = build_master_model(p, one_cut_patterns(p));
    colgen_result result;
    const std::string out = run_colgen(p, lp.get(), colgen_options{}, result);
    EXPECT_EQ(result.status, OPTIMAL);
    EXPECT_EQ(out,
              "suboptimal solution: 2.33333, time: #\n"
              "knapsack solving time: #\n"
              "\noptimal relaxed solution = 2.33333. marginal cost = 5.00044e-13\n"
              "Solving for integer...\n"
              "time: #\n"
              "optimal solution: 3 rolls, 1 patterns, 1 used, 0 passes\n"
              "This should be the most optimal solution\n"
              "Rolls per used pattern:\npat_1: 3\n\n");
}

TEST(ColumnGeneration, RelaxationOfExactlyTenHasBoundTen) {
    problem_data p = make_instance(100, 0, {10}, {100});
    lp_handle lp = build_master_model(p, one_cut_patterns(p));
    colgen_result result;
    const std::string out = run_colgen(p, lp.get(), colgen_options{}, result);
    EXPECT_NE(out.find("optimal solution: 10 rolls"), std::string::npos) << out;
    EXPECT_NE(out.find("This should be the most optimal solution\n"), std::string::npos);
}

TEST(ColumnGeneration, PricedPatternsArePaddedToTheStatusLine) {
    problem_data p = make_instance(100, 0, {45, 36, 31, 14}, {3, 4, 2, 6});
    lp_handle lp = build_master_model(p, one_cut_patterns(p));
    colgen_result result;
    const std::string out = run_colgen(p, lp.get(), colgen_options{}, result);
    // The status line "suboptimal solution: 5.02381, time: 0\n" has 38 characters, the pattern 16.
    const std::string line = "\rpat_5: 36:2 14:2" + std::string(38 - 16, ' ') + "\n";
    EXPECT_NE(out.find("suboptimal solution: 5.02381, time: #\nknapsack solving time: #\n" + line), std::string::npos)
        << out;
    EXPECT_EQ(get_upbo(lp.get(), 5), 3);  // max(ceil(4/2), ceil(6/2))
    EXPECT_NE(out.find("2 passes"), std::string::npos);
}

TEST(ColumnGeneration, PatternLongerThanTheStatusLineIsNotPadded) {
    problem_data p = make_instance(1000, 0, {11.5, 12.25, 13.125, 14.0625, 17.5, 19.75}, {3, 2, 4, 2, 3, 2});
    lp_handle lp = build_master_model(p, one_cut_patterns(p));
    colgen_result result;
    const std::string out = run_colgen(p, lp.get(), colgen_options{}, result);
    EXPECT_NE(out.find("\rpat_8: 11.5:82 12.25:1 13.125:1 14.0625:1 17.5:1\n"), std::string::npos) << out;
}

TEST(ColumnGeneration, StopAfterOneSkipsPricing) {
    problem_data p = make_instance(100, 0, {45, 36, 31, 14}, {3, 4, 2, 6});
    lp_handle lp = build_master_model(p, one_cut_patterns(p));
    colgen_options options;
    options.stop_after_one = true;
    colgen_result result;
    const std::string out = run_colgen(p, lp.get(), options, result);
    EXPECT_EQ(out.rfind("suboptimal solution: 5.02381, time: #\n\nrelaxed solution = 5.02381.\nSolving for integer...\n", 0), 0u)
        << out;
    EXPECT_EQ(out.find("knapsack"), std::string::npos);
    EXPECT_NE(out.find("\nsolution: "), std::string::npos);
    EXPECT_NE(out.find(" 4 patterns, 4 used, 0 passes\nThis may not be the most optimal solution\n"), std::string::npos);
}

TEST(ColumnGeneration, ColumnLimitEndsPricingUnproven) {
    problem_data p = make_instance(1000, 0, {11.5, 12.25, 13.125, 14.0625, 17.5, 19.75}, {3, 2, 4, 2, 3, 2});
    lp_handle lp = build_master_model(p, one_cut_patterns(p));
    colgen_options options;
    options.column_limit = 2;
    colgen_result result;
    const std::string out = run_colgen(p, lp.get(), options, result);
    EXPECT_EQ(result.status, OPTIMAL);
    EXPECT_NE(out.find("\rpat_8:"), std::string::npos);
    EXPECT_EQ(out.find("pat_9:"), std::string::npos);
    // The relaxed value is that of the last solve, before pat_8 was added.
    EXPECT_NE(out.find("\n\nrelaxed solution = 0.232489. marginal cost = "), std::string::npos) << out;
    EXPECT_NE(out.find("optimal solution: "), std::string::npos);
    EXPECT_NE(out.find(" 8 patterns, "), std::string::npos);
    EXPECT_NE(out.find(" 2 passes\nThis may not be the most optimal solution\n"), std::string::npos);
    EXPECT_EQ(get_Ncolumns(lp.get()), 8);
    for (int j = 1; j <= 8; ++j) EXPECT_TRUE(is_int(lp.get(), j));
}

TEST(ColumnGeneration, FailedMasterSolveStopsBeforePricing) {
    // Row 2 is covered by no column, so the master LP is infeasible.
    problem_data p = make_instance(100, 0, {30, 20}, {3, 2});
    pattern_set patterns;
    patterns.columns = {{1, 3, 0}};
    patterns.upper_bounds = {-1};
    lp_handle lp = build_master_model(p, patterns);
    colgen_result result;
    const std::string out = run_colgen(p, lp.get(), colgen_options{}, result);
    EXPECT_EQ(result.status, INFEASIBLE);
    EXPECT_STREQ(result.phase, "master LP");
    EXPECT_EQ(out, "");
    EXPECT_STREQ(solve_status_name(INFEASIBLE), "INFEASIBLE");
}

}  // namespace
