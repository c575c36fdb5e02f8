// The best-plan search of option "/b": a whole-roll plan at or next to the optimum, in place of the
// plain integer phase.
#pragma once

#include <cstdio>
#include <vector>

#include "plan/plan.h"
#include "pricing/pricing.h"
#include "master/solver.h"
#include "problem/limits.h"
#include "problem/problem.h"

struct best_plan_settings {
    bool price = true;        // generate patterns on residual problems (not after "/1")
    double bound = 0.0;       // no plan costs less: the rounded relaxation, or the material's
    double unit = 1.0;        // every plan's cost is a multiple of it; 0 for none
    // No plan costs less either: the least cost whole rolls add up to at or above the bound, where
    // found (-HUGE_VAL where not). A plan at it ends the search; the dives' steps are still judged
    // by the bound, which undoes the steps that lift the relaxation above it (with it, fewer steps
    // were undone and four plans of bench/run stock's limited variant came out dearer).
    double least_cost = -HUGE_VAL;
    const deadline_point* deadline = nullptr;  // every solve, pricing and step looks at it; null for none
    // The search's counts, from problem/limits.h.
    long long node_limit = search_node_limit;  // branch-and-bound nodes
    int backtrack_limit = ::backtrack_limit;    // undone dive steps in each dive, where the cost unit is coarse
    int fine_backtrack_limit = ::fine_backtrack_limit;  // in the third dive, where it is finer
    // Where the bound is at most this many of the cheapest rolls, the first dive (whole parts) may
    // spend only whole_parts_percent of the dives' work, so that the one-roll dive has the rest.
    double short_plan_rolls = ::short_plan_rolls;
    long long whole_parts_percent = ::whole_parts_percent;
    bool branch_and_bound = true; // after the dives, lp_solve's branch and bound for a better plan
    // Before that, where the dives' plan is above the bound, the search tree (tree.h) of at most
    // tree_nodes nodes: a "/b" run's only.
    bool tree = false;
    long long tree_nodes = tree_node_limit;
    long long tree_work = tree_work_limit;  // simplex work of its residual solves, as dive_work counts it
    double tree_rolls = tree_roll_limit;  // the tree runs where the bound is at most so many cheapest rolls
    // A node whose open demand makes at most so many states is solved by the exact search, trying
    // at most so many patterns.
    // Before it, the tree over the patterns within the gap between the plan in hand and the bound
    // (gap_patterns.h), where they number at most gap_patterns, found within gap_nodes branches
    // and tables of gap_cells entries.
    long long gap_patterns = gap_pattern_limit;
    // Where costs are finer than the cheapest roll's, the tree over the patterns within the gap (run
    // where gap_patterns is above 0) may search up to fine_gap_patterns of them, its nodes solved
    // exactly below fine_tree_exact_states states, and closes its nodes where their bound lies
    // above the largest total whole rolls add up to below the plan in hand (lattice).
    long long fine_gap_patterns = fine_gap_pattern_limit;
    long long fine_tree_exact_states = gap_tree_exact_states;
    bool lattice = false;
    // Above 0, the tree over the patterns within the gap runs only where the material's duals alone
    // leave at most so many (fine_material_gap_patterns where costs are fine; none where coarse).
    long long material_gap_patterns = 0;
    long long fine_material_gap_patterns = fine_material_gap_pattern_limit;
    // Where that tree neither closes nor finds a cheaper plan, the search for one that cuts the
    // demand exactly from those patterns (exact_cover.h), of at most cover_nodes nodes (0: none).
    long long cover_nodes = cover_node_limit;
    // Where costs are finer than the cheapest roll's, the plan in hand above the least cost, the
    // climb over the totals whole rolls add up to from the least cost up, each searched for a plan
    // that cuts the demand exactly from the patterns a plan of that total may cut: at most
    // climb_totals totals, climb_patterns patterns each and climb_nodes nodes over them all (0: none),
    // each node counted in climb_work as many times as its search has patterns.
    long long climb_nodes = 0;
    long long climb_work = climb_work_limit;
    long long climb_patterns = climb_pattern_limit;
    int climb_totals = climb_total_limit;
    // Where costs are finer than the cheapest roll's, the plan in hand above the least cost, the
    // complete packing searches (complete_packing.h) at the totals whole rolls add up to, from the
    // least cost up while below the plan: at most climb_totals totals and completion_nodes nodes
    // over them all (0: none), completion_fills fills a roll and completion_memo open demands
    // remembered in each.
    long long completion_nodes = 0;
    long long completion_fills = completion_fill_limit;
    long long completion_memo = completion_memo_limit;
    long long gap_nodes = gap_node_limit;
    long long gap_cells = gap_table_cells;
    int gap_vertices = gap_dual_vertices;  // vertices of the root's duals the listing averages
    long long tree_exact_states = ::tree_exact_states;
    long long tree_exact_nodes = ::tree_exact_nodes;
    // Before the tree, subset-row cuts on the relaxation (cuts.h): at most so many rounds (0: none)
    // and cuts; a "/b" run's only.
    int cut_rounds = 0;
    long long cut_limit = ::cut_limit;
    bool announce = true;         // print "Solving for integer..." after the dives
    // Small instances are solved exactly where the dives end above the bound: by the dynamic
    // program over the open demand and the stock left, where its states number at most
    // exact_states and it tries at most exact_nodes patterns.
    long long exact_states = 0;
    long long exact_nodes = 0;
    // Simplex work, in iterations times the model's rows plus columns (what an iteration costs):
    // over every residual solve of the dives, and in the branch and bound.
    long long dive_work = 0;
    long long branch_work = 0;
    std::vector<double> incumbent;  // rolls per column of a whole-roll plan in hand; empty for none
    // With several roll types, the dives' plan is repacked a few rolls at a time (repack.h).
    bool repack = false;
    long long repack_tries = ::repack_tries;
    long long repack_states = ::repack_states;
    long long repack_nodes = ::repack_nodes;
    // Where costs are finer than the cheapest roll's, the search with moves at the same cost instead.
    long long repack_moves = ::repack_moves;
    int repack_set_rolls = ::repack_set_rolls;
    long long repack_stuck_sets = ::repack_stuck_sets;
    long long repack_fill_work = ::repack_fill_work;
    // With several roll types and costs finer than the cheapest roll's, after the dives and the
    // repacking, a plan at the least cost packed by exact fills (exact_fill.h) within these counts.
    bool exact_fill = false;
    long long fill_work = exact_fill_work;
    int fill_tries = exact_fill_tries;
    int fill_alternatives = exact_fill_alternatives;
    bool fill_below = true;  // and where that finds none, below the plan in hand
    // Each dive step's residual solve starts from the basis of the last step's.
    bool warm_start = false;
    // A dive ends, with no plan, once its fixed rolls and its residual's Lagrangian bound cost as
    // much as the plan in hand: it can no longer beat it.
    bool abandon_dives = false;
};

// Starting from the master model's patterns as column generation left them (result.patterns) and
// the settings' incumbent, if any (kept unless something beats it), dives: fixes rolls of the
// patterns the residual relaxation uses, within the stock left, and solves the residual problem
// again, with patterns priced for it, until every demand is covered (first fit for what no pattern
// covers any more); where the best dive is above the bound and the instance small, solves it exactly
// (exact_plan); else, where settings ask for it, searches the tree (search_tree); and where that
// leaves the plan unproven, if settings allow, lets lp_solve's branch and bound over all patterns look for
// a better plan within the node limit, its report going to the model's stream. Patterns it creates are added to the model and to result.patterns and printed; it
// prints "Solving for integer..." before the branch and bound, where settings announce it. Fills
// result.rolls, result.total_rolls, result.total_cost, result.search_exhaustive and the tree's
// nodes and whether it was exhausted. Every solve is
// bounded, so it always ends, with a plan wherever the stock allows first fit one, unless lp_solve
// refuses a call: then it stops there and names the call.
outcome search_best_plan(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                         const std::vector<double>& roll_labels, lprec* lp, bool fast_pricing,
                         const best_plan_settings& settings, plan& result);
