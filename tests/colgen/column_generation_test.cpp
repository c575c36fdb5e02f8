// Column generation, the integer phase and the plan they return, driven in-process on small models.
#include "colgen/column_generation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "colgen/stock.h"
#include "master/master.h"
#include "support/exhaustive.h"
#include "support/support.h"

namespace {

double rolls_covering(const plan& result, int type) {
    double cut = 0;
    for (std::size_t j = 0; j < result.patterns.size(); ++j)
        for (const piece_count& c : result.patterns[j].pieces)
            if (c.type == type) cut += c.count * result.rolls[j];
    return cut;
}

// The plan cuts every demand and the report's verdict is the plan's own.
void expect_covering_with_its_verdict(const problem_data& p, const colgen_run& run, const std::string& name) {
    for (int i = 1; i <= p.item_count; ++i) EXPECT_GE(rolls_covering(run.result, i), p.demands[i]) << name;
    EXPECT_NE(run.out.find(plan_proven_optimal(run.result) ? "This should be the most optimal solution\n"
                                                           : "This may not be the most optimal solution\n"),
              std::string::npos)
        << name;
}

// A deadline already passed when the run starts ends its very first master solve: a best-plan run
// then has no relaxation, reports the material in its place, and finishes a sound plan first fit,
// proven only where it meets the material's bound, with "/1" as without. Without "/b" the deadline
// changes nothing.
TEST(ColumnGeneration, PassedDeadlineEndsTheFirstMasterSolveOfABestPlanRun) {
    const problem_data p = make_instance(100, 0, {48, 35, 27, 21, 13}, {5, 7, 4, 9, 3});
    const double material = (48 * 5 + 35 * 7 + 27 * 4 + 21 * 9 + 13 * 3) / 100.0;
    struct deadline_case {
        bool best_plan, stop_after_one;
    };
    for (const deadline_case c : {deadline_case{true, false}, {true, true}, {false, false}, {false, true}}) {
        const std::string name = std::string(c.best_plan ? "/b" : "") + (c.stop_after_one ? " /1" : "");
        colgen_options options;
        options.best_plan = c.best_plan;
        options.stop_after_one = c.stop_after_one;
        const pattern_set start = one_cut_patterns(p);
        lp_handle unlimited_lp = build_master_model(p, start);
        const colgen_run unlimited = run_colgen(p, start, unlimited_lp.get(), options);
        options.has_deadline = true;
        options.deadline = std::chrono::steady_clock::now();
        lp_handle lp = build_master_model(p, start);
        const colgen_run run = run_colgen(p, start, lp.get(), options);
        ASSERT_FALSE(failed(run.status)) << name << ": " << run.status.error;
        EXPECT_EQ(plan_fault(p, file_roll_only(p), run.result), "") << name;
        if (!c.best_plan) {
            EXPECT_EQ(run.out, unlimited.out) << name;
            continue;
        }
        EXPECT_EQ(run.result.ended, pricing_end::deadline) << name;
        EXPECT_DOUBLE_EQ(run.result.relaxation, material) << name;
        EXPECT_EQ(run.out.find("suboptimal solution: "), std::string::npos) << name << "\n" << run.out;
        const char* relaxed =
            c.stop_after_one ? "\nrelaxed solution = 8.21.\n" : "\nrelaxed solution = 8.21. marginal cost = -1\n";
        EXPECT_NE(run.out.find(relaxed), std::string::npos) << name << "\n" << run.out;
        // The material's bound holds by itself: first fit's plan is proven where it meets it.
        EXPECT_EQ(plan_proven_optimal(run.result), run.result.total_rolls == std::ceil(material)) << name;
    }
}

// Runs over one-cut masters: how pricing ends, the plan, its bound and its verdict, from the data.
TEST(ColumnGeneration, PlansFromOneCutMasters) {
    struct run_case {
        const char* name;
        double roll;
        std::vector<double> widths;
        std::vector<int> demands;
        bool stop_after_one;
        int column_limit;
        pricing_end ended;
        int passes;
        double relaxation, rolls;
        bool proven;
    };
    const run_case cases[] = {
        {"one type, converged at once", 100, {30}, {7}, false, 1000, pricing_end::converged, 0, 7.0 / 3, 3, true},
        // A relaxation of exactly 10 has the bound 10.
        {"exactly ten", 100, {10}, {100}, false, 1000, pricing_end::converged, 0, 10, 10, true},
        // Relaxation 4.43, bound 5: the first whole-roll plan lp_solve finds has 6.
        {"mixed", 100, {45, 36, 31, 14}, {3, 4, 2, 6}, false, 1000, pricing_end::converged, 2, 4.428571, 6, false},
        {"stop after one", 100, {45, 36, 31, 14}, {3, 4, 2, 6}, true, 1000, pricing_end::stopped_after_one, 0,
         5.023810, 6, false},
        {"column limit", 1000, {11.5, 12.25, 13.125, 14.0625, 17.5, 19.75}, {3, 2, 4, 2, 3, 2}, false, 2,
         pricing_end::column_limit, 2, 0.232489, 6, false},
    };
    for (const run_case& c : cases) {
        problem_data p = make_instance(c.roll, 0, c.widths, c.demands);
        const pattern_set start = one_cut_patterns(p);
        lp_handle lp = build_master_model(p, start);
        colgen_options options;
        options.stop_after_one = c.stop_after_one;
        options.column_limit = c.column_limit;
        const colgen_run run = run_colgen(p, start, lp.get(), options);
        EXPECT_EQ(run.status.status, OPTIMAL) << c.name;
        EXPECT_EQ(run.result.ended, c.ended) << c.name;
        EXPECT_EQ(run.result.passes, c.passes) << c.name;
        EXPECT_NEAR(run.result.relaxation, c.relaxation, 1e-6) << c.name;
        EXPECT_EQ(run.result.total_rolls, c.rolls) << c.name;
        EXPECT_EQ(plan_proven_optimal(run.result), c.proven) << c.name;
        EXPECT_EQ(run.result.patterns.size(), c.widths.size() + c.passes) << c.name;
        EXPECT_EQ(static_cast<int>(run.result.patterns.size()), get_Ncolumns(lp.get())) << c.name;
        for (int j = 1; j <= get_Ncolumns(lp.get()); ++j) EXPECT_TRUE(is_int(lp.get(), j)) << c.name;
        double total = 0;
        for (double r : run.result.rolls) total += r;
        EXPECT_EQ(total, run.result.total_rolls) << c.name;
        expect_covering_with_its_verdict(p, run, c.name);
    }
}

// A best-plan run whose work budgets are all spent at once: pricing ends after its first pass,
// unproven, the dives pack everything first fit, and the plan still covers every demand, its bound
// the duals' and never above the optimum.
TEST(ColumnGeneration, BestPlanWithItsWorkSpentStillPlans) {
    struct budget_case {
        const char* name;
        double roll;
        std::vector<double> widths;
        std::vector<int> demands;
        double optimum;
    };
    const budget_case cases[] = {
        {"five types", 100, {48, 35, 27, 21, 13}, {5, 7, 4, 9, 3}, 9},
        {"wide roll", 1000000, {450001, 360002, 310003, 140004}, {30, 40, 20, 60}, 45},
    };
    for (const budget_case& c : cases) {
        problem_data p = make_instance(c.roll, 0, c.widths, c.demands);
        const pattern_set start = one_cut_patterns(p);
        lp_handle lp = build_master_model(p, start);
        colgen_options options;
        options.best_plan = true;
        options.best_plan_master_work = 0;
        options.best_plan_dive_work = 0;
        options.best_plan_branch_work = 0;
        const colgen_run run = run_colgen(p, start, lp.get(), options);
        EXPECT_EQ(run.status.status, OPTIMAL) << c.name;
        EXPECT_FALSE(failed(run.status)) << c.name << ": " << run.status.error;
        EXPECT_EQ(run.result.ended, pricing_end::work_limit) << c.name;
        EXPECT_EQ(run.result.passes, 1) << c.name;
        // Only the exact search of a small instance, which no simplex work bounds, or the bound of
        // the material or of the duals priced may prove it.
        if (plan_proven_optimal(run.result)) {
            EXPECT_TRUE(run.result.search_exhaustive || plan_proof(run.result) == proof_kind::bound) << c.name;
            EXPECT_EQ(run.result.total_rolls, c.optimum) << c.name;
        }
        EXPECT_GT(run.result.dual_bound, 0) << c.name;
        EXPECT_LE(run.result.dual_bound, c.optimum + 1e-9) << c.name;
        EXPECT_GE(run.result.total_rolls, c.optimum) << c.name;
        expect_covering_with_its_verdict(p, run, c.name);
    }
}

// With no work for its dives, the search packs every demand first fit, above the bound; where the
// instance is small the exact search then proves the exhaustive solver's minimum; where the dynamic
// program would need more states than it may hold, it claims nothing (lp_solve's branch and bound
// may still reach the bound).
TEST(ColumnGeneration, ExactSearchProvesWhatTheDivesMiss) {
    struct exact_case {
        const char* name;
        std::vector<double> widths;
        std::vector<int> demands;
        long long states;  // the exact search's limit
        bool exact;        // whether it solves the instance
    };
    // Instances where first fit decreasing takes a roll more than the rounded relaxation.
    const exact_case cases[] = {
        {"three types", {30, 40, 17}, {4, 4, 1}, 2000000, true},
        {"four types", {49, 43, 38, 28}, {4, 3, 1, 4}, 2000000, true},
        {"more states than allowed", {49, 43, 38, 28}, {4, 3, 1, 4}, 100, false},
    };
    for (const exact_case& c : cases) {
        problem_data p = make_instance(100, 0, c.widths, c.demands);
        const pattern_set start = one_cut_patterns(p);
        lp_handle lp = build_master_model(p, start);
        colgen_options options;
        options.best_plan = true;
        options.best_plan_dive_work = 0;
        options.best_plan_branch_work = 0;
        options.exact_states = c.states;
        const colgen_run run = run_colgen(p, start, lp.get(), options);
        ASSERT_FALSE(failed(run.status)) << c.name << ": " << run.status.error;
        const double minimum = cheapest_plan(p, file_roll_only(p));
        EXPECT_EQ(run.result.search_exhaustive, c.exact) << c.name;
        if (c.exact) {
            EXPECT_TRUE(plan_proven_optimal(run.result)) << c.name;
        }
        if (plan_proven_optimal(run.result)) {
            EXPECT_EQ(run.result.total_rolls, minimum) << c.name;
        }
        EXPECT_GE(run.result.total_rolls, minimum) << c.name;
        EXPECT_EQ(plan_fault(p, file_roll_only(p), run.result), "") << c.name;
    }
}

// Tiny instances whose optimum lies a roll above the relaxation rounded up (found among random
// ones by the exhaustive solver), the exact search and the cuts off: no bound of the relaxation
// proves them, and the search tree does, at the optimum, and says so; without nodes to spend it
// proves nothing. In the first three the relaxation of the patterns that cut no more than the
// demand already rounds up to the optimum, so the tree over every pattern is asked for (the tree
// over the gap's would close at its root); in the others that relaxation rounds up to the roll
// below, and the tree over the patterns within the gap proves them; with a single node for that
// tree, the search for an exact cut over those patterns that follows it proves them.
TEST(SearchTree, ProvesWhatNoBoundOfTheRelaxationDoes) {
    struct tree_case {
        std::vector<double> widths;
        std::vector<int> demands;
        bool within_gap;
    };
    const tree_case cases[] = {
        {{50, 32, 63, 19, 35}, {1, 4, 3, 4, 1}, false},
        {{34, 20, 66, 17, 49}, {2, 3, 3, 1, 1}, false},
        {{56, 27, 44, 40, 17}, {2, 1, 4, 1, 2}, false},
        {{22, 34, 48, 55, 31}, {3, 1, 3, 4, 3}, true},
        {{33, 18, 52, 16, 36, 28, 53, 50, 37}, {2, 1, 3, 3, 3, 1, 1, 3, 1}, true},
        {{56, 24, 63, 65, 33, 32, 54, 22}, {3, 4, 1, 3, 4, 4, 2, 3}, true},
    };
    for (const tree_case& c : cases) {
        const problem_data p = make_instance(100, 0, c.widths, c.demands);
        const double minimum = cheapest_plan(p, file_roll_only(p));
        ASSERT_EQ(minimum, std::ceil(exhaustive_relaxation(p) - 1e-6) + 1) << "not a case for the tree";
        for (long long nodes : {tree_node_limit, 1LL, 0LL}) {
            if (nodes == 1 && !c.within_gap) continue;
            const pattern_set start = one_cut_patterns(p);
            lp_handle lp = build_master_model(p, start);
            colgen_options options = without_exact_search();
            options.tree_nodes = nodes;
            options.cut_rounds = 0;  // the tree alone
            options.gap_patterns = c.within_gap ? gap_pattern_limit : 0;
            const colgen_run run = run_colgen(p, start, lp.get(), options);
            ASSERT_FALSE(failed(run.status)) << run.status.error;
            EXPECT_EQ(plan_fault(p, file_roll_only(p), run.result), "");
            EXPECT_GE(run.result.total_rolls, minimum);
            EXPECT_LE(run.result.tree_nodes, std::max(nodes, cover_node_limit));
            expect_tree_verdict(run.result, run.out, nodes > 0);
            if (nodes == 0) continue;
            EXPECT_EQ(run.result.total_rolls, minimum);
            EXPECT_EQ(run.result.gap_patterns > 0, c.within_gap);
            const std::string over =
                c.within_gap ? " over the " + std::to_string(run.result.gap_patterns) + " patterns a cheaper plan may cut" : "";
            EXPECT_NE(run.out.find("This should be the most optimal solution\nProof: the search tree" + over +
                                   ", every node closed (" + std::to_string(run.result.tree_nodes) + " nodes)\n"),
                      std::string::npos)
                << run.out;
        }
    }
}

// A perfect packing, nine rolls of three pieces each (found among random ones), solved from first
// fit alone (no dive work) with the exact searches off, so that the tree must find the plan. Its
// first dive misses it; a dive from a right child the first passed reaches the nine, which the
// rounded bound proves, within ten nodes. Depth first spent 20 nodes (and 2,000) below the first
// dive without reaching them.
TEST(SearchTree, FindsAPerfectPackingTheFirstDiveMissed) {
    const problem_data p = make_instance(100, 0, {20, 21, 22, 23, 25, 26, 27, 29, 30, 31, 35, 43, 48, 49, 50},
                                         {1, 2, 1, 2, 1, 1, 3, 3, 1, 2, 1, 3, 2, 1, 3});
    const double minimum = cheapest_plan(p, file_roll_only(p));
    ASSERT_EQ(minimum, std::ceil(exhaustive_relaxation(p) - 1e-6)) << "not a perfect packing";
    const pattern_set start = one_cut_patterns(p);
    lp_handle lp = build_master_model(p, start);
    colgen_options options = without_exact_search();
    options.best_plan_dive_work = 0;
    options.tree_nodes = 20;
    const colgen_run run = run_colgen(p, start, lp.get(), options);
    ASSERT_FALSE(failed(run.status)) << run.status.error;
    EXPECT_EQ(plan_fault(p, file_roll_only(p), run.result), "");
    EXPECT_EQ(run.result.total_rolls, minimum);
    EXPECT_TRUE(run.result.tree_exhausted);
    EXPECT_LT(run.result.tree_nodes, options.tree_nodes);
    EXPECT_EQ(plan_proof(run.result), proof_kind::bound);
}

// Every plan the search tree proves, over every pattern or over the patterns within the gap, is the
// exhaustive solver's optimum, on random tiny instances with the exact search off everywhere (in the
// tree's nodes too), so that only bounds close nodes; three in four with a second roll width twice
// as wide and twice as dear, where such proofs are less rare.
TEST(SearchTree, EveryProofIsTheExhaustiveOptimum) {
    std::mt19937 random(24);
    int tree_proofs = 0;
    for (int trial = 0; trial < 1200; ++trial) {
        const int n = std::uniform_int_distribution<int>(3, 6)(random);
        std::vector<double> widths;
        std::vector<int> demands;
        for (int i = 0; i < n; ++i) {
            widths.push_back(std::uniform_int_distribution<int>(15, 75)(random));
            demands.push_back(std::uniform_int_distribution<int>(1, 4)(random));
        }
        const problem_data p = make_instance(100, 0, widths, demands);
        colgen_options options = without_exact_search();
        plan result;
        std::vector<roll_type> types = file_roll_only(p);
        if (trial % 4 == 0) {
            const pattern_set start = one_cut_patterns(p);
            lp_handle lp = build_master_model(p, start);
            const colgen_run run = run_colgen(p, start, lp.get(), options);
            ASSERT_FALSE(failed(run.status)) << run.status.error;
            result = run.result;
        } else {
            types.push_back({200, 2, -1});
            captured_output out;
            pattern_set columns;
            outcome unbuilt;
            lp_handle lp = stock_master_model(out.file(), p, types, one_cut_patterns(p), 0, {}, columns, unbuilt);
            ASSERT_TRUE(lp) << unbuilt.error;
            options.name_roll_widths = true;
            ASSERT_FALSE(failed(column_generation(out.file(), p, types, columns, lp.get(), options, result)));
        }
        const double cheapest = cheapest_plan(p, types);
        EXPECT_EQ(plan_fault(p, types, result), "") << trial;
        EXPECT_GE(result.total_cost, cheapest - 1e-9) << trial;
        if (plan_proven_optimal(result)) {
            EXPECT_NEAR(result.total_cost, cheapest, 1e-9) << trial;
        }
        tree_proofs += plan_proof(result) == proof_kind::tree ? 1 : 0;
    }
    EXPECT_GT(tree_proofs, 0);
}

TEST(ColumnGeneration, PricedPatternsArePaddedToTheStatusLine) {
    problem_data p = make_instance(100, 0, {45, 36, 31, 14}, {3, 4, 2, 6});
    const pattern_set start = one_cut_patterns(p);
    lp_handle lp = build_master_model(p, start);
    const colgen_run run = run_colgen(p, start, lp.get(), colgen_options{});
    // The status line "suboptimal solution: 5.02381, time: 0\n" has 38 characters, the pattern 16.
    const std::string line = "\rpat_5: 36:2 14:2" + std::string(38 - 16, ' ') + "\n";
    EXPECT_NE(run.out.find("suboptimal solution: 5.02381, time: #\nknapsack solving time: #\n" + line),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.result.patterns[4], pattern_of_counts({0, 2, 0, 2}));
    EXPECT_EQ(get_upbo(lp.get(), 5), 3);  // max(ceil(4/2), ceil(6/2))
}

TEST(ColumnGeneration, PatternLongerThanTheStatusLineIsNotPadded) {
    problem_data p = make_instance(1000, 0, {11.5, 12.25, 13.125, 14.0625, 17.5, 19.75}, {3, 2, 4, 2, 3, 2});
    const pattern_set start = one_cut_patterns(p);
    lp_handle lp = build_master_model(p, start);
    const colgen_run run = run_colgen(p, start, lp.get(), colgen_options{});
    EXPECT_NE(run.out.find("\rpat_8: 11.5:82 12.25:1 13.125:1 14.0625:1 17.5:1\n"), std::string::npos) << run.out;
}

// The report's lines around the integer phase, lp_solve's own report included: it goes to the run's
// stream, in order with ours.
TEST(ColumnGeneration, ReportShapeAroundTheIntegerPhase) {
    problem_data p = make_instance(100, 0, {45, 36, 31, 14}, {3, 4, 2, 6});
    const pattern_set start = one_cut_patterns(p);
    lp_handle lp = build_master_model(p, start);
    colgen_options options;
    options.stop_after_one = true;
    const colgen_run once = run_colgen(p, start, lp.get(), options);
    EXPECT_EQ(once.out.rfind("suboptimal solution: 5.02381, time: #\n\nrelaxed solution = 5.02381.\n"
                             "Solving for integer...\n",
                             0),
              0u)
        << once.out;
    EXPECT_EQ(once.out.find("knapsack"), std::string::npos);
    EXPECT_NE(once.out.find("\nRelaxed solution "), std::string::npos) << once.out;
    EXPECT_NE(once.out.find(" seconds.\ntime: #\nsolution: 6 rolls, 4 patterns, 4 used, 0 passes\n"
                            "This may not be the most optimal solution\nRolls per used pattern:\n"),
              std::string::npos)
        << once.out;

    lp_handle again = build_master_model(p, start);
    const colgen_run full = run_colgen(p, start, again.get(), colgen_options{});
    EXPECT_NE(full.out.find("\n\noptimal relaxed solution = 4.42857. marginal cost = "), std::string::npos);
    EXPECT_NE(full.out.find("optimal solution: 6 rolls, 6 patterns, 4 used, 2 passes\n"), std::string::npos);
}

TEST(ColumnGeneration, FailedMasterSolveStopsBeforePricing) {
    // Row 2 is covered by no column, so the master LP is infeasible.
    problem_data p = make_instance(100, 0, {30, 20}, {3, 2});
    pattern_set patterns;
    patterns.patterns = {pattern_of_counts({3, 0})};
    patterns.upper_bounds = {-1};
    lp_handle lp = build_master_model(p, patterns);
    const colgen_run run = run_colgen(p, patterns, lp.get(), colgen_options{});
    EXPECT_EQ(run.status.status, INFEASIBLE);
    EXPECT_EQ(run.status.error, "master LP solve failed: lp_solve status 2 (INFEASIBLE)");
    EXPECT_EQ(run.out, "");
}

// Master and integer solves over their budgets, on instances too small to stall by themselves: the
// budgets are lowered until they are reached. Every path ends with a sound plan, and only a run whose
// solves all ended on their own, or were recovered, may be proven.
TEST(ColumnGeneration, SolvesOverTheirBudgetsStillGiveSoundPlans) {
    struct budget_case {
        const char* name;
        double roll;
        std::vector<double> widths;
        std::vector<int> demands;
        long long master, recovery;  // iterations (0 for the default budget)
        long long stall, nodes;      // the integer phase's stall and guard (0 for the default)
        int stalled, recovered;
        pricing_end ended;
        bool complete, proven;
        const char* relaxed_line;  // how the relaxation is reported
    };
    const budget_case cases[] = {
        // One iteration is too few for any solve; the fresh model solves each of them.
        {"every solve recovered", 100, {45, 36, 31, 14}, {3, 4, 2, 6}, 1, 1000, 0, 0, 3, 3,
         pricing_end::converged, true, false, "\n\noptimal relaxed solution = 4.42857."},
        {"recovered and proven", 100, {10}, {100}, 1, 1000, 0, 0, 1, 1, pricing_end::converged, true, true,
         "\n\noptimal relaxed solution = 10."},
        // The first recovery fits in 5 iterations, a later one does not: pricing ends unproven and the
        // integer phase runs over the patterns found so far.
        {"recovery fails after a pass", 100, {45, 36, 31, 14}, {3, 4, 2, 6}, 1, 5, 0, 0, 3, 2,
         pricing_end::solve_limit, true, false, "\n\nrelaxed solution = "},
        // A node that takes one iteration counts as stalled; the guard stops the search at its first node.
        {"integer phase stalled", 100, {45, 36, 31, 14}, {3, 4, 2, 6}, 0, 0, 1, 0, 0, 0, pricing_end::converged,
         false, false, "\n\noptimal relaxed solution = 4.42857."},
        {"integer phase past its guard", 100, {45, 36, 31, 14}, {3, 4, 2, 6}, 0, 0, 0, 1, 0, 0,
         pricing_end::converged, false, false, "\n\noptimal relaxed solution = 4.42857."},
    };
    for (const budget_case& c : cases) {
        problem_data p = make_instance(c.roll, 0, c.widths, c.demands);
        const pattern_set start = one_cut_patterns(p);
        lp_handle lp = build_master_model(p, start);
        colgen_options options;
        if (c.master) {
            options.master_iterations_per_size = 0;
            options.master_iterations_base = c.master;
            options.recovery_iterations_per_size = 0;
            options.recovery_iterations_base = c.recovery;
        }
        if (c.stall) {
            options.integer_stall_per_size = 0;
            options.integer_stall_base = c.stall;
        }
        if (c.nodes) options.integer_nodes = c.nodes;
        const colgen_run run = run_colgen(p, start, lp.get(), options);
        ASSERT_FALSE(failed(run.status)) << c.name << ": " << run.status.error;
        EXPECT_EQ(run.result.stalled_solves, c.stalled) << c.name;
        EXPECT_EQ(run.result.recovered_solves, c.recovered) << c.name;
        EXPECT_EQ(run.result.ended, c.ended) << c.name;
        EXPECT_EQ(run.result.search_complete, c.complete) << c.name;
        EXPECT_EQ(plan_fault(p, file_roll_only(p), run.result), "") << c.name;
        EXPECT_EQ(plan_proven_optimal(run.result), c.proven) << c.name;
        EXPECT_NE(run.out.find(c.relaxed_line), std::string::npos) << c.name << "\n" << run.out;
        const std::size_t header = run.out.find("Solving for integer...\n");
        EXPECT_NE(header, std::string::npos) << c.name;
        EXPECT_EQ(run.out.find("Solving for integer...\n", header + 1), std::string::npos) << c.name;
        EXPECT_NE(run.out.find(c.proven ? "This should be the most optimal solution\n"
                                        : "This may not be the most optimal solution\n"),
                  std::string::npos)
            << c.name;
    }
}

// lp_solve's knapsack out of its nodes, with its budget lowered so that the wander it takes on these
// instances shows in a moment.
TEST(ColumnGeneration, KnapsackOutOfNodesStillGivesASoundPlan) {
    struct wander_case {
        const char* name;
        double roll, kerf;
        std::vector<double> widths;
        std::vector<int> demands;
        bool best_plan;
        pricing_method pricing;
        pricing_end ended;
    };
    const wander_case cases[] = {
        // A width a hair above a quarter of the roll beside a type worth nothing: lp_solve wandered
        // without end; solved again without that type, it settles at once.
        {"beside a type worth nothing", 65, 0, {16.250001, 61}, {10, 0}, false, pricing_method::plain,
         pricing_end::converged},
        {"beside a type worth nothing, guided", 65, 0, {16.250001, 61}, {10, 0}, false, pricing_method::fast,
         pricing_end::converged},
        // No table for a width of 1.1e-08, and out of nodes even without the types worth nothing:
        // lp_solve's answer does not stand, the branch-and-bound search prices the knapsack exactly
        // and pricing converges where lp_solve prices alone too.
        {"no table to fall back on", 56, 1, {55.5, 49, 1.1e-08, 52.5, 1.5}, {8, 0, 2, 0, 0}, true,
         pricing_method::plain, pricing_end::converged},
    };
    for (const wander_case& c : cases) {
        problem_data p = make_instance(c.roll, c.kerf, c.widths, c.demands);
        const pattern_set start = one_cut_patterns(p);
        lp_handle lp = build_master_model(p, start);
        colgen_options options;
        options.best_plan = c.best_plan;
        options.pricing = c.pricing;
        options.knapsack_nodes = 20000;
        const colgen_run run = run_colgen(p, start, lp.get(), options);
        ASSERT_FALSE(failed(run.status)) << c.name << ": " << run.status.error;
        EXPECT_EQ(run.result.ended, c.ended) << c.name;
        EXPECT_EQ(plan_fault(p, file_roll_only(p), run.result), "") << c.name;
        // Pricing that proved nothing proves no plan, unless the exact search of a small instance
        // does: then the plan is the exhaustive solver's optimum.
        if (plan_proven_optimal(run.result)) {
            EXPECT_TRUE(c.ended == pricing_end::converged || run.result.search_exhaustive) << c.name;
            EXPECT_EQ(run.result.total_rolls, cheapest_plan(p, file_roll_only(p))) << c.name;
        }
    }
}

// A stall on the very first solve leaves no relaxation to report or round: an error, not a plan.
TEST(ColumnGeneration, FirstMasterSolveThatNoRecoverySolvesIsAnError) {
    problem_data p = make_instance(100, 0, {45, 36, 31, 14}, {3, 4, 2, 6});
    const pattern_set start = one_cut_patterns(p);
    lp_handle lp = build_master_model(p, start);
    colgen_options options;
    options.master_iterations_per_size = options.recovery_iterations_per_size = 0;
    options.master_iterations_base = options.recovery_iterations_base = 1;
    const colgen_run run = run_colgen(p, start, lp.get(), options);
    EXPECT_EQ(run.status.error, "master LP solve failed: lp_solve status 6 (USERABORT)");
    EXPECT_EQ(run.status.status, USERABORT);
    EXPECT_EQ(run.out, "");
}

// The verdict from numbers alone.
TEST(Verdict, ProvenOnlyAtTheBoundOfAProvenRelaxation) {
    struct verdict_case {
        pricing_end ended;
        double rolls, bound;
        bool complete, proven;
    };
    const verdict_case cases[] = {
        {pricing_end::converged, 10, 10, true, true},
        {pricing_end::converged, 10 + 1e-7, 10, true, true},  // within the tolerance
        {pricing_end::converged, 11, 10, true, false},
        {pricing_end::bound_proven, 10, 10, true, true},
        {pricing_end::converged, 10, 10, false, false},  // the integer phase was cut short
        {pricing_end::column_limit, 10, 10, true, false},
        {pricing_end::deadline, 10, 10, true, false},
        {pricing_end::stopped_after_one, 10, 10, true, false},
        {pricing_end::solve_limit, 10, 10, true, false},
    };
    for (const verdict_case& c : cases) {
        plan p;
        p.ended = c.ended;
        p.total_rolls = p.total_cost = c.rolls;
        p.bound = c.bound;
        p.search_complete = c.complete;
        EXPECT_EQ(plan_proven_optimal(p), c.proven) << static_cast<int>(c.ended) << " " << c.rolls;
    }
}

// The plan is checked before it is printed: a solver answer that cuts less than the demand, or uses
// a pattern wider than the roll, is a fault, never a result.
TEST(PlanFault, NamesWhatIsWrong) {
    const problem_data p = make_instance(100, 0, {30, 45}, {7, 3});
    struct fault_case {
        std::vector<std::vector<int>> patterns;
        std::vector<double> rolls;
        const char* fault;
    };
    const fault_case cases[] = {
        {{{3, 0}, {0, 2}}, {3, 2}, ""},
        {{{3, 0}, {0, 2}}, {3 - 1e-9, 2}, ""},  // whole within the solver's tolerance
        {{{3, 0}, {0, 2}}, {2, 2}, "the integer solution cuts 6 of the 7 pieces of width 30 demanded"},
        {{{3, 0}, {0, 2}}, {3, 1.5}, "the integer solution cuts pattern 2 a number of times that is not whole"},
        {{{3, 0}, {0, 3}}, {3, 1}, "the integer solution uses pattern 2, wider than the roll"},
        {{{3, 0}, {0, 3}}, {3, 0}, "the integer solution cuts 0 of the 3 pieces of width 45 demanded"},
        {{{20000000, 0}}, {5e-8}, "the integer solution cuts 0 of the 7 pieces of width 30 demanded"},
    };
    for (const fault_case& c : cases) {
        plan result;
        for (const auto& counts : c.patterns) result.patterns.push_back(pattern_of_counts(counts));
        result.rolls = c.rolls;
        EXPECT_EQ(plan_fault(p, file_roll_only(p), result), c.fault);
    }
}

// A plan a few pieces short gets whole rolls of the pattern richest in the short type; anything the
// check calls a fault stays as it is, for the check to name.
TEST(PlanTopUp, AddsRollsOnlyWhereASoundPlanIsShort) {
    const problem_data p = make_instance(100, 0, {30, 45}, {7, 3});
    struct top_up_case {
        std::vector<std::vector<int>> patterns;
        std::vector<double> rolls, topped;
        double added;
    };
    const top_up_case cases[] = {
        {{{3, 0}, {0, 2}}, {3, 2}, {3, 2}, 0},
        {{{1, 1}, {3, 0}, {0, 2}}, {0, 2, 1}, {0, 3, 2}, 2},  // 6 of 7 and 2 of 3: one roll each
        {{{1, 1}, {2, 0}}, {3, 1}, {3, 2}, 1},                 // 5 of 7 pieces of 30: the pair
        {{{3, 0}, {0, 2}}, {2.5, 2}, {2.5, 2}, 0},             // not whole: a fault
        {{{3, 0}, {0, 3}}, {1, 1}, {1, 1}, 0},                 // a pattern wider than the roll in use
    };
    for (const top_up_case& c : cases) {
        plan result;
        for (const auto& counts : c.patterns) result.patterns.push_back(pattern_of_counts(counts));
        result.rolls = c.rolls;
        for (double r : c.rolls) result.total_rolls += r;
        const double before = result.total_rolls;
        top_up_plan(p, file_roll_only(p), result);
        EXPECT_EQ(result.rolls, c.topped);
        EXPECT_EQ(result.added_rolls, c.added);
        EXPECT_EQ(result.total_rolls, before + c.added);
        if (c.added > 0) {
            EXPECT_EQ(plan_fault(p, file_roll_only(p), result), "");
        }
    }
}

}  // namespace

