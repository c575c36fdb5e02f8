// The report's number formats: exact where %g would round a count or hide a width's digits.
#include "report/report.h"

#include <gtest/gtest.h>

namespace {

TEST(Report, CountsAreExactAtAnySize) {
    const std::pair<double, const char*> cases[] = {
        {3, "3"}, {0, "0"}, {999999, "999999"}, {3 - 1e-9, "3"},  // below a million: as %g prints it
        {1e6, "1000000"}, {666666667, "666666667"}, {2000000000, "2000000000"},
        {666666667 + 1e-7, "666666667"},  // whole within the solver's tolerance
        {2.5, "2.5"}, {5e-8, "5e-08"},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(count_text(count), text) << count;
}

TEST(Report, WidthsShowTheDigitsThatTellThemApart) {
    const std::pair<double, const char*> cases[] = {
        {412, "412"}, {24.5, "24.5"}, {0.000125, "0.000125"},  // %g is exact for these
        {33.333334, "33.333334"}, {500000.01, "500000.01"}, {1234567, "1234567"}, {123456.5, "123456.5"},
        {0.1 + 0.2, "0.3"},
    };
    for (const auto& [width, text] : cases) EXPECT_EQ(width_text(width), text) << width;
}

// Costs are sums of products: whole ones print whole at any size, and a sum's rounding never shows.
TEST(Report, CostsPrintWholeAndWithoutTheirRounding) {
    const std::pair<double, const char*> cases[] = {
        {1999999501, "1999999501"}, {2000001500, "2000001500"}, {15.1, "15.1"}, {16.450000000000003, "16.45"},
        {0.1 + 0.2, "0.3"}, {1999999501.5, "1999999501.5"}, {0, "0"}, {18.9, "18.9"},
    };
    for (const auto& [cost, text] : cases) EXPECT_EQ(cost_text(cost), text) << cost;
}

TEST(Report, CountsMeetTheirNounInTheRightNumber) {
    EXPECT_EQ(count_noun(1, "piece", "pieces"), "1 piece");
    EXPECT_EQ(count_noun(0, "piece", "pieces"), "0 pieces");
    EXPECT_EQ(count_noun(2, "roll", "rolls"), "2 rolls");
    EXPECT_EQ(count_noun(1000001, "roll", "rolls"), "1000001 rolls");
}

}  // namespace
