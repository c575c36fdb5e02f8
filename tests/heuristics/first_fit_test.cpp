// First fit decreasing by counts, against first fit piece by piece.
#include "heuristics/first_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "support/support.h"

namespace {

// Every piece into the first roll with room for it, widest first: the rule as it reads.
std::vector<std::vector<int>> piece_by_piece(const problem_data& p, const std::vector<long long>& demand) {
    std::vector<int> order(p.item_count);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return p.widths[a] > p.widths[b]; });
    std::vector<std::vector<int>> rolls;
    std::vector<double> room;
    for (int i : order) {
        for (long long piece = 0; piece < demand[i]; ++piece) {
            std::size_t r = 0;
            while (r < rolls.size() && room[r] < p.widths[i]) ++r;
            if (r == rolls.size()) {
                rolls.emplace_back(p.item_count, 0);
                room.push_back(p.roll_width);
            }
            ++rolls[r][i - 1];
            room[r] -= p.widths[i];
        }
    }
    return rolls;
}

// Every roll of the groups as dense counts (entry i-1 the pieces of type i); a group's pattern must
// list its types in ascending order, each once, as the master's columns do.
std::vector<std::vector<int>> expand(const std::vector<roll_group>& groups, int n) {
    std::vector<std::vector<int>> rolls;
    for (const roll_group& g : groups) {
        std::vector<int> counts(n, 0);
        int last = 0;
        for (const piece_count& c : g.cut.pieces) {
            EXPECT_GT(c.type, last);
            EXPECT_GT(c.count, 0);
            last = c.type;
            counts[c.type - 1] = c.count;
        }
        rolls.insert(rolls.end(), static_cast<std::size_t>(g.rolls), counts);
    }
    return rolls;
}

TEST(FirstFit, AgreesWithPieceByPieceOnRandomDemands) {
    std::uint64_t seed = 99;
    auto next = [&seed](int bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(bound));
    };
    for (int round = 0; round < 200; ++round) {
        const int types = 1 + next(8);
        std::vector<double> widths;
        std::vector<int> demands;
        for (int t = 0; t < types; ++t) {
            widths.push_back(1 + next(99) + (next(4) == 0 ? 0.25 : 0.0));
            demands.push_back(next(40));
        }
        const problem_data p = make_instance(100, next(3) * 0.5, widths, demands);
        std::vector<long long> demand(p.demands.begin(), p.demands.end());
        const std::vector<roll_group> groups = first_fit_rolls(p, demand);
        EXPECT_EQ(expand(groups, p.item_count), piece_by_piece(p, demand)) << round;
        for (const roll_group& g : groups) EXPECT_GT(g.rolls, 0) << round;
    }
}

TEST(FirstFit, HugeDemandsTakeAFewGroups) {
    const problem_data p = make_instance(1000, 0, {300, 70, 45}, {0, 0, 0});
    const std::vector<long long> demand{0, 2000000000, 1999999999, 7};
    const std::vector<roll_group> groups = first_fit_rolls(p, demand);
    EXPECT_LE(groups.size(), 10u);
    std::vector<long long> cut(4, 0);
    for (const roll_group& g : groups) {
        double used = 0;
        for (const piece_count& c : g.cut.pieces) {
            cut[c.type] += g.rolls * c.count;
            used += c.count * p.widths[c.type];
        }
        EXPECT_LE(used, p.roll_width);
    }
    EXPECT_EQ(cut, demand);
}

}  // namespace
