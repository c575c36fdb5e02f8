// Option "/b", end to end: plans at the optimum where the plain integer phase stops above it, the
// verdict, the combinations with the other options, and the time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <regex>
#include <set>

#include "search/residual.h"
#include "master/master.h"
#include "support/exhaustive.h"
#include "support/plan_checker.h"
#include "support/support.h"

namespace {

double rolls_of(const std::string& out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(R"((?:^|\n)(?:optimal )?solution: (\S+) rolls)"))) return -1;
    return std::stod(m[1]);
}

const char* const proven = "This should be the most optimal solution\n";
const char* const unproven = "This may not be the most optimal solution\n";

// Every pattern of every roll type, each unbounded: a master in which no search prices a column.
pattern_set every_pattern(const problem_data& problem, const std::vector<roll_type>& types) {
    pattern_set start;
    for (std::size_t k = 0; k < types.size(); ++k)
        for (const std::vector<int>& counts : all_patterns(problem, types[k].width, problem.demands)) {
            pattern p = pattern_of_counts(counts);
            p.roll_type = static_cast<int>(k);
            start.patterns.push_back(p);
            start.upper_bounds.push_back(-1);
        }
    return start;
}

// The dives alone, from the last basis, with work to spare: no branch and bound after them, no
// announcement, no cost unit.
best_plan_settings dives_alone() {
    best_plan_settings settings;
    settings.branch_and_bound = false;
    settings.announce = false;
    settings.unit = 0;
    settings.dive_work = 1000000000;
    settings.warm_start = true;
    return settings;
}

// The best-plan search from a master over the starting patterns, its report discarded.
void search_from(const problem_data& problem, const std::vector<roll_type>& types, const pattern_set& start,
                 bool fast_pricing, const best_plan_settings& settings, plan& result) {
    outcome unbuilt;
    lp_handle master = build_master_model(problem, start, types, &unbuilt);
    ASSERT_TRUE(master) << unbuilt.error;
    result.patterns = start.patterns;
    captured_output out;
    const outcome searched = search_best_plan(out.file(), problem, types, {}, master.get(), fast_pricing, settings, result);
    ASSERT_FALSE(failed(searched)) << searched.error;
}

// Five item types on a roll of 100, widths from lo to hi and demands from 1 to most.
problem_data five_random_types(std::mt19937& rng, int lo, int hi, int most) {
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::vector<double> widths;
    std::vector<int> demands;
    for (int i = 0; i < 5; ++i) {
        widths.push_back(pick(lo, hi));
        demands.push_back(pick(1, most));
    }
    return make_instance(100, 0, widths, demands);
}

// A "/b" run of the file ends at the optimum, proven, with a plan the checker accepts.
void expect_proven_optimum(const std::string& path, double optimum, const std::string& label) {
    const binary_run best = run_binary({path, "/b"});
    EXPECT_EQ(best.status, 0) << label;
    EXPECT_EQ(rolls_of(best.out), optimum) << label;
    EXPECT_NE(best.out.find(proven), std::string::npos) << label;
    EXPECT_EQ(check_plan(path, best.out), "") << label;
}

TEST(BestPlan, ReachesTheOptimumWhereThePlainPhaseStopsAbove) {
    struct optimum_case {
        const char* file;
        double optimum;  // the relaxation's value rounded up, so a plan of it is optimal
    };
    const optimum_case cases[] = {
        {"mixed.txt", 5}, {"worked.txt", 2}, {"equal_widths.txt", 4}, {"kerf_zero_demand.txt", 11},
        {"many_small.txt", 1}, {"fractional_widths.txt", 17},
    };
    for (const optimum_case& c : cases) {
        const binary_run plain = run_binary({fixture(c.file)});
        ASSERT_GT(rolls_of(plain.out), c.optimum) << c.file;
        expect_proven_optimum(fixture(c.file), c.optimum, c.file);
    }
}

// The same instances with every width, the roll and the kerf 10^5 times larger: no pricing
// table fits such rolls, so the branch-and-bound knapsack prices every pass, and the plan must use as
// many rolls as the original's optimum.
TEST(BestPlan, SameOptimumOnRollsAHundredThousandTimesWider) {
    struct optimum_case {
        const char* file;
        double optimum;
    };
    const optimum_case cases[] = {
        {"mixed.txt", 5}, {"worked.txt", 2}, {"equal_widths.txt", 4}, {"kerf_zero_demand.txt", 11},
        {"many_small.txt", 1}, {"fractional_widths.txt", 17},
    };
    for (const optimum_case& c : cases) {
        std::ifstream in(fixture(c.file));
        std::string line, scaled;
        // Lines 1 and 2 are the roll and the kerf, then each width is followed by its demand.
        for (int number = 1; std::getline(in, line); ++number) {
            const bool width_line = number <= 2 || number % 2 == 1;
            scaled += (width_line ? std::to_string(std::stod(line) * 100000) : line) + "\n";
        }
        const std::string path = write_temp_file(scaled);
        expect_proven_optimum(path, c.optimum, c.file);
    }
}

TEST(BestPlan, KeepsTheReportsShape) {
    const std::string plain = mask_timings(run_binary({fixture("mixed.txt")}).out);
    const std::string best = mask_timings(run_binary({fixture("mixed.txt"), "/b"}).out);
    // The starting model prints as without "/b", then the first-fit plan's columns, then the
    // passes; pricing may stop earlier, once z / v proves the bound. The search's patterns come
    // after the relaxed solution and before "Solving for integer...", and the summary keeps its form.
    const std::string first_pass = "suboptimal solution: 5.02381, time: #\nknapsack solving time: #\n";
    const std::size_t cut = plain.find(first_pass);
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(best.substr(0, cut), plain.substr(0, cut));
    EXPECT_TRUE(std::regex_search(best.substr(cut), std::regex(R"(^(pat_\d+:( \S+:\d+)+\n)+(sub)?optimal solution: )")))
        << best;
    const std::regex shape(
        R"(\n\n(optimal )?relaxed solution = \S+\. marginal cost = \S+\n(pat_\d+:( \S+:\d+)+\n)*)"
        R"(Solving for integer\.\.\.\n(.*\n)*time: #\noptimal solution: 5 rolls, \d+ patterns, \d+ used, \d+ passes\n)"
        R"(This should be the most optimal solution\nProof: the relaxation's bound, rounded up\n)"
        R"(Rolls per used pattern:\n(pat_\d+: \d+\n)+\n$)");
    EXPECT_TRUE(std::regex_search(best, shape)) << best;
}

// A dive step's residual solve may start from the last step's basis (a best-plan run's dives do,
// and a plain run's with several roll widths): the relaxation is then the one solved from the
// slacks, step after step as one roll after another is fixed, on one width and on several,
// unlimited and limited, its rolls covering the open demand, whether every basic
// column is still in the residual model or some cut more than is open (slacks stand in for them).
// An undone step's solve, its pattern excluded, starts from the basis the step was taken from,
// which held that pattern: it too is the solve from the slacks. Those two starts, slacks standing in
// for what the model lacks, take less simplex work than the slacks' own. Where the roll fixed is one the
// relaxation cut whole and every pattern it still cuts fits what is open, the solution less that
// roll, which such a dive keeps in place of the solve, is worth what the solve finds.
TEST(BestPlan, ResidualFromTheLastBasisIsTheResidualFromTheSlacks) {
    struct warm_case {
        const char* name;
        std::vector<double> widths;
        std::vector<int> demands;
        std::vector<roll_type> types;
    };
    const warm_case cases[] = {
        {"one width", {45, 36, 27, 18}, {7, 5, 9, 4}, {{100, 1, -1}}},
        {"two unlimited widths", {45, 36, 27, 18}, {7, 5, 9, 4}, {{100, 1, -1}, {80, 0.85, -1}}},
        {"a limited width", {45, 36, 27, 18}, {7, 5, 9, 4}, {{100, 1, -1}, {80, 0.7, 3}}},
        {"three widths, two limited", {52, 41, 33, 24, 17}, {6, 8, 5, 9, 7}, {{100, 1, -1}, {120, 1.1, 4}, {70, 0.65, 5}}},
    };
    for (const warm_case& c : cases) {
        const problem_data problem = make_instance(100, 0, c.widths, c.demands);
        const pattern_set start = every_pattern(problem, c.types);
        outcome unbuilt;
        lp_handle master = build_master_model(problem, start, c.types, &unbuilt);
        ASSERT_TRUE(master) << unbuilt.error;
        std::vector<pattern> patterns = start.patterns;
        captured_output out;
        const std::vector<double> no_labels;
        search_state s = make_search_state(out.file(), problem, c.types, no_labels, master.get(), patterns);
        update_residual(s);
        best_plan_settings settings;
        settings.price = false;
        settings.dive_work = 1000000000;
        bounded_pricing pricing = make_bounded_pricing(problem, c.types, false);
        residual_basis basis;
        std::vector<double> warm_x, cold_x;
        double warm = 0, cold = 0;
        int steps = 0, kept = 0, partial = 0, undone = 0;
        // The simplex work of the solves from a basis the model lacks a column of, and from the slacks.
        long long warm_work = 0, cold_work = 0;
        auto fits_open = [&](int j) {
            bool fits = s.remaining[s.patterns[j].roll_type] != 0;
            for (const piece_count& p : s.patterns[j].pieces) fits = fits && p.count <= s.residual[p.type];
            return fits;
        };
        double kept_value = -1;  // where the last step fixed a roll the relaxation cut whole: its value less that roll
        auto open = [&] { return std::any_of(s.residual.begin() + 1, s.residual.end(), [](long long r) { return r > 0; }); };
        for (; open(); ++steps) {
            // A basic column of the last solve that cuts more than is now open.
            const bool lacking =
                std::any_of(basis.begin(), basis.end(), [&](int v) { return v < 0 && !fits_open(-1 - v); });
            const long long before = s.work;
            const int warm_status = solve_residual(s, settings, pricing, {}, warm_x, warm, nullptr, &basis);
            const long long between = s.work;
            const int cold_status = solve_residual(s, settings, pricing, {}, cold_x, cold);
            if (lacking) {
                ++partial;
                warm_work += between - before;
                cold_work += s.work - between;
            }
            ASSERT_EQ(warm_status, OPTIMAL) << c.name << " step " << steps;
            ASSERT_EQ(cold_status, OPTIMAL) << c.name << " step " << steps;
            EXPECT_NEAR(warm, cold, 1e-9 * std::max(1.0, cold)) << c.name << " step " << steps;
            // What a dive keeps in place of this solve is as good as it.
            if (kept_value >= 0) {
                ++kept;
                EXPECT_NEAR(kept_value, cold, 1e-9 * std::max(1.0, cold)) << c.name << " step " << steps;
            }
            for (int i = 1; i <= problem.item_count; ++i) {
                double cut = 0;
                for (std::size_t j = 0; j < warm_x.size(); ++j) {
                    EXPECT_GE(warm_x[j], -1e-9) << c.name;
                    for (const piece_count& p : s.patterns[j].pieces)
                        if (p.type == i) cut += warm_x[j] * p.count;
                }
                EXPECT_GE(cut, s.residual[i] - 1e-6) << c.name << " step " << steps << " type " << i;
            }
            // One roll of the most used pattern that fits what is open, as the one-roll dive fixes.
            int most = -1;
            for (std::size_t j = 0; j < warm_x.size(); ++j) {
                bool fits = s.remaining[s.patterns[j].roll_type] != 0;
                for (const piece_count& p : s.patterns[j].pieces) fits = fits && p.count <= s.residual[p.type];
                if (fits && warm_x[j] > 1e-6 && (most < 0 || warm_x[j] > warm_x[most])) most = static_cast<int>(j);
            }
            if (most < 0) break;
            // The step undone: its pattern excluded, from the basis of the solve that chose it.
            if (!basis.empty()) {
                residual_basis from = basis;
                std::vector<double> undone_x;
                double undone_warm = 0, undone_cold = 0;
                const long long before_undone = s.work;
                const int warm_undone = solve_residual(s, settings, pricing, {most}, undone_x, undone_warm, nullptr, &from);
                const long long between_undone = s.work;
                const int cold_undone = solve_residual(s, settings, pricing, {most}, undone_x, undone_cold);
                warm_work += between_undone - before_undone;
                cold_work += s.work - between_undone;
                ASSERT_EQ(warm_undone, cold_undone) << c.name << " step " << steps;
                if (cold_undone == OPTIMAL) {
                    ++undone;
                    EXPECT_NEAR(undone_warm, undone_cold, 1e-9 * std::max(1.0, undone_cold)) << c.name << " step " << steps;
                }
            }
            ++s.fixed[most];
            update_residual(s);
            kept_value = -1;
            if (warm_x[most] >= 1 - 1e-6) {
                bool fits = true;
                for (std::size_t j = 0; j < warm_x.size(); ++j) {
                    if (!(warm_x[j] - (static_cast<int>(j) == most ? 1 : 0) > 1e-6)) continue;
                    fits = fits && s.remaining[s.patterns[j].roll_type] != 0;
                    for (const piece_count& p : s.patterns[j].pieces) fits = fits && p.count <= s.residual[p.type];
                }
                if (fits) kept_value = warm - c.types[s.patterns[most].roll_type].cost;
            }
        }
        EXPECT_GE(steps, 5) << c.name;
        EXPECT_GE(kept, 1) << c.name;
        EXPECT_GE(partial, 1) << c.name;
        EXPECT_GE(undone, 1) << c.name;
        EXPECT_LT(warm_work, cold_work) << c.name;
    }
}

// A node of the search tree starts from its parent's last basis, in which some basic columns are
// excluded or bounded below their rolls (a right child), or no longer fit what a left child leaves
// open; they join the node's model bounded to no rolls. Walking random chains of left and right
// children on tiny instances (every pattern in the master, so that both solves see the same
// columns), with one roll width and with two (one of them limited), every node's relaxation from the
// parent's basis is the one from the slacks, and its rolls keep the node's bounds.
TEST(BestPlan, TreeNodeFromItsParentsBasisIsTheNodeFromTheSlacks) {
    int nodes = 0, excluded = 0, bounded = 0, lefts = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        const problem_data problem = five_random_types(rng, 12, 55, 12);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // One width; a second one of whole cost with a stock row; a second one unlimited.
        const std::vector<roll_type> kinds[] = {{{100, 1, -1}}, {{100, 1, -1}, {80, 1, 3}}, {{100, 1, -1}, {120, 2, -1}}};
        const std::vector<roll_type>& types = kinds[seed % 3];
        const pattern_set start = every_pattern(problem, types);
        outcome unbuilt;
        lp_handle master = build_master_model(problem, start, types, &unbuilt);
        ASSERT_TRUE(master) << unbuilt.error;
        std::vector<pattern> patterns = start.patterns;
        captured_output out;
        const std::vector<double> no_labels;
        search_state s = make_search_state(out.file(), problem, types, no_labels, master.get(), patterns);
        update_residual(s);
        best_plan_settings settings;
        settings.price = false;
        bounded_pricing pricing = make_bounded_pricing(problem, types, false);
        residual_basis basis;
        std::vector<long long> upper(patterns.size(), -1);
        std::vector<double> warm_x, cold_x;
        for (int depth = 0; depth < 40 && residual_left(s); ++depth, ++nodes) {
            const std::string where = "seed " + std::to_string(seed) + " node " + std::to_string(depth);
            node_solve warm_node, cold_node;
            warm_node.upper = cold_node.upper = &upper;
            double warm = 0, cold = 0;
            const int warm_status = solve_residual(s, settings, pricing, {}, warm_x, warm, &warm_node, &basis);
            const int cold_status = solve_residual(s, settings, pricing, {}, cold_x, cold, &cold_node);
            ASSERT_EQ(warm_status, cold_status) << where;
            if (warm_status != OPTIMAL) break;
            EXPECT_NEAR(warm, cold, 1e-9 * std::max(1.0, cold)) << where;
            ASSERT_EQ(warm_x.size(), patterns.size()) << where;
            for (std::size_t j = 0; j < warm_x.size(); ++j) {
                EXPECT_GE(warm_x[j], -1e-9) << where;
                if (upper[j] >= 0) {
                    EXPECT_LE(s.fixed[j] + warm_x[j], upper[j] + 1e-9) << where << " column " << j;
                }
            }
            int column = -1;
            for (std::size_t j = 0; j < warm_x.size(); ++j)
                if (warm_x[j] > 1e-6 && (column < 0 || warm_x[j] > warm_x[column])) column = static_cast<int>(j);
            if (column < 0) break;
            const long long rolls = static_cast<long long>(std::ceil(warm_x[column] - 1e-9));
            if (rolls_allowed(s, column, rolls) == rolls && pick(0, 1) == 0) {
                s.fixed[column] += rolls;
                ++lefts;
            } else {
                upper[column] = s.fixed[column] + rolls - 1;
                ++(upper[column] == s.fixed[column] ? excluded : bounded);
            }
            update_residual(s);
        }
    }
    // Every kind of child came up often enough to matter.
    EXPECT_GE(nodes, 200);
    EXPECT_GE(lefts, 30);
    EXPECT_GE(excluded, 30);
    EXPECT_GE(bounded, 10);
}

// With several roll widths a dive ends once its fixed rolls and its residual's Lagrangian bound
// cost as much as the plan in hand. Every pattern in the master from the start (so that no dive
// prices one and both searches see the same columns) and work to spare, the dives end with the plan
// they end with when no dive is abandoned: the bound never abandons a dive that would beat it (35
// dives of these 40 instances are abandoned; a bound two units too high changes five plans).
TEST(BestPlan, AbandonedDivesLoseNoPlan) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        const problem_data problem = five_random_types(rng, 15, 60, 9);
        const std::vector<roll_type> types{{100, 1, -1}, {120, 1.13, -1}, {70, 0.71, seed % 2 ? 3 : -1}};
        const pattern_set start = every_pattern(problem, types);
        double cost[2] = {0, 0};
        for (int abandon = 0; abandon < 2; ++abandon) {
            best_plan_settings settings = dives_alone();
            settings.abandon_dives = abandon == 1;
            plan result;
            ASSERT_NO_FATAL_FAILURE(search_from(problem, types, start, false, settings, result));
            ASSERT_EQ(result.patterns.size(), start.patterns.size()) << "seed " << seed << ": a dive priced a pattern";
            cost[abandon] = result.total_cost;
        }
        EXPECT_NEAR(cost[1], cost[0], 1e-9) << "seed " << seed;
    }
}

// Repacking the dives' plan a few rolls at a time, on generated instances with costs by width
// (limited stock in half of them): every plan stays sound, none is dearer than the dives' own, none
// cheaper than the exhaustive solver's, and many are cheaper than the dives'.
TEST(BestPlan, RepackedPlansAreCheaperAndSound) {
    int cheaper = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        const problem_data problem = five_random_types(rng, 15, 60, 4);
        const std::vector<roll_type> types{{100, 1, -1}, {123, 1.23, seed % 2 ? 2 : -1}, {71, 0.71, seed % 2 ? 3 : -1}};
        const double minimum = cheapest_plan(problem, types);
        pattern_set start = one_cut_patterns(problem);
        double cost[2] = {0, 0};
        for (int repack = 0; repack < 2; ++repack) {
            best_plan_settings settings = dives_alone();
            settings.abandon_dives = true;
            settings.repack = repack == 1;
            plan result;
            ASSERT_NO_FATAL_FAILURE(search_from(problem, types, start, true, settings, result));
            EXPECT_EQ(plan_fault(problem, types, result), "") << "seed " << seed;
            EXPECT_GE(result.total_cost, minimum - 1e-9) << "seed " << seed;
            cost[repack] = result.total_cost;
        }
        EXPECT_LE(cost[1], cost[0] + 1e-9) << "seed " << seed;
        cheaper += cost[1] < cost[0] - 1e-9;
    }
    // 17 of the 40 are.
    EXPECT_GE(cheaper, 10);
}

// A dive that undoes a step excludes its pattern from the residual problem. Where that pattern was
// the only one holding a type, the residual problem gets a single-type column for it: without one
// it was infeasible, and the dive ended there with nothing fixed, its plan all first fit. Where the
// excluded pattern is that single-type column itself, adding it again under a new number would undo
// the exclusion (a dive then added one copy per undone step): the problem is infeasible instead.
TEST(BestPlan, ResidualProblemWithoutItsExcludedPatterns) {
    struct exclusion_case {
        const char* name;
        std::vector<double> widths;
        std::vector<int> only_pattern;  // the master's one column, excluded
        bool solvable;
        double value;  // rolls of the residual relaxation, where solvable
    };
    const exclusion_case cases[] = {
        {"both types in the excluded pattern", {45, 36}, {1, 1}, true, 2},  // one roll of each type alone
        {"the first type's single pattern excluded", {45, 36}, {1, 0}, false, 0},
        {"the one type's single pattern excluded", {45}, {1}, false, 0},
    };
    for (const exclusion_case& c : cases) {
        const problem_data problem = make_instance(100, 0, c.widths, std::vector<int>(c.widths.size(), 1));
        pattern_set start;
        start.patterns.push_back(pattern_of_counts(c.only_pattern));
        start.upper_bounds.push_back(-1);
        lp_handle master = build_master_model(problem, start);
        ASSERT_TRUE(master);
        std::vector<pattern> patterns = start.patterns;
        captured_output out;
        const std::vector<roll_type> types = file_roll_only(problem);
        const std::vector<double> no_labels;
        search_state s = make_search_state(out.file(), problem, types, no_labels, master.get(), patterns);
        update_residual(s);
        best_plan_settings settings;
        settings.price = false;
        settings.dive_work = 1000000;
        bounded_pricing pricing = make_bounded_pricing(problem, types, false);
        std::vector<double> x;
        double value = 0;
        const int status = solve_residual(s, settings, pricing, {0}, x, value);
        const char* const label = c.name;
        if (!c.solvable) {
            EXPECT_EQ(status, INFEASIBLE) << label;
            for (std::size_t j = 1; j < s.patterns.size(); ++j) EXPECT_FALSE(s.patterns[j] == start.patterns[0]) << label;
            continue;
        }
        ASSERT_TRUE(solve_succeeded(status)) << label << ": " << solve_status_name(status);
        EXPECT_DOUBLE_EQ(value, c.value) << label;
        ASSERT_EQ(x.size(), s.patterns.size()) << label;
        EXPECT_DOUBLE_EQ(x[0], 0) << label;
    }
}

// Two types of which a roll holds one piece each, demands near 10^9 (and two tiny types without
// demand), and "/1": every dive step there exceeds the bound and is undone. That excluded each
// single-type pattern and added it again under a new number at every undone step: 300 copies, and
// half a minute of run time.
TEST(BestPlan, UndoneStepsAddNoPatternTwice) {
    const std::string path = fixture("huge_demands_two_wide_types.txt");
    const binary_run run = run_binary({path, "/1", "/b"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(check_plan(path, run.out), "");
    std::set<std::string> seen;
    const std::regex line(R"((?:^|\n)pat_\d+:((?: \S+:\d+)+)(?=\n))");
    int patterns = 0;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line); it != std::sregex_iterator(); ++it) {
        ++patterns;
        EXPECT_TRUE(seen.insert((*it)[1]).second) << "printed twice:" << (*it)[1];
    }
    EXPECT_GE(patterns, 2);
}

// Near-perfect packings of the shared set, whose bound leaves a few units of waste over all their
// rolls: each is reached at its bound only by dives that undo steps (BPP742) and fix one roll at a
// time (BPP645).
TEST(BestPlan, ReachesTheBoundOnNearPerfectPackings) {
    struct packing_case {
        const char* name;
        double optimum;
    };
    for (const packing_case& c : {packing_case{"Hard28_BPP742", 64}, packing_case{"Hard28_BPP645", 58}}) {
        const std::string path = std::string(KELDRUN_SHARED_INSTANCES) + "/" + c.name + ".txt";
        if (!std::ifstream(path)) GTEST_SKIP() << "the shared instance set is not beside the project";
        expect_proven_optimum(path, c.optimum, c.name);
    }
}

// Instances whose optimum (known from the literature) lies one roll above the relaxation rounded
// up, where no cut the search separates lifts the bound: Belov53NIRUP_12000108_0035 (45, relaxation
// 43.9976), Hard28_BPP175 (84, relaxation exactly 83, where the tree over the gap's 379 patterns
// does not close in 33,625 nodes, and the search for an exact cut over them, which follows it,
// closes) and Hard28_BPP359 (76, relaxation 74.9999, whose cuts end a hair below 75 with the
// patterns its dives leave, and whose search for an exact cut closes past 3,000 nodes).
TEST(BestPlan, OptimumAboveTheBoundIsProvenByTheTreeOverTheGap) {
    const struct {
        const char* name;
        int optimum;
    } cases[] = {{"Belov53NIRUP_12000108_0035", 45}, {"Hard28_BPP175", 84}, {"Hard28_BPP359", 76}};
    for (const auto& c : cases) {
        const std::string path = std::string(KELDRUN_SHARED_INSTANCES) + "/" + c.name + ".txt";
        if (!std::ifstream(path)) GTEST_SKIP() << "the shared instance set is not beside the project";
        const binary_run best = run_binary({path, "/b"});
        EXPECT_EQ(best.status, 0) << c.name;
        EXPECT_EQ(rolls_of(best.out), c.optimum) << c.name;
        EXPECT_NE(best.out.find("This should be the most optimal solution\nProof: the search tree over the "),
                  std::string::npos)
            << c.name;
        EXPECT_EQ(check_plan(path, best.out), "") << c.name;
    }
}

// First fit, which seeds the search, tests a fit as the plan check does: three pieces of 0.1 fill a
// roll of 0.3, though their sum in doubles is above it. With the bare comparison it seeded rolls of
// two pieces and one, and pricing found the full roll only afterwards.
TEST(BestPlan, FirstFitFitsAsThePlanCheckDoes) {
    const std::string path = write_temp_file("0.3\n0\n0.1\n3\n");
    const binary_run run = run_binary({path, "/b"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(mask_timings(run.out).substr(0, run.out.find("suboptimal")),
              "1 cut starting model\npat_1: 0.1:2\n\npat_2: 0.1:3\n");
    EXPECT_EQ(rolls_of(run.out), 1);
    EXPECT_NE(run.out.find(proven), std::string::npos);
}

TEST(BestPlan, CombinesWithEveryOption) {
    const std::vector<std::vector<std::string>> option_sets = {
        {"/b", "/o"}, {"/c", "/b"}, {"/b", "/f"}, {"/p", "/b"}, {"/b", "/b"}, {"/b", "/1"}, {"/p", "/1", "/b"},
        {"/b", "/t:30"},
    };
    for (const char* file : {"mixed.txt", "steel_coil.txt", "equal_widths.txt", "all_zero_demands.txt"}) {
        const std::string path = std::string(file) == "steel_coil.txt" ? std::string(KELDRUN_EXAMPLES) + "/" + file
                                                                      : fixture(file);
        for (const auto& options : option_sets) {
            std::vector<std::string> args{path};
            args.insert(args.end(), options.begin(), options.end());
            const binary_run run = run_binary(args);
            const std::string label = std::string(file) + " " + options[0] + " " + options[1];
            EXPECT_EQ(run.status, 0) << label << "\n" << run.err;
            EXPECT_EQ(check_plan(path, run.out), "") << label;
        }
    }
}

TEST(BestPlan, AfterStopAfterOneOnlyTheStartingPatternsAreSolved) {
    // "/1 /b": no pricing at all; the search rounds the starting model's relaxation and may add only
    // first-fit patterns for what its patterns no longer cover. The verdict stays unproven.
    const binary_run run = run_binary({fixture("mixed.txt"), "/1", "/b"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("knapsack"), std::string::npos);
    EXPECT_NE(run.out.find("\nrelaxed solution = 5.02381.\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nsolution: "), std::string::npos);
    EXPECT_NE(run.out.find(unproven), std::string::npos);
    EXPECT_EQ(check_plan(fixture("mixed.txt"), run.out), "");
}

TEST(BestPlan, MalformedTimeLimitIsBadInput) {
    for (const char* limit : {"/t:", "/t:abc", "/t:0", "/t:-5", "/t:10s", "/t:nan", "/t:inf"}) {
        const binary_run run = run_binary({fixture("mixed.txt"), "/b", limit});
        EXPECT_EQ(run.status, 2) << limit;
        EXPECT_EQ(run.out, "") << limit;
        EXPECT_EQ(run.err, std::string("keldrun: ") + limit + ": the time limit must be a number of seconds above 0\n");
    }
    const binary_run fine = run_binary({fixture("mixed.txt"), "/b", "/t:0.5"});
    EXPECT_EQ(fine.status, 0);
}

TEST(BestPlan, WithoutItEveryRunIsUnchanged) {
    // "/t:" alone changes nothing.
    const binary_run plain = run_binary({fixture("mixed.txt")});
    const binary_run limited = run_binary({fixture("mixed.txt"), "/t:5"});
    EXPECT_EQ(mask_timings(limited.out), mask_timings(plain.out));
}

// The time limit bounds the whole run, its random-fill start included, on instances whose runs took
// minutes or seconds: many types, huge demands, a packing of as many pieces as /p takes each of its
// own width (its improvement's slowest, some seconds), and 500 wide types cut from a roll too wide
// for the knapsack table, whose first lp_solve knapsack took 20 seconds before it looked at the
// clock. Measured on the test's own clock, with a margin for a busy machine.
TEST(BestPlan, TimeLimitBoundsTheWholeRun) {
    std::string many = "100000\n0\n";
    for (int i = 0; i < 1000; ++i) many += std::to_string(100 + 29 * i) + "\n" + std::to_string(1 + i % 5) + "\n";
    std::string huge = "10000\n0\n";
    for (int i = 0; i < 10; ++i) huge += std::to_string(500 + 251 * i) + "\n1000000000\n";
    unsigned long long x = 12345;  // widths and demands drawn the same way on every machine
    auto draw = [&x](unsigned long long range) {
        x = (x * 1103515245 + 12345) % 2147483648;
        return x % range;
    };
    std::string wide = "1500000\n0\n";
    for (int i = 0; i < 500; ++i) {
        const unsigned long long width = 200000 + draw(800001);
        wide += std::to_string(width) + "\n" + std::to_string(1 + draw(20)) + "\n";
    }
    std::string pieces = "1000\n0\n";  // widths of 300 to 500 to a thousandth
    for (int i = 0; i < 10000; ++i) {
        const unsigned long long thousandths = 300000 + draw(200001);
        pieces += std::to_string(thousandths / 1000) + "." + std::to_string(1000 + thousandths % 1000).substr(1) + "\n1\n";
    }
    struct limited_case {
        std::string text;
        std::vector<std::string> options;
    };
    const limited_case cases[] = {
        {many, {"/b", "/t:1"}}, {many, {"/b", "/t:0.001"}}, {huge, {"/b", "/t:1"}}, {huge, {"/1", "/b", "/t:1"}},
        {pieces, {"/p", "/b", "/t:1"}}, {wide, {"/r:6000000", "/b", "/t:1"}}, {wide, {"/r:6000000", "/b", "/t:0.01"}},
    };
    for (const limited_case& c : cases) {
        const std::string path = write_temp_file(c.text);
        std::vector<std::string> args{path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto start = std::chrono::steady_clock::now();
        const binary_run run = run_binary(args, "", standard_output::captured, 120);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(run.status, 0) << c.options.back() << "\n" << run.err;
        EXPECT_LT(seconds, 1 + 1 + 5) << c.options.back();  // the limit, the second the search may take, a margin
        const bool stock = c.options.front().rfind("/r:", 0) == 0;
        EXPECT_EQ(stock ? check_stock_plan(path, args, run.out) : check_plan(path, run.out), "") << c.options.back();
    }
}

}  // namespace


// The pricing of a set of gap duals (the average of several vertices is priced so, its rho not
// taken on trust): rho is the most any pattern of any roll type with rolls left is worth per unit
// of its cost, its stock dual added, against every pattern listed one by one, and the bound the
// open demand and the stock left under the duals over it; by the table and by lp_solve's search.
TEST(SearchState, PricesGapDualsOverEveryPattern) {
    std::mt19937 random(5);
    const std::vector<roll_type> kinds[] = {{{100, 1, -1}}, {{100, 1, -1}, {80, 1, 3}}, {{100, 1, -1}, {120, 2, -1}}};
    for (int seed = 0; seed < 60; ++seed) {
        const problem_data problem = random_small_instance(random);
        const int n = problem.item_count;
        const std::vector<roll_type>& types = kinds[seed % 3];
        std::vector<pattern> patterns;
        captured_output out;
        const std::vector<double> no_labels;
        search_state s = make_search_state(out.file(), problem, types, no_labels, nullptr, patterns);
        update_residual(s);
        bounded_pricing pricing = make_bounded_pricing(problem, types, seed % 2 == 0);
        gap_duals d;
        d.demand.assign(n + 1, 0.0);
        for (int i = 1; i <= n; ++i) d.demand[i] = std::uniform_real_distribution<double>(0, 1.5)(random) * problem.widths[i] / 100;
        d.stock.assign(types.size(), 0.0);
        for (std::size_t k = 0; k < types.size(); ++k)
            if (limited(types[k])) d.stock[k] = -std::uniform_real_distribution<double>(0, 0.4)(random);
        double rho = 0;
        for (std::size_t k = 0; k < types.size(); ++k)
            for (const std::vector<int>& c : all_patterns(problem, types[k].width, problem.demands)) {
                double value = d.stock[k];
                for (int i = 0; i < n; ++i) value += c[i] * d.demand[i + 1];
                rho = std::max(rho, value / types[k].cost);
            }
        double open = 0;
        for (int i = 1; i <= n; ++i) open += problem.demands[i] * d.demand[i];
        for (std::size_t k = 0; k < types.size(); ++k)
            if (limited(types[k])) open += types[k].count * d.stock[k];
        ASSERT_TRUE(price_gap_duals(s, pricing, d, nullptr)) << seed;
        EXPECT_NEAR(d.rho, rho, 1e-12 * rho) << seed;
        EXPECT_NEAR(d.bound, open / rho, 1e-9) << seed;
    }
}
