// The order file's reader: its tolerances, the merge into one item type per width, the labels as
// printed, and the allocation of pieces to orders.
#include "problem/order.h"

#include <gtest/gtest.h>

#include "report/allocation.h"
#include "support/support.h"

namespace {

std::string order_error(const std::string& text, order_file& order) {
    const std::string path = write_temp_file(text);
    std::string error;
    read_order(path.c_str(), order, error);
    return error;
}

TEST(OrderFile, TolerancesBecomeRangesRoundedInward) {
    struct tolerance_case {
        int demand;
        const char* tolerance;
        long long min, max;
    };
    const tolerance_case cases[] = {
        {20, R"({"under": 0.1, "over": 0.1})", 18, 22},   // 20 * 1.1 is 22.000000000000004
        {30, R"({"under": 0.1, "over": 0.1})", 27, 33},   // 30 - 3.0000000000000004 must stay 27
        {9, R"({"under": 0.1, "over": 0.1})", 9, 9},      // 8.1 up, 9.9 down
        {21, R"({"under": 0.05, "over": 0.05})", 20, 22},
        {14, R"({"min": 12})", 12, 14},
        {14, R"({"max": 16})", 14, 16},
        {14, R"({"min": 13, "over": 0.5})", 13, 21},
        {14, R"({"under": 1})", 0, 14},
        {1, R"({"under": 0.1, "over": 0.1})", 1, 1},
        {0, R"({"over": 0.5})", 0, 0},
    };
    for (const tolerance_case& c : cases) {
        order_file order;
        const std::string text = R"({"roll_width": 100, "items": [{"width": 10, "demand": )" +
                                 std::to_string(c.demand) + R"(, "tolerance": )" + c.tolerance + "}]}";
        ASSERT_EQ(order_error(text, order), "") << c.tolerance;
        EXPECT_EQ(order.items[0].min, c.min) << c.demand << " " << c.tolerance;
        EXPECT_EQ(order.items[0].max, c.max) << c.demand << " " << c.tolerance;
        EXPECT_TRUE(order.items[0].has_tolerance);
    }
}

TEST(OrderFile, ItemsOfOneWidthAreOneTypeWithSummedRanges) {
    order_file order;
    ASSERT_EQ(order_error("\xEF\xBB\xBF\n  " R"({"kerf": 3, "roll_width": 1250, "items": [
        {"width": 412, "demand": 14, "label": "4711", "tolerance": {"min": 13, "max": 15}},
        {"width": 325, "demand": 21},
        {"width": 412.0, "demand": 6, "label": "4712", "tolerance": {"over": 0.5}},
        {"width": 280, "demand": 9, "tolerance": {"under": 0.2}},
        {"width": 280, "demand": 4}]})",
                          order),
              "");
    problem_data p;
    ASSERT_EQ(order_problem(order, p), "");
    ASSERT_EQ(p.item_count, 3);
    EXPECT_EQ(p.widths, (std::vector<double>{0, 412, 325, 280}));
    EXPECT_EQ(p.demands, (std::vector<int>{0, 13 + 6, 21, 8 + 4}));
    // 280 has an exact item, which the plan may exceed as the text format's demands: no maximum.
    EXPECT_EQ(p.max_demands, (std::vector<int>{0, 15 + 9, unbounded_demand, unbounded_demand}));
    std::vector<int> types;
    for (const order_item& item : order.items) types.push_back(item.type);
    EXPECT_EQ(types, (std::vector<int>{1, 2, 1, 3, 3}));

    // Without a tolerance anywhere the instance is the text format's: no maximums at all.
    ASSERT_EQ(order_error(R"({"roll_width": 100, "items": [{"width": 10, "demand": 3}, {"width": 10, "demand": 2}]})", order), "");
    ASSERT_EQ(order_problem(order, p), "");
    EXPECT_EQ(p.demands, (std::vector<int>{0, 5}));
    EXPECT_FALSE(has_demand_ranges(p));
}

TEST(OrderFile, OnlyABraceFirstIsAnOrder) {
    EXPECT_TRUE(looks_like_order("{}"));
    EXPECT_TRUE(looks_like_order("\xEF\xBB\xBF \r\n\t{"));
    EXPECT_FALSE(looks_like_order("100\n3\n"));
    EXPECT_FALSE(looks_like_order("\xEF\xBB\xBF"));
    EXPECT_FALSE(looks_like_order("[{}]"));
    EXPECT_FALSE(looks_like_order(""));
    const std::string blanks(10000, '\n');
    EXPECT_TRUE(is_order_file(write_temp_file(blanks + "{").c_str()));
    EXPECT_FALSE(is_order_file(write_temp_file(blanks + "1").c_str()));
}

TEST(OrderFile, LabelsArePrintedWithoutControlCharacters) {
    struct label_case {
        std::string label, printed;
    };
    const label_case cases[] = {
        {"4711", "\"4711\""},
        {"M\xC3\xBCller \xE2\x80\x93 K\xC3\xB6ln", "\"M\xC3\xBCller \xE2\x80\x93 K\xC3\xB6ln\""},  // UTF-8 as written
        {"\x1b[31mred", "\"\\u{001B}[31mred\""},
        {"a\nb\tc\x7f", "\"a\\u{000A}b\\u{0009}c\\u{007F}\""},
        {"\xC2\x9B" "2J", "\"\\u{009B}2J\""},                       // C1 CSI
        {"abc\xE2\x80\xAE" "def", "\"abc\\u{202E}def\""},            // right-to-left override
        {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
        {"\xff", "\"\\xff\""},
    };
    for (const label_case& c : cases) EXPECT_EQ(printable_label(c.label), c.printed);
    // A field's name from the file, in the reader's own messages too.
    order_file order;
    const std::string twice = order_error("{\"roll_width\": 100, \"items\": [{\"\x7fw\": 3, \"\x7fw\": 3}]}", order);
    EXPECT_NE(twice.find("the field \"\\u{007F}w\" is given twice in one object"), std::string::npos) << twice;
    EXPECT_EQ(json_without_controls("{\"label\": \"a\xE2\x80\xAE" "b\xC2\x85\xC3\xBC\"}"),
              "{\"label\": \"a\\u202eb\\u0085\xC3\xBC\"}");
}

TEST(OrderAllocation, FirstOrdersFirstAcrossPatterns) {
    struct allocation_case {
        std::vector<order_range> orders;
        std::vector<double> cut;  // per pattern
        std::vector<double> totals;
        std::vector<std::vector<double>> shares;
        std::vector<double> surplus;
    };
    const allocation_case cases[] = {
        // Exact orders: the first takes the first patterns' pieces, the surplus the last ones.
        {{{14, 14}, {6, 6}}, {9, 12}, {14, 6}, {{9, 0}, {5, 6}}, {0, 1}},
        // Ranges: minimums first, then the first order up to its maximum before the second.
        {{{13, 15}, {4, 8}}, {10, 10}, {15, 5}, {{10, 0}, {5, 5}}, {0, 0}},
        // Short of the minimums (a faulty plan): the first orders still get theirs first.
        {{{5, 5}, {5, 5}}, {3, 4}, {5, 2}, {{3, 0}, {2, 2}}, {0, 0}},
        // A pattern of none of this type's pieces between two that have some.
        {{{2, 2}, {3, 3}}, {2, 0, 3}, {2, 3}, {{2, 0}, {0, 0}, {0, 3}}, {0, 0, 0}},
        // Nothing cut.
        {{{0, 4}}, {}, {0}, {}, {}},
    };
    for (const allocation_case& c : cases) {
        const type_allocation a = allocate_pieces(c.orders, c.cut);
        EXPECT_EQ(a.totals, c.totals);
        EXPECT_EQ(a.shares, c.shares);
        EXPECT_EQ(a.surplus, c.surplus);
    }
}

}  // namespace
