// The chvatal and first-fit-decreasing starting columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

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

// The greedy rules as written, every type asked for every pattern: the reference for the builders,
// which visit only the types that fit what is left of the roll.
pattern_set plain_greedy(const problem_data& p, bool chvatal) {
    const int n = p.item_count;
    std::vector<bool> available(n + 1, true);
    std::vector<long long> remaining(p.demands.begin(), p.demands.end());
    pattern_set patterns;
    bool left = true;
    for (int b = 1; chvatal ? b <= n : left; ++b) {
        std::vector<double> col(n + 1, 0.0);
        double cap = p.roll_width;
        int best = 0;
        double best_ratio = 0.0;
        for (int i = 1; i <= n; ++i) {
            if (chvatal && !available[i]) continue;
            col[i] = std::floor(cap / p.widths[i]);
            if (!chvatal && remaining[i] < col[i]) col[i] = static_cast<double>(remaining[i]);
            if (col[i] > 1e-6) {
                cap -= col[i] * p.widths[i];
                const double ratio = remaining[i] / col[i];
                if (best == 0 || ratio < best_ratio) {
                    best_ratio = ratio;
                    best = i;
                }
            }
        }
        if (chvatal) {
            if (best != 0) available[best] = false;
            for (int i = 1; i <= n; ++i) remaining[i] -= static_cast<long long>(best_ratio * col[i] + 1e-6);
        } else {
            const double uses = std::floor(best_ratio + 1e-6);
            left = false;
            for (int i = 1; i <= n; ++i) {
                remaining[i] -= static_cast<long long>(col[i] * uses + 1e-6);
                if (remaining[i] > 0) left = true;
            }
        }
        pattern pat = pattern_of_column(col);
        patterns.upper_bounds.push_back(pattern_upper_bound(p, pat));
        patterns.patterns.push_back(std::move(pat));
    }
    return patterns;
}

// Random instances in every order (sorted or not), with equal widths, tenths whose sums are inexact,
// widths a hair apart and types without demand: the builders give the reference's patterns.
TEST(GreedyPatterns, AgreeWithTheRuleOverEveryType) {
    std::uint64_t seed = 2024;
    auto next = [&seed](int bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(bound));
    };
    for (int round = 0; round < 300; ++round) {
        const int types = 1 + next(14);
        const bool tenths = next(3) == 0;
        std::vector<double> widths;
        std::vector<int> demands;
        for (int t = 0; t < types; ++t) {
            double w = tenths ? 0.1 * (1 + next(9)) : 1 + next(99);
            if (next(5) == 0 && !widths.empty()) w = widths[next(static_cast<int>(widths.size()))];  // equal
            if (next(7) == 0) w += 1e-9;  // a hair apart
            widths.push_back(w);
            demands.push_back(next(4) == 0 ? 0 : next(30));
        }
        problem_data p = make_instance(tenths ? 1 : 100, 0, widths, demands);
        if (next(2) == 0) sort_items_by_width(p, width_descending);
        for (bool chvatal : {true, false}) {
            const pattern_set fast = chvatal ? chvatal_patterns(p) : ffd_patterns(p);
            const pattern_set plain = plain_greedy(p, chvatal);
            EXPECT_EQ(dense_patterns(fast.patterns, p.item_count), dense_patterns(plain.patterns, p.item_count))
                << round << (chvatal ? " chvatal" : " ffd");
            EXPECT_EQ(fast.upper_bounds, plain.upper_bounds) << round;
        }
    }
}

}  // namespace
