// The chvatal and first-fit-decreasing starting models.
#include <gtest/gtest.h>

#include "heuristics/chvatal.h"
#include "heuristics/ffd.h"
#include "support/support.h"

namespace {

using columns = std::vector<std::vector<double>>;

TEST(ChvatalPatterns, WorkedExample) {
    problem_data p = make_instance(100, 0, {40, 30, 10}, {1, 4, 1});
    const pattern_set s = chvatal_patterns(p);
    EXPECT_EQ(s.columns, (columns{{1, 2, 0, 2}, {1, 0, 3, 1}, {1, 0, 3, 0}}));
    EXPECT_EQ(s.upper_bounds, (std::vector<double>{1, 2, 2}));
}

TEST(ChvatalModel, ReordersWidestFirstAndSetsRowsInOrder) {
    problem_data p = make_instance(100, 0, {10, 30, 40}, {1, 4, 1});
    captured_output out;
    lp_handle lp = chvatal_model(out.file(), p);
    EXPECT_EQ(out.text(), "chvatal starting model\npat_1: 40:2 10:2\npat_2: 30:3 10:1\npat_3: 30:3\n\n");
    const double rhs[] = {0, 1, 4, 1};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(get_constr_type(lp.get(), i), GE);
        EXPECT_EQ(get_rh(lp.get(), i), rhs[i]);
        EXPECT_EQ(get_upbo(lp.get(), i), (std::vector<double>{0, 1, 2, 2})[i]);
    }
}

TEST(ChvatalPatterns, OneTypeIsOnePattern) {
    problem_data p = make_instance(100, 0, {30}, {7});
    const pattern_set s = chvatal_patterns(p);
    EXPECT_EQ(s.columns, (columns{{1, 3}}));
    EXPECT_EQ(s.upper_bounds, (std::vector<double>{3}));
}

TEST(ChvatalPatterns, EqualRatiosWithdrawTheEarlierType) {
    // 60:1 and 40:1 both give ratio 2: the 60 is withdrawn, so the second pattern holds 40s only.
    problem_data p = make_instance(100, 0, {60, 40}, {2, 2});
    const pattern_set s = chvatal_patterns(p);
    EXPECT_EQ(s.columns, (columns{{1, 1, 1}, {1, 0, 2}}));
    EXPECT_EQ(s.upper_bounds, (std::vector<double>{2, 1}));
}

TEST(ChvatalPatterns, TypeWithoutRemainingDemandIsWithdrawnFirst) {
    // The 20 has no demand: ratio 0 beats the 60's ratio 5 in the first pattern.
    problem_data p = make_instance(100, 0, {60, 20}, {5, 0});
    const pattern_set s = chvatal_patterns(p);
    EXPECT_EQ(s.columns, (columns{{1, 1, 2}, {1, 1, 0}}));
    EXPECT_EQ(s.upper_bounds, (std::vector<double>{5, 5}));
}

TEST(FfdPatterns, WorkedExamples) {
    problem_data one = make_instance(100, 0, {30}, {7});
    pattern_set s = ffd_patterns(one);
    EXPECT_EQ(s.columns, (columns{{1, 3}, {1, 1}}));
    EXPECT_EQ(s.upper_bounds, (std::vector<double>{3, 7}));

    problem_data three = make_instance(100, 0, {40, 30, 10}, {1, 4, 1});
    s = ffd_patterns(three);
    EXPECT_EQ(s.columns, (columns{{1, 1, 2, 0}, {1, 0, 2, 1}}));
    EXPECT_EQ(s.upper_bounds, (std::vector<double>{2, 2}));
}

TEST(FfdModel, ReordersWidestFirstAndSetsRows) {
    problem_data p = make_instance(100, 0, {30, 10, 40}, {4, 1, 1});
    captured_output out;
    lp_handle lp = ffd_model(out.file(), p);
    EXPECT_EQ(out.text(), "first fit decreasing starting model\npat_1: 40:1 30:2\npat_2: 30:2 10:1\n\n");
    EXPECT_EQ(get_rh(lp.get(), 1), 1);
    EXPECT_EQ(get_rh(lp.get(), 2), 4);
    EXPECT_EQ(get_rh(lp.get(), 3), 1);
}

TEST(FfdPatterns, ZeroDemandNeverEntersAPattern) {
    problem_data p = make_instance(100, 0, {50, 30}, {0, 3});
    EXPECT_EQ(ffd_patterns(p).columns, (columns{{1, 0, 3}}));
}

TEST(FfdPatterns, AllDemandsZeroGiveOneEmptyColumn) {
    problem_data p = make_instance(100, 0, {50, 30}, {0, 0});
    const pattern_set s = ffd_patterns(p);
    EXPECT_EQ(s.columns, (columns{{1, 0, 0}}));
    EXPECT_EQ(s.upper_bounds, (std::vector<double>{0}));
}

// Both builders end on every valid instance with patterns that fit the roll; every demanded type
// appears in some ffd pattern.
TEST(GreedyPatterns, EndOnAwkwardValidInstances) {
    struct awkward {
        double roll, kerf;
        std::vector<double> widths;
        std::vector<int> demands;
    };
    const awkward cases[] = {
        {100, 0, {40, 30}, {0, 5}},
        {100, 0, {40, 30}, {0, 0}},
        {100, 0, {100, 30}, {3, 2}},
        {98, 2, {98, 50}, {2, 3}},
        {100, 0, {20, 20, 20, 20, 20, 20}, {1, 2, 3, 4, 5, 6}},
        {100, 0, {7}, {1000}},
        {1, 0, {0.3, 0.3, 0.7}, {5, 0, 9}},
    };
    for (const awkward& c : cases) {
        problem_data p = make_instance(c.roll, c.kerf, c.widths, c.demands);
        sort_items_by_width(p, width_descending);
        const pattern_set chvatal = chvatal_patterns(p);
        const pattern_set ffd = ffd_patterns(p);
        EXPECT_EQ(static_cast<int>(chvatal.columns.size()), p.item_count);
        for (const pattern_set* s : {&chvatal, &ffd}) {
            for (const auto& col : s->columns) {
                double used = 0;
                for (int i = 1; i <= p.item_count; ++i) used += col[i] * p.widths[i];
                EXPECT_LE(used, p.roll_width);
            }
        }
        for (int i = 1; i <= p.item_count; ++i) {
            bool present = false;
            for (const auto& col : ffd.columns) present = present || col[i] > 0;
            EXPECT_EQ(present, p.demands[i] > 0) << "type " << i;
        }
    }
}

}  // namespace
