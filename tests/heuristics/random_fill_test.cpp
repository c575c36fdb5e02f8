// The random-fill packing, its improvement, the merge of identical rolls and the starting model.
#include "heuristics/random_fill.h"

#include <gtest/gtest.h>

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

TEST(ImprovePacking, MovesAndExchanges) {
    problem_data p = make_instance(100, 0, {5}, {1});
    roll_list two = make_list({{40}, {50}});
    int passes = 0;
    EXPECT_EQ(improve_packing(p, two, &passes), 1);
    EXPECT_EQ(pieces_of(two), (rolls{{}, {50, 40}}));
    EXPECT_EQ(passes, 2);

    roll_list mixed = make_list({{15, 35, 10}, {5, 55}});
    EXPECT_EQ(improve_packing(p, mixed, &passes), 2);
    EXPECT_EQ(pieces_of(mixed), (rolls{{35}, {15, 55, 5, 10}}));
    EXPECT_EQ(passes, 2);
}

TEST(ImprovePacking, SingleRollHasNoPair) {
    problem_data p = make_instance(100, 0, {5}, {1});
    roll_list one = make_list({{40}});
    EXPECT_EQ(improve_packing(p, one), 1);
    roll_list empty = make_list({{}});
    EXPECT_EQ(improve_packing(p, empty), 0);
}

TEST(ImprovePacking, RunsAtMostTenPasses) {
    // Roll 1 moves its piece to its own end in every pass: a change each time.
    problem_data p = make_instance(100, 0, {5}, {1});
    roll_list list = make_list({{96}, {20}, {96}});
    int passes = 0;
    EXPECT_EQ(improve_packing(p, list, &passes), 3);
    EXPECT_EQ(passes, 10);
    EXPECT_EQ(pieces_of(list), (rolls{{96}, {20}, {96}}));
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

TEST(CopyRollList, IsDeep) {
    roll_list list = make_list({{30, 45}, {10}});
    roll_list copy = copy_roll_list(list);
    merge_patterns(copy);
    copy.pieces[0][0] = 99;
    EXPECT_EQ(pieces_of(list), (rolls{{30, 45}, {10}}));
}

TEST(RandomFillModel, PrintsTriesAndTheBestTrysPatterns) {
    problem_data p = make_instance(100, 0, {30}, {7});
    draw_state draws;
    captured_output out;
    lp_handle lp = random_fill_model(out.file(), p, draws);
    EXPECT_EQ(out.text(),
              "Randfill starting model\nRols: 3\nImproved: 3 2\nRols: 3\nRols: 3\nRols: 3\nRols: 3\n"
              "pat_1: 30:3\npat_2: 30:1\n\n");
    EXPECT_EQ(get_break_at_value(lp.get()), 3 + 1e-6);
    EXPECT_GE(get_upbo(lp.get(), 1), 1e30);
    EXPECT_EQ(get_rh(lp.get(), 1), 7);
}

TEST(RandomFillPatterns, NoDemandGivesOneEmptyColumn) {
    // Found by fuzzing: without a column lp_solve refuses to solve the model at all.
    problem_data p = make_instance(58, 0, {1.5, 49}, {0, 0});
    draw_state draws;
    const random_fill_result fill = random_fill_patterns(p, draws);
    EXPECT_EQ(fill.patterns.columns, (std::vector<std::vector<double>>{{1, 0, 0}}));
    EXPECT_EQ(fill.best_rolls, 0);
}

TEST(RandomFillPatterns, EqualWidthsGetACoveringColumn) {
    problem_data p = make_instance(100, 0, {30, 30, 20}, {2, 3, 1});
    sort_items_by_width(p, width_ascending);
    draw_state draws;
    const random_fill_result fill = random_fill_patterns(p, draws);
    // Every 30 is counted in the first 30's row; the second gets its one-cut pattern at the end.
    for (std::size_t c = 0; c + 1 < fill.patterns.columns.size(); ++c) EXPECT_EQ(fill.patterns.columns[c][3], 0);
    EXPECT_EQ(fill.patterns.columns.back(), (std::vector<double>{1, 0, 0, 3}));
}

}  // namespace
