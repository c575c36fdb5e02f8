// The starting-model builders: header, reorder, listing and the model they hand on.
#include "run/starting_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/support.h"

namespace {

// Runs each starting-model builder on a small instance and compares what it prints with the linear
// program and pattern list it returns. A builder reorders the instance in place, and its rows,
// piece types and order array all follow that new order, so the checks translate back through the
// order before trusting any row.
TEST(StartingModel, PrintsHeaderListingAndSetsRowsInTheNewOrder) {
    struct builder_case {
        const char* name;
        std::function<built_model(std::FILE*, problem_data&)> build;
        std::vector<double> widths;
        std::vector<int> demands;
        double kerf;
        const char* listing;
        std::vector<int> order;           // the file's type of each type of the model
        std::vector<double> rhs;          // rows 1..n in the order the builder leaves
        std::vector<double> upper_bounds;  // columns 1..m; below 0: none
    };
    // Captured by reference in the random fill case, so it must outlive the table.
    draw_state draws;
    const builder_case cases[] = {
        {"one cut", [](std::FILE* out, problem_data& p) { return one_cut_model(out, p); }, {30, 45}, {7, 3}, 0,
         "1 cut starting model\npat_1: 30:3\npat_2: 45:2\n\n", {0, 1, 2}, {7, 3}, {3, 2}},
        // The kerf is not printed; a count of one prints as 1.
        {"one cut with kerf", [](std::FILE* out, problem_data& p) { return one_cut_model(out, p); }, {60, 24.5},
         {1, 9}, 2, "1 cut starting model\npat_1: 60:1\npat_2: 24.5:3\n\n", {0, 1, 2}, {1, 9}, {1, 3}},
        {"chvatal", [](std::FILE* out, problem_data& p) { return chvatal_model(out, p); }, {10, 30, 40}, {1, 4, 1}, 0,
         "chvatal starting model\npat_1: 40:2 10:2\npat_2: 30:3 10:1\npat_3: 30:3\n\n", {0, 3, 2, 1}, {1, 4, 1}, {1, 2, 2}},
        {"ffd", [](std::FILE* out, problem_data& p) { return ffd_model(out, p); }, {30, 10, 40}, {4, 1, 1}, 0,
         "first fit decreasing starting model\npat_1: 40:1 30:2\npat_2: 30:2 10:1\n\n", {0, 3, 1, 2}, {1, 4, 1}, {2, 2}},
        {"random fill", [&draws](std::FILE* out, problem_data& p) { return random_fill_model(out, p, draws); },
         {30}, {7}, 0,
         "Randfill starting model\nRols: 3\nImproved: 3 2\nRols: 3\nRols: 3\nRols: 3\nRols: 3\n"
         "pat_1: 30:3\npat_2: 30:1\n\n",
         {0, 1}, {7}, {-1, -1}},
    };
    for (const builder_case& c : cases) {
        // Usable width plus kerf comes to 100 in each case; with kerf 2, a piece of 24.5 takes
        // 26.5 and fits three times.
        problem_data p = make_instance(100 - c.kerf, c.kerf, c.widths, c.demands);
        captured_output out;
        // Copied before the build, which permutes p.
        const problem_data given = p;
        built_model built = c.build(out.file(), p);
        const lp_handle& lp = built.lp;
        EXPECT_EQ(out.text(), c.listing) << c.name;
        // The instance is left in the model's order, which names the given type of each of its types.
        EXPECT_EQ(built.start.order, c.order) << c.name;
        // Types count from 1, slot 0 being a placeholder. For chvatal, order[1] is 3, so the
        // model's first type is the given 40.
        for (int i = 1; i <= p.item_count; ++i) {
            EXPECT_EQ(p.widths[i], given.widths[c.order[i]]) << c.name;
            EXPECT_EQ(p.demands[i], given.demands[c.order[i]]) << c.name;
        }
        // A size mismatch ends the whole test here, before the loop below can index past the
        // patterns.
        ASSERT_EQ(built.start.patterns.patterns.size(), c.upper_bounds.size()) << c.name;
        for (std::size_t j = 0; j < c.upper_bounds.size(); ++j)
            for (const piece_count& piece : built.start.patterns.patterns[j].pieces)
                EXPECT_EQ(get_mat(lp.get(), piece.type, static_cast<int>(j) + 1), piece.count) << c.name;
        ASSERT_EQ(get_Nrows(lp.get()), static_cast<int>(c.rhs.size())) << c.name;
        // Demand rows are at-least constraints, so overproduction is allowed.
        for (int i = 1; i <= get_Nrows(lp.get()); ++i) {
            EXPECT_EQ(get_constr_type(lp.get(), i), GE) << c.name;
            EXPECT_EQ(get_rh(lp.get(), i), c.rhs[i - 1]) << c.name;
        }
        ASSERT_EQ(get_Ncolumns(lp.get()), static_cast<int>(c.upper_bounds.size())) << c.name;
        // A bound is the largest demand divided by count, rounded up, over the pattern's pieces:
        // ffd's 40:1 30:2 with demands 1 and 4 gives max(1, 2) = 2. Random fill leaves its columns
        // at lp_solve's infinity, 1e30.
        for (int j = 1; j <= get_Ncolumns(lp.get()); ++j) {
            if (c.upper_bounds[j - 1] < 0)
                EXPECT_GE(get_upbo(lp.get(), j), 1e30) << c.name;
            else
                EXPECT_EQ(get_upbo(lp.get(), j), c.upper_bounds[j - 1]) << c.name;
        }
    }
}

// Seven pieces of 30, three to a roll of 100, need 3 rolls. The small excess over 3 lets an
// integer solution of exactly 3 count as better than the break value, which ends lp_solve's branch
// and bound.
TEST(StartingModel, RandomFillSetsItsRollCountAsTheEarlyStop) {
    problem_data p = make_instance(100, 0, {30}, {7});
    draw_state draws;
    captured_output out;
    const built_model built = random_fill_model(out.file(), p, draws);
    EXPECT_EQ(get_break_at_value(built.lp.get()), 3 + 1e-6);
}

}  // namespace
