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

}  // namespace
