// Patterns as data, the master model's layout and the one-cut columns.
#include "master/master.h"

#include <gtest/gtest.h>

#include "support/support.h"

namespace {

TEST(MasterModel, OneCutLayoutWithDemandBounds) {
    problem_data p = make_instance(100, 0, {30, 45}, {7, 3});
    const pattern_set patterns = one_cut_patterns(p);
    EXPECT_EQ(dense_patterns(patterns.patterns, 2), (std::vector<std::vector<int>>{{3, 0}, {0, 2}}));
    lp_handle lp = build_master_model(p, patterns);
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
    EXPECT_EQ(get_mat(lp.get(), 1, 1), 3.0);
    EXPECT_EQ(get_mat(lp.get(), 2, 1), 0.0);
}

// Column j of the model as a pattern, from its entries in rows 1..n.
pattern model_column(lprec* lp, int j, int n) {
    pattern p;
    for (int i = 1; i <= n; ++i)
        if (get_mat(lp, i, j) != 0) p.pieces.push_back({i, static_cast<int>(get_mat(lp, i, j))});
    return p;
}

TEST(MasterModel, ColumnsAreLaidOutAsThePatterns) {
    problem_data p = make_instance(100, 0, {45, 20}, {1, 1});
    pattern_set patterns;
    patterns.patterns = {pattern_of_counts({2, 1}), pattern_of_counts({0, 5}), pattern{}};
    patterns.upper_bounds = {-1, -1, -1};
    lp_handle lp = build_master_model(p, patterns);
    ASSERT_EQ(get_Ncolumns(lp.get()), 3);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(model_column(lp.get(), j, 2), patterns.patterns[j - 1]) << j;
    EXPECT_GE(get_upbo(lp.get(), 1), 1e30);  // no bound where none was asked for
    ASSERT_FALSE(failed(add_pattern_column(p, file_roll_only(p), lp.get(), 4, pattern_of_counts({1, 2}))));
    EXPECT_EQ(get_upbo(lp.get(), 4), 1);
    EXPECT_STREQ(get_col_name(lp.get(), 4), "pat_4");
    EXPECT_EQ(model_column(lp.get(), 4, 2), pattern_of_counts({1, 2}));
}

TEST(MasterModel, ColumnEntriesOfAtMostATolerancesAreAbsent) {
    EXPECT_EQ(pattern_of_column({0, 2, 1e-7, 0, 3}), pattern_of_counts({2, 0, 0, 3}));
    EXPECT_TRUE(pattern_of_column({0, 0, 0}).pieces.empty());
}

TEST(PatternUpperBound, IsTheLargestRoundedUpQuotient) {
    problem_data p = make_instance(100, 0, {30, 20, 10}, {7, 1, 0});
    EXPECT_EQ(pattern_upper_bound(p, pattern_of_counts({3, 0, 0})), 3);  // 7/3 in real arithmetic, not 2
    EXPECT_EQ(pattern_upper_bound(p, pattern_of_counts({1, 1, 0})), 7);
    EXPECT_EQ(pattern_upper_bound(p, pattern_of_counts({0, 0, 10})), 0);  // demand 0
    EXPECT_EQ(pattern_upper_bound(p, pattern{}), 0);
}

// A pattern a solver's tolerance let exceed the roll is cut down, the least valuable piece first.
TEST(FitCountsToRoll, TakesAwayTheLeastValuablePiecesUntilThePatternFits) {
    struct fit_case {
        double roll;
        std::vector<double> widths;
        std::vector<double> duals;  // 1..n
        std::vector<int> counts, fitted;
    };
    const fit_case cases[] = {
        {100, {33.333334}, {0.5}, {3}, {2}},             // 100.000002: one piece too many
        {100, {33.333334, 10}, {0.5, 0.1}, {2, 4}, {2, 3}},  // the 10 is worth less per width
        {100, {30, 20}, {0.3, 0.2}, {3, 1}, {3, 0}},     // equal worth per width: the later type goes
        {100, {30, 20}, {0.3, 0.2}, {2, 2}, {2, 2}},     // fits already
        {90, {30.00000001}, {1}, {3}, {3}},              // 3e-8 over: within 1e-9 of the roll
    };
    for (const fit_case& c : cases) {
        const problem_data p = make_instance(c.roll, 0, c.widths, std::vector<int>(c.widths.size(), 1));
        std::vector<double> duals{0.0};
        duals.insert(duals.end(), c.duals.begin(), c.duals.end());
        std::vector<int> counts = c.counts;
        EXPECT_EQ(fit_counts_to_roll(p, duals.data(), counts), c.counts != c.fitted);
        EXPECT_EQ(counts, c.fitted);
        EXPECT_TRUE(pattern_fits(p, pattern_of_counts(counts)));
    }
    EXPECT_FALSE(pattern_fits(make_instance(100, 0, {33.333334}, {1}), pattern_of_counts({3})));
}

}  // namespace
