// First fit decreasing by counts, against first fit piece by piece.
#include "heuristics/first_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>

#include "support/support.h"

namespace {

// Every piece into the first roll with room for it (within the plan check's 1e-9 of the roll),
// widest first: the rule as it reads.
std::vector<std::vector<int>> piece_by_piece(const problem_data& p, const std::vector<long long>& demand) {
    std::vector<int> order(p.item_count);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return p.widths[a] > p.widths[b]; });
    std::vector<std::vector<int>> rolls;
    std::vector<double> room;
    for (int i : order) {
        for (long long piece = 0; piece < demand[i]; ++piece) {
            std::size_t r = 0;
            while (r < rolls.size() && !(room[r] >= p.widths[i] - 1e-9 * p.roll_width)) ++r;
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

// First fit by counts on the file's roll alone, which never runs out.
std::vector<roll_group> pack(const problem_data& p, const std::vector<long long>& demand) {
    bool complete = false;
    std::vector<roll_group> groups = first_fit_rolls(p, file_roll_only(p), demand, {-1}, complete);
    EXPECT_TRUE(complete);
    return groups;
}

// A group's pattern as dense counts (entry i-1 the pieces of type i); it must list its types in
// ascending order, each once, as the master's columns do.
std::vector<int> dense_of(const roll_group& g, int n) {
    std::vector<int> counts(n, 0);
    int last = 0;
    for (const piece_count& c : g.cut.pieces) {
        EXPECT_GT(c.type, last);
        EXPECT_GT(c.count, 0);
        last = c.type;
        counts[c.type - 1] = c.count;
    }
    return counts;
}

// Every roll of the groups as dense counts.
std::vector<std::vector<int>> expand(const std::vector<roll_group>& groups, int n) {
    std::vector<std::vector<int>> rolls;
    for (const roll_group& g : groups) rolls.insert(rolls.end(), static_cast<std::size_t>(g.rolls), dense_of(g, n));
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
        const std::vector<roll_group> groups = pack(p, demand);
        EXPECT_EQ(expand(groups, p.item_count), piece_by_piece(p, demand)) << round;
        for (const roll_group& g : groups) EXPECT_GT(g.rolls, 0) << round;
    }
}

TEST(FirstFit, HugeDemandsTakeAFewGroups) {
    const problem_data p = make_instance(1000, 0, {300, 70, 45}, {0, 0, 0});
    const std::vector<long long> demand{0, 2000000000, 1999999999, 7};
    const std::vector<roll_group> groups = pack(p, demand);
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

// First fit with several roll types, piece by piece: a new roll of the cheapest stock per width
// that holds the piece and has rolls left; a roll with as many pieces as the knives allow is
// closed. Rolls as (type, dense counts) in the order opened.
bool stock_piece_by_piece(const problem_data& problem, const std::vector<roll_type>& types,
                          const std::vector<long long>& demand, std::vector<long long> remaining,
                          std::vector<std::pair<int, std::vector<int>>>& opened) {
    std::vector<int> order(problem.item_count);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return problem.widths[a] > problem.widths[b]; });
    std::vector<double> room;
    std::vector<long long> cut;
    const long long knives = problem.max_pieces > 0 ? problem.max_pieces : std::numeric_limits<long long>::max();
    opened.clear();
    for (int i : order) {
        const double w = problem.widths[i];
        for (long long piece = 0; piece < demand[i]; ++piece) {
            std::size_t r = 0;
            while (r < opened.size() && !(cut[r] < knives && room[r] >= w - 1e-9 * types[opened[r].first].width))
                ++r;
            if (r == opened.size()) {
                int best = -1;
                for (std::size_t k = 0; k < types.size(); ++k) {
                    if (remaining[k] == 0 || types[k].width + 1e-9 * types[k].width < w) continue;
                    if (best < 0 || types[k].cost / types[k].width < types[best].cost / types[best].width)
                        best = static_cast<int>(k);
                }
                if (best < 0) return false;
                if (remaining[best] > 0) --remaining[best];
                opened.emplace_back(best, std::vector<int>(problem.item_count, 0));
                room.push_back(types[best].width);
                cut.push_back(0);
            }
            room[r] -= w;
            ++cut[r];
            ++opened[r].second[i - 1];
        }
    }
    return true;
}

TEST(FirstFit, SeveralRollTypesAsPieceByPiece) {
    // Every fifth instance has many types, so that groups of rolls are split many times over and
    // the first roll with room lies deep in the order of the open ones; every third a knife limit.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const double roll = pick(10, 40);
        std::vector<double> widths;
        std::vector<int> demands;
        const int n = seed % 5 == 0 ? pick(20, 80) : pick(1, 5);
        for (int i = 0; i < n; ++i) {
            // Whole widths, and widths a hair above a whole fraction of the roll, where the
            // tolerance decides: 10^-10 to 1.5·10^-9 of the roll, on either side of it.
            widths.push_back(pick(0, 3) == 0 ? roll / pick(2, 5) + pick(1, 15) * 1e-10 * roll : pick(1, 12));
            demands.push_back(pick(0, 40));
        }
        problem_data p = make_instance(roll, 0, widths, demands);
        if (seed % 3 == 0) p.max_pieces = pick(1, 6);
        std::vector<roll_type> types{{p.roll_width, 1, pick(0, 2) ? -1 : pick(0, 8)}};
        for (int k = pick(0, 2); k > 0; --k)
            types.push_back({static_cast<double>(pick(12, 50)), 0.1 * pick(5, 30), pick(0, 2) ? -1 : pick(0, 6)});
        std::vector<long long> demand(p.demands.begin(), p.demands.end()), remaining;
        for (const roll_type& t : types) remaining.push_back(t.count);

        std::vector<std::pair<int, std::vector<int>>> opened;
        const bool reference = stock_piece_by_piece(p, types, demand, remaining, opened);
        bool complete = false;
        const std::vector<roll_group> groups = first_fit_rolls(p, types, demand, remaining, complete);
        ASSERT_EQ(complete, reference) << "seed " << seed;
        if (!complete) continue;
        std::vector<std::pair<int, std::vector<int>>> rolls;
        for (const roll_group& g : groups)
            for (long long r = 0; r < g.rolls; ++r) rolls.emplace_back(g.cut.roll_type, dense_of(g, p.item_count));
        EXPECT_EQ(rolls, opened) << "seed " << seed;
    }
}

TEST(FirstFit, ABillionPiecesOnLimitedStockAtOnce) {
    // Piece by piece this runs for minutes; by counts at once. 10^9 + 1 pieces of 3 on rolls of 10
    // (three each) and of 7 (two each), five of the sevens in stock and cheaper per width.
    const problem_data p = make_instance(10, 0, {3}, {1000000001});
    const std::vector<roll_type> types{{10, 1, -1}, {7, 0.6, 5}};
    bool complete = false;
    const std::vector<roll_group> groups = first_fit_rolls(p, types, {0, 1000000001}, {-1, 5}, complete);
    ASSERT_TRUE(complete);
    ASSERT_EQ(groups.size(), 3u);
    auto of = [](int type, int count) { return pattern{{{1, count}}, type}; };
    EXPECT_TRUE(groups[0].cut == of(1, 2));
    EXPECT_EQ(groups[0].rolls, 5);
    EXPECT_TRUE(groups[1].cut == of(0, 3));
    EXPECT_EQ(groups[1].rolls, 333333330);
    EXPECT_TRUE(groups[2].cut == of(0, 1));
    EXPECT_EQ(groups[2].rolls, 1);
}

}  // namespace
