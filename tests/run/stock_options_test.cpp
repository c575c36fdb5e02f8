// Option "/r:": what it accepts, what it refuses and with which message, and the roll types it gives.
#include "run/stock_options.h"

#include <gtest/gtest.h>

#include "support/support.h"

namespace {

TEST(RollOption, ReadsWidthCostAndCount) {
    struct good_case {
        const char* arg;
        double width;
        bool has_cost;
        double cost;
        long long count;
    };
    const good_case cases[] = {
        {"/r:1500", 1500, false, 0, -1},
        {"/r:1500:1.3", 1500, true, 1.3, -1},
        {"/r:1500:1.3:4", 1500, true, 1.3, 4},
        {"/r:1500::4", 1500, false, 0, 4},     // an empty cost keeps the default
        {"/r:0.5:0:0", 0.5, true, 0, 0},       // free, and none in stock
        {"/r:2.5e3:2e0:3", 2500, true, 2, 3},
        {"/r:1500.:.5", 1500, true, 0.5, -1},
        {"/r:1e-6", 1e-6, false, 0, -1},
    };
    for (const good_case& c : cases) {
        roll_option option;
        EXPECT_EQ(parse_roll_option(c.arg, option), "") << c.arg;
        EXPECT_EQ(option.width, c.width) << c.arg;
        EXPECT_EQ(option.has_cost, c.has_cost) << c.arg;
        if (c.has_cost) {
            EXPECT_EQ(option.cost, c.cost) << c.arg;
        }
        EXPECT_EQ(option.count, c.count) << c.arg;
    }
}

TEST(RollOption, RefusesMalformedValues) {
    const std::string width = ": the width must be a number above 0 (/r:WIDTH[:COST[:COUNT]])";
    const std::string cost = ": the cost must be a number of at least 0 (/r:WIDTH[:COST[:COUNT]])";
    const std::string count = ": the count must be a whole number of at least 0 (/r:WIDTH[:COST[:COUNT]])";
    const std::string fields = ": a roll type has at most a width, a cost and a count (/r:WIDTH[:COST[:COUNT]])";
    struct bad_case {
        const char* arg;
        std::string message;
    };
    const bad_case cases[] = {
        {"/r:", width},         {"/r:abc", width},        {"/r:0", width},          {"/r:-1500", width},
        {"/r:1500x", width},    {"/r:inf", width},        {"/r:nan", width},        {"/r::1", width},
        {"/r:1500:abc", cost},  {"/r:1500:-1", cost},     {"/r:1500:inf", cost},    {"/r:1500:1x", cost},
        {"/r:1500:1:-1", count}, {"/r:1500:1:2.5", count}, {"/r:1500:1:", count},    {"/r:1500:1:many", count},
        {"/r:1500:1:1e300", count}, {"/r:1500:1:2:3", fields},
        {"/r:2e12", ": the width is above 10^12, the widest roll keldrun resolves"},
        {"/r:1e-7", ": the width is below 10^-6, the narrowest roll keldrun resolves"},
        // A count in digits, as a demand is; no plus sign on any number.
        {"/r:1500:1:3.0", count}, {"/r:1500:1:+3", count}, {"/r:1500:1:-0", count},
        {"/r:+1500", width},    {"/r:1500:+1", cost},
        // Numbers as the input file's are written: no blanks, hexadecimal or decimal commas.
        {"/r: 1500", width},    {"/r:0x10", width},       {"/r:1500,5", width},     {"/r:1e", width},
        {"/r:1500:0x1", cost},  {"/r:1500:1,5", cost},    {"/r:1500:1:0x2", count},
    };
    for (const bad_case& c : cases) {
        roll_option option;
        EXPECT_EQ(parse_roll_option(c.arg, option), c.arg + c.message) << c.arg;
    }
}

TEST(RollOption, ResolvesTheRunsRollTypes) {
    // Roll 1000 with a kerf of 2: widths carry the kerf, default costs are the written widths' ratio.
    problem_data p = make_instance(1000, 2, {300}, {5});
    auto types_of = [&](const std::vector<const char*>& args) {
        std::vector<roll_option> options;
        for (const char* a : args) {
            roll_option o;
            EXPECT_EQ(parse_roll_option(a, o), "") << a;
            options.push_back(o);
        }
        return resolve_roll_types(p, 1000, options);
    };
    struct expected_type {
        double width;
        double cost;
        long long count;
    };
    struct resolve_case {
        std::vector<const char*> args;
        std::vector<expected_type> types;
    };
    const resolve_case cases[] = {
        {{"/r:1500"}, {{1002, 1, -1}, {1502, 1.5, -1}}},
        {{"/r:1500:2:3", "/r:500"}, {{1002, 1, -1}, {1502, 2, 3}, {502, 0.5, -1}}},
        // Naming the file's width sets the file roll's cost and count.
        {{"/r:1000:0.9:7"}, {{1002, 0.9, 7}}},
        {{"/r:1000::0", "/r:1200"}, {{1002, 1, 0}, {1202, 1.2, -1}}},
        // A width given twice: the later option sets its cost and count.
        {{"/r:1500:2:3", "/r:1500:1.75"}, {{1002, 1, -1}, {1502, 1.75, -1}}},
    };
    for (const resolve_case& c : cases) {
        const std::vector<roll_type> types = types_of(c.args);
        ASSERT_EQ(types.size(), c.types.size()) << c.args[0];
        for (std::size_t k = 0; k < types.size(); ++k) {
            EXPECT_DOUBLE_EQ(types[k].width, c.types[k].width) << c.args[0] << " type " << k;
            EXPECT_DOUBLE_EQ(types[k].cost, c.types[k].cost) << c.args[0] << " type " << k;
            EXPECT_EQ(types[k].count, c.types[k].count) << c.args[0] << " type " << k;
        }
    }
}

}  // namespace
