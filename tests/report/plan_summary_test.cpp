// The plan in the file's units: items found again after a reorder, width used and trim with the
// kerf, totals, and the bound that holds when the relaxation is unproven.
#include "report/plan_summary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/support.h"

namespace {

instance_as_read as_read(double roll, double kerf, const std::vector<double>& widths, const std::vector<int>& demands,
                         std::vector<int> order = {}) {
    return {roll, kerf, widths, demands, std::move(order)};
}

pattern cut(std::vector<piece_count> pieces) { return pattern{std::move(pieces), 0}; }

// Every reorder the starting models make, with equal widths told apart by their demands: each type
// of the instance as solved is the file's item the order names, and every item is cut once.
TEST(PlanSummary, ItemsFollowTheStartingModelsOrder) {
    struct order_case {
        const char* name;
        std::vector<double> widths;
        std::vector<int> demands;
        bool (*comparator)(double, double);
    };
    const order_case cases[] = {
        {"widest first", {30, 50, 20, 40}, {1, 2, 3, 4}, width_descending},
        {"narrowest first", {30, 50, 20, 40}, {1, 2, 3, 4}, width_ascending},
        {"equal widths, different demands", {30, 30, 20, 30}, {5, 4, 3, 2}, width_descending},
        {"equal widths and demands", {25, 25, 25}, {2, 2, 2}, width_ascending},
        {"unsorted", {30, 50, 20}, {1, 2, 3}, nullptr},
    };
    for (const order_case& c : cases) {
        const double kerf = 0.1;  // a kerf whose sums are inexact in binary
        problem_data problem = make_instance(100, kerf, c.widths, c.demands);
        const std::vector<int> order =
            c.comparator ? items_by_width(problem, c.comparator) : items_as_given(problem.item_count);
        reorder_items(problem, order);
        const instance_as_read input = as_read(100, kerf, c.widths, c.demands, c.comparator ? order : std::vector<int>{});
        plan p;
        for (int i = 1; i <= problem.item_count; ++i) p.patterns.push_back(cut({{i, 1}}));
        p.rolls.assign(problem.item_count, 1.0);
        const plan_summary s = summarize_plan(problem, input, p);
        ASSERT_EQ(s.patterns.size(), c.widths.size()) << c.name;
        for (int i = 1; i <= problem.item_count; ++i) {
            const piece_line& piece = s.patterns[i - 1].pieces.at(0);
            EXPECT_EQ(piece.width + kerf, problem.widths[i]) << c.name << " type " << i;
            EXPECT_EQ(input.demands[piece.item - 1], problem.demands[i]) << c.name << " type " << i;
        }
        for (const item_total& t : s.items) EXPECT_EQ(t.cut, 1.0) << c.name << " item " << t.item;
    }
}

TEST(PlanSummary, WidthUsedCountsOneKerfBetweenNeighbours) {
    struct width_case {
        std::vector<piece_line> pieces;
        double kerf, used;
    };
    const width_case cases[] = {
        {{{1, 30, 1}}, 2, 30},              // one piece: no cut inside the roll
        {{{1, 30, 2}}, 2, 62},              // two pieces of a type: one kerf
        {{{1, 30, 2}, {2, 20, 1}}, 2, 84},  // three pieces over two types: two kerfs
        {{{1, 30, 2}, {2, 20, 1}}, 0, 80},
        {{}, 2, 0},
    };
    for (const width_case& c : cases) EXPECT_DOUBLE_EQ(width_used(c.pieces, c.kerf), c.used);
}

// Roll 100, kerf 2 (103 and 32, 22 inside the model): the widths that come out are the file's.
TEST(PlanSummary, PlanInTheFilesUnits) {
    problem_data problem = make_instance(100, 2, {20, 30}, {3, 5});
    const std::vector<int> order = items_by_width(problem, width_descending);
    reorder_items(problem, order);  // type 1 is now the file's item 2
    const instance_as_read input = as_read(100, 2, {20, 30}, {3, 5}, order);
    plan p;
    p.patterns = {cut({{1, 3}}), cut({{1, 1}, {2, 3}}), cut({{2, 4}})};
    p.rolls = {1, 2, 0};
    p.total_rolls = 3;
    p.relaxation = 2.9;
    p.bound = 3;

    const plan_summary s = summarize_plan(problem, input, p);
    ASSERT_EQ(s.patterns.size(), 2u);  // the unused pat_3 is left out
    EXPECT_EQ(s.patterns[0].number, 1);
    EXPECT_EQ(s.patterns[1].number, 2);
    ASSERT_EQ(s.patterns[1].pieces.size(), 2u);
    EXPECT_EQ(s.patterns[1].pieces[0].item, 2);
    EXPECT_EQ(s.patterns[1].pieces[0].width, 30);
    EXPECT_EQ(s.patterns[1].pieces[1].item, 1);
    EXPECT_EQ(s.patterns[1].pieces[1].width, 20);
    EXPECT_DOUBLE_EQ(s.patterns[0].width_used, 94);  // 3 x 30 + 2 kerfs
    EXPECT_DOUBLE_EQ(s.patterns[0].trim, 6);
    EXPECT_DOUBLE_EQ(s.patterns[1].width_used, 96);  // 30 + 3 x 20 + 3 kerfs
    EXPECT_DOUBLE_EQ(s.patterns[1].trim, 4);
    EXPECT_EQ(s.patterns[0].roll_width, 100);

    EXPECT_EQ(s.rolls, 3);
    EXPECT_EQ(s.cost, 3);
    EXPECT_DOUBLE_EQ(s.stock_width, 300);
    EXPECT_DOUBLE_EQ(s.trim, 6 + 2 * 4);
    EXPECT_DOUBLE_EQ(s.trim_share, 14.0 / 300);
    ASSERT_EQ(s.items.size(), 2u);  // in the file's order
    EXPECT_EQ(s.items[0].width, 20);
    EXPECT_EQ(s.items[0].cut, 6);
    EXPECT_EQ(s.items[0].over, 3);
    EXPECT_EQ(s.items[1].width, 30);
    EXPECT_EQ(s.items[1].cut, 5);
    EXPECT_EQ(s.items[1].over, 0);
    EXPECT_EQ(s.pieces_over, 3);
    ASSERT_EQ(s.roll_types.size(), 1u);
    EXPECT_EQ(s.roll_types[0].width, 100);
    EXPECT_LT(s.roll_types[0].available, 0);
}

// The rounded relaxation bounds the plan only when it is proven; otherwise the material does.
TEST(PlanSummary, BoundComesFromWhatIsProven) {
    struct bound_case {
        pricing_end ended;
        bool from_relaxation;
        double bound;
    };
    // Material: 5 pieces of 41 (40 + kerf 1) over rolls of 101 make 2.03 rolls, so at least 3.
    const bound_case cases[] = {
        {pricing_end::converged, true, 7},
        {pricing_end::bound_proven, true, 7},
        {pricing_end::stopped_after_one, false, 3},
        {pricing_end::column_limit, false, 3},
        {pricing_end::deadline, false, 3},
        {pricing_end::solve_limit, false, 3},
        {pricing_end::inexact, false, 3},
    };
    const problem_data problem = make_instance(100, 1, {40}, {5});
    for (const bound_case& c : cases) {
        plan p;
        p.patterns = {cut({{1, 2}})};
        p.rolls = {3};
        p.ended = c.ended;
        p.bound = 7;  // not a real bound: it shows which one is taken
        const plan_summary s = summarize_plan(problem, as_read(100, 1, {40}, {5}), p);
        EXPECT_EQ(s.bound_from_relaxation, c.from_relaxation);
        EXPECT_EQ(s.bound, c.bound);
    }
}

TEST(PlanSummary, CopyAsReadKeepsTheFilesNumbers) {
    problem_data problem = make_instance(100, 0, {0.1, 0.7}, {3, 4});
    problem.kerf = 0.2;  // as read: the kerf not yet added
    const instance_as_read input = copy_as_read(problem);
    EXPECT_EQ(input.roll_width, 100);
    EXPECT_EQ(input.kerf, 0.2);
    EXPECT_EQ(input.widths, (std::vector<double>{0.1, 0.7}));
    EXPECT_EQ(input.demands, (std::vector<int>{3, 4}));
}

}  // namespace
