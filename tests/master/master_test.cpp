// Master model layout, the pattern listing and the one-cut starting model.
#include "master/master.h"

#include <gtest/gtest.h>

#include "support/support.h"

namespace {

TEST(OneCutModel, OneTypePerPatternWithDemandBounds) {
    problem_data p = make_instance(100, 0, {30, 45}, {7, 3});
    captured_output out;
    lp_handle lp = one_cut_model(out.file(), p);
    EXPECT_EQ(out.text(), "1 cut starting model\npat_1: 30:3\npat_2: 45:2\n\n");
    ASSERT_EQ(get_Ncolumns(lp.get()), 2);
    ASSERT_EQ(get_Nrows(lp.get()), 2);
    EXPECT_EQ(get_upbo(lp.get(), 1), 3);  // ceil(7 / 3)
    EXPECT_EQ(get_upbo(lp.get(), 2), 2);  // ceil(3 / 2)
    EXPECT_STREQ(get_col_name(lp.get(), 2), "pat_2");
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(get_constr_type(lp.get(), i), GE);
        EXPECT_EQ(get_rh(lp.get(), i), p.demands[i]);
    }
    EXPECT_EQ(get_mat(lp.get(), 0, 1), 1.0);
    EXPECT_EQ(get_mat(lp.get(), 2, 1), 0.0);
}

TEST(OneCutModel, KerfIsRemovedWhenPrintedAndCountsOfOnePrintAsOne) {
    problem_data p = make_instance(100, 2, {60, 24.5}, {1, 9});
    captured_output out;
    lp_handle lp = one_cut_model(out.file(), p);
    EXPECT_EQ(out.text(), "1 cut starting model\npat_1: 60:1\npat_2: 24.5:3\n\n");
    EXPECT_EQ(get_upbo(lp.get(), 2), 3);
}

TEST(PrintPatterns, OmitsAbsentItemsAndPrintsEmptyColumns) {
    problem_data p = make_instance(100, 0, {45, 20}, {1, 1});
    pattern_set patterns;
    patterns.columns = {{1, 2, 1}, {1, 0, 5}, {1, 1e-7, 0}};
    patterns.upper_bounds = {-1, -1, -1};
    lp_handle lp = build_master_model(p, patterns);
    captured_output out;
    print_patterns(out.file(), p, lp.get());
    EXPECT_EQ(out.text(), "pat_1: 45:2 20:1\npat_2: 20:5\npat_3:\n");
    EXPECT_GE(get_upbo(lp.get(), 1), 1e30);  // no bound where none was asked for
}

TEST(PrintPatterns, ModelWithoutColumnsPrintsNothing) {
    problem_data p = make_instance(100, 0, {45}, {1});
    lp_handle lp = build_master_model(p, pattern_set{});
    captured_output out;
    print_patterns(out.file(), p, lp.get());
    EXPECT_EQ(out.text(), "");
}

TEST(PatternUpperBound, IsTheLargestRoundedUpQuotient) {
    problem_data p = make_instance(100, 0, {30, 20, 10}, {7, 1, 0});
    EXPECT_EQ(pattern_upper_bound(p, {1, 3, 0, 0}), 3);  // 7/3 in real arithmetic, not 2
    EXPECT_EQ(pattern_upper_bound(p, {1, 1, 1, 0}), 7);
    EXPECT_EQ(pattern_upper_bound(p, {1, 0, 0, 10}), 0);  // demand 0
    EXPECT_EQ(pattern_upper_bound(p, {1, 0, 0, 0}), 0);
}

}  // namespace
