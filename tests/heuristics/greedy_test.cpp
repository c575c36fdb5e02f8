// The chvatal and first-fit-decreasing starting columns.
#include <gtest/gtest.h>

#include "heuristics/chvatal.h"
#include "heuristics/ffd.h"
#include "support/support.h"

namespace {

using columns = std::vector<std::vector<int>>;

// Worked examples on instances already ordered widest first: the columns and their upper bounds.
TEST(GreedyPatterns, WorkedExamples) {
    struct worked {
        const char* name;
        pattern_set (*build)(const problem_data&);
        std::vector<double> widths;
        std::vector<int> demands;
        columns expected;
        std::vector<double> upper_bounds;
    };
    const worked cases[] = {
        {"chvatal three types", chvatal_patterns, {40, 30, 10}, {1, 4, 1}, {{2, 0, 2}, {0, 3, 1}, {0, 3, 0}}, {1, 2, 2}},
        {"chvatal one type", chvatal_patterns, {30}, {7}, {{3}}, {3}},
        // 60:1 and 40:1 both give ratio 2: the 60 is withdrawn, so the second pattern holds 40s only.
        {"chvatal equal ratios", chvatal_patterns, {60, 40}, {2, 2}, {{1, 1}, {0, 2}}, {2, 1}},
        // The 20 has no demand: ratio 0 beats the 60's ratio 5 in the first pattern.
        {"chvatal no remaining demand", chvatal_patterns, {60, 20}, {5, 0}, {{1, 2}, {1, 0}}, {5, 5}},
        {"ffd one type", ffd_patterns, {30}, {7}, {{3}, {1}}, {3, 7}},
        {"ffd three types", ffd_patterns, {40, 30, 10}, {1, 4, 1}, {{1, 2, 0}, {0, 2, 1}}, {2, 2}},
        {"ffd zero demand", ffd_patterns, {50, 30}, {0, 3}, {{0, 3}}, {1}},
        {"ffd all demands zero", ffd_patterns, {50, 30}, {0, 0}, {{0, 0}}, {0}},
    };
    for (const worked& c : cases) {
        problem_data p = make_instance(100, 0, c.widths, c.demands);
        const pattern_set s = c.build(p);
        EXPECT_EQ(dense_patterns(s.patterns, p.item_count), c.expected) << c.name;
        EXPECT_EQ(s.upper_bounds, c.upper_bounds) << c.name;
    }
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
        EXPECT_EQ(static_cast<int>(chvatal.patterns.size()), p.item_count);
        for (const pattern_set* s : {&chvatal, &ffd}) {
            for (const pattern& pat : s->patterns) {
                double used = 0;
                for (const piece_count& pc : pat.pieces) used += pc.count * p.widths[pc.type];
                EXPECT_LE(used, p.roll_width);
            }
        }
        const columns dense = dense_patterns(ffd.patterns, p.item_count);
        for (int i = 1; i <= p.item_count; ++i) {
            bool present = false;
            for (const auto& col : dense) present = present || col[i - 1] > 0;
            EXPECT_EQ(present, p.demands[i] > 0) << "type " << i;
        }
    }
}

}  // namespace
