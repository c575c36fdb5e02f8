// The random-fill packing, its improvement, the merge of identical rolls and the starting model.
#include "heuristics/random_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "support/support.h"

namespace {

using rolls = std::vector<std::vector<double>>;

roll_list make_list(const rolls& r) {
    roll_list list;
    for (const auto& pieces : r) append_roll(list, pieces.data(), static_cast<int>(pieces.size()));
    return list;
}

rolls pieces_of(const roll_list& list) {
    rolls r;
    for (int i = 0; i < list.roll_count; ++i)
        r.emplace_back(list.pieces[i].begin(), list.pieces[i].begin() + list.piece_counts[i]);
    return r;
}

TEST(Draws, SequenceStartsAt13AndRepeatsEvery43) {
    draw_state draws;
    EXPECT_EQ(next_draw(draws), 13);
    EXPECT_EQ(next_draw(draws), 26);
    EXPECT_EQ(next_draw(draws), 39);
    EXPECT_EQ(next_draw(draws), 9);
    draw_state late;
    late.draw_step = 30000000 - 1;  // 99 times this no longer fits 32 bits
    EXPECT_EQ(next_draw(late), static_cast<int>((13LL * (30000000 % 43)) % 43));
}

TEST(Draws, ReachEveryPositionUpTo43TypesOnly) {
    for (int d : {1, 2, 17, 43, 44, 45}) {
        std::set<int> reached;
        for (int x = 0; x < 43; ++x) reached.insert(draw_position(x, d));
        EXPECT_EQ(*reached.begin(), 1);
        EXPECT_EQ(*reached.rbegin(), d) << d;
        if (d <= 43) {
            EXPECT_EQ(static_cast<int>(reached.size()), d);
        }
        if (d == 44) {
            EXPECT_EQ(reached.count(23), 0u);
        }
        if (d == 45) {
            EXPECT_EQ(reached.count(16), 0u);
            EXPECT_EQ(reached.count(31), 0u);
        }
    }
}

TEST(RandomFillPacking, OneTypeUpgradesTheFullRoll) {
    problem_data p = make_instance(100, 0, {30}, {7});
    draw_state draws;
    EXPECT_EQ(pieces_of(random_fill_packing(p, draws)), (rolls{{30, 30, 30}, {30, 30, 30}, {30}}));
}

TEST(RandomFillPacking, FourTypesInOneRoll) {
    problem_data p = make_instance(100, 0, {10, 11, 12, 13}, {1, 1, 1, 1});
    draw_state draws;
    EXPECT_EQ(pieces_of(random_fill_packing(p, draws)), (rolls{{11, 12, 13, 10}}));
    EXPECT_EQ(draws.draw_step, 5);
}

TEST(RandomFillPacking, RollOfSeveralHundredPieces) {
    problem_data p = make_instance(10000, 0, {10, 3000}, {1500, 2});
    draw_state draws;
    const roll_list list = random_fill_packing(p, draws);
    std::size_t most = 0, pieces = 0;
    for (int r = 0; r < list.roll_count; ++r) {
        double fill = 0;
        for (double w : list.pieces[r]) fill += w;
        EXPECT_LE(fill, 10000);
        most = std::max(most, list.pieces[r].size());
        pieces += list.pieces[r].size();
    }
    EXPECT_GT(most, 500u);
    EXPECT_EQ(pieces, 1502u);
}

TEST(RandomFillPacking, DemandOnlyWhereNoDrawReaches) {
    // 44 types in play and only position 23, which no draw reaches, has demand: without the
    // fallback after 43 fruitless draws this packing would never end.
    problem_data p = make_instance(100, 0, {}, {});
    for (int i = 1; i <= 44; ++i) {
        p.widths.push_back(9 + i);
        p.demands.push_back(i == 23 ? 2 : 0);
    }
    p.item_count = 44;
    draw_state draws;
    EXPECT_EQ(pieces_of(random_fill_packing(p, draws)), (rolls{{32, 32}}));
    EXPECT_EQ(draws.draw_step, 86);  // two rounds of 43 fruitless draws; the fallback draws nothing
}

TEST(RandomFillPacking, ZeroDemandsStoreOneEmptyRoll) {
    problem_data p = make_instance(100, 0, {10, 20}, {0, 0});
    draw_state draws;
    EXPECT_EQ(pieces_of(random_fill_packing(p, draws)), (rolls{{}}));
}

// The improvement as its rules read, pair by pair with no pass skipped: the reference for the fast one.
int plain_improve(double W, roll_list& list, int& passes) {
    const int R = list.roll_count;
    std::vector<double> fill(R, 0.0);
    for (int r = 0; r < R; ++r)
        for (int q = 0; q < list.piece_counts[r]; ++q) fill[r] += list.pieces[r][q];
    const double factors[] = {0.90, 0.94, 0.96, 0.98};
    for (passes = 0; passes < 10;) {
        bool unchanged = true;
        const double thr = (passes < 4 ? factors[passes] : 0.99) * W;
        for (int j = 0; j <= R - 2; ++j) {
            if (fill[j] > thr) continue;
            for (int k = 1; k <= R - 1; ++k) {
                std::vector<double>& pj = list.pieces[j];
                std::vector<double>& pk = list.pieces[k];
                int& cj = list.piece_counts[j];
                int& ck = list.piece_counts[k];
                double B = W - std::min(fill[j], fill[k]);
                for (int l = 0; l < cj; ++l) {
                    for (int m = 0; m < ck && l < cj; ++m) {
                        double a = pj[l];
                        const double b = pk[m];
                        const double nj = b - a + fill[j], nk = a - b + fill[k];
                        if (nj <= W && nk <= W && W - std::min(nj, nk) > B) {
                            fill[j] = b - a + fill[j];
                            fill[k] = a - b + fill[k];
                            std::swap(pj[l], pk[m]);
                            B = W - std::min(fill[j], fill[k]);
                            unchanged = false;
                        }
                        a = pj[l];
                        if (fill[k] + a <= W && W - std::min(fill[j] - a, fill[k] + a) > B) {
                            fill[j] -= a;
                            fill[k] += a;
                            pk.push_back(a);
                            ++ck;
                            pj.erase(pj.begin() + l);
                            --cj;
                            B = W - std::min(fill[j], fill[k]);
                            unchanged = false;
                        }
                    }
                }
            }
        }
        ++passes;
        if (unchanged) break;
    }
    int used = 0;
    for (int r = 0; r < R; ++r) used += list.piece_counts[r] > 0;
    return used;
}

TEST(ImprovePacking, WorkedExamples) {
    struct worked {
        rolls before, after;
        int used, passes;
    };
    const worked cases[] = {
        {{{40}, {50}}, {{}, {50, 40}}, 1, 2},
        {{{15, 35, 10}, {5, 55}}, {{35}, {15, 55, 5, 10}}, 2, 2},
        {{{40}}, {{40}}, 1, 1},  // a single roll has no pair
        {{{}}, {{}}, 0, 1},
        // Roll 1 moves its piece to its own end in every pass: a change each time, so ten passes.
        {{{96}, {20}, {96}}, {{96}, {20}, {96}}, 3, 10},
    };
    const problem_data p = make_instance(100, 0, {5}, {1});
    for (const worked& c : cases) {
        roll_list list = make_list(c.before);
        int passes = 0;
        EXPECT_EQ(improve_packing(p, list, &passes), c.used);
        EXPECT_EQ(pieces_of(list), c.after);
        EXPECT_EQ(passes, c.passes);
    }
}

// The fast improvement skips partners that cannot change; it must end where the plain loop does.
TEST(ImprovePacking, AgreesWithThePlainLoopOnRandomPackings) {
    std::uint64_t seed = 12345;
    auto next = [&seed](int bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(bound));
    };
    // Every other round in tenths of a roll of 10, whose sums are inexact in binary: a roll's own
    // exchanges and moves then change its fill in the last place, and so its class.
    for (int round = 0; round < 240; ++round) {
        const bool tenths = round % 2 == 1;
        const int types = 1 + next(12);
        std::vector<double> widths;
        std::vector<int> demands;
        for (int t = 0; t < types; ++t) {
            widths.push_back(tenths ? 0.1 * (5 + next(60)) : 5 + next(60) + (next(3) == 0 ? 0.5 : 0.0));
            demands.push_back(next(25));
        }
        problem_data p = tenths ? make_instance(10 + 0.1 * next(50), 0, widths, demands)
                                : make_instance(100 + next(50), next(3), widths, demands);
        sort_items_by_width(p, width_ascending);
        draw_state draws;
        draws.draw_step = next(43);
        roll_list fast = random_fill_packing(p, draws);
        roll_list plain = copy_roll_list(fast);
        int fast_passes = 0, plain_passes = 0;
        EXPECT_EQ(improve_packing(p, fast, &fast_passes), plain_improve(p.roll_width, plain, plain_passes)) << round;
        EXPECT_EQ(fast_passes, plain_passes) << round;
        EXPECT_EQ(pieces_of(fast), pieces_of(plain)) << round;
    }
}

// Packings the fast improvement rules most partners out of, each against the plain loop: rolls all
// alike (nothing can change: the pair loop over them was quadratic), alike but for the rolls a piece
// fills exactly, slacks a hair from a piece, widths whose sums are inexact in binary, and rolls of
// one class where one of them had no partner.
TEST(ImprovePacking, AgreesWithThePlainLoopOnAlikeRolls) {
    struct alike_case {
        const char* name;
        double roll;
        std::vector<std::vector<double>> cycle;  // the rolls repeated in this order
        int rolls;
    };
    const alike_case cases[] = {
        {"one piece over half the roll", 100, {{51}}, 400},
        {"pieces that fill the other rolls exactly", 100, {{51}, {49}, {51}, {51}}, 400},
        {"full rolls and half-empty ones", 100, {{50, 50}, {30, 20}, {60, 40}}, 300},
        {"a slack a hair below a piece", 100, {{60, 39.999999}, {40}}, 300},
        {"tenths", 1, {{0.3, 0.3, 0.3}, {0.1}, {0.7}, {0.2, 0.2}}, 400},
        {"a wide roll", 1e12, {{3e11, 3e11, 3e11}, {1e11 + 1}, {5e11}}, 300},
        // Roll 0 turns alike to roll 1 by an exchange with roll 2; roll 1 then finds no partner
        // (roll 0 is nobody's partner), and roll 0 must still find roll 1 in the next pass.
        {"the first roll turned alike to a later one", 100, {{70}, {40}, {40, 10}}, 3},
    };
    for (const alike_case& c : cases) {
        rolls before;
        for (int r = 0; r < c.rolls; ++r) before.push_back(c.cycle[r % c.cycle.size()]);
        const problem_data p = make_instance(c.roll, 0, {c.roll}, {1});
        roll_list fast = make_list(before);
        roll_list plain = make_list(before);
        int fast_passes = 0, plain_passes = 0;
        EXPECT_EQ(improve_packing(p, fast, &fast_passes), plain_improve(c.roll, plain, plain_passes)) << c.name;
        EXPECT_EQ(fast_passes, plain_passes) << c.name;
        EXPECT_EQ(pieces_of(fast), pieces_of(plain)) << c.name;
    }
}

TEST(MergePatterns, MergesIdenticalRollsIntoTheFirst) {
    roll_list list = make_list({{30, 45}, {45, 30}, {30, 30, 30}, {}});
    const merged_patterns merged = merge_patterns(list);
    EXPECT_EQ(merged.distinct, 2);
    EXPECT_EQ(merged.multiplicities, (std::vector<int>{2, 0, 1, 0}));
    EXPECT_EQ(list.pieces[0], (std::vector<double>{30, 45}));
    EXPECT_TRUE(list.pieces[1].empty());
    EXPECT_EQ(list.piece_counts[1], 2);  // counts stay as they were
}

TEST(MergePatterns, NearlyEqualWidthsStayApart) {
    roll_list list = make_list({{30, 45.000000001}, {30, 45}});
    EXPECT_EQ(merge_patterns(list).distinct, 2);
    roll_list empty = make_list({{}, {}});
    const merged_patterns merged = merge_patterns(empty);
    EXPECT_EQ(merged.distinct, 0);
    EXPECT_EQ(merged.multiplicities, (std::vector<int>{0, 0}));
}

TEST(RandomFillPatterns, NoDemandGivesOneEmptyColumn) {
    // Found by fuzzing: without a column lp_solve refuses to solve the model at all.
    problem_data p = make_instance(58, 0, {1.5, 49}, {0, 0});
    draw_state draws;
    const random_fill_result fill = random_fill_patterns(p, draws);
    EXPECT_EQ(dense_patterns(fill.patterns.patterns, 2), (std::vector<std::vector<int>>{{0, 0}}));
    EXPECT_EQ(fill.best_rolls, 0);
}

TEST(RandomFillPatterns, EqualWidthsGetACoveringColumn) {
    problem_data p = make_instance(100, 0, {30, 30, 20}, {2, 3, 1});
    sort_items_by_width(p, width_ascending);
    draw_state draws;
    const random_fill_result fill = random_fill_patterns(p, draws);
    // Every 30 is counted in the first 30's row; the second gets its one-cut pattern at the end.
    const std::vector<std::vector<int>> dense = dense_patterns(fill.patterns.patterns, 3);
    for (std::size_t c = 0; c + 1 < dense.size(); ++c) EXPECT_EQ(dense[c][2], 0);
    EXPECT_EQ(dense.back(), (std::vector<int>{0, 0, 3}));
}

}  // namespace
