// Column generation over the master model, then the integer phase or the best-plan search.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "plan/plan.h"
#include "pricing/pricing.h"
#include "master/solver.h"
#include "problem/limits.h"
#include "problem/problem.h"

enum class pricing_method {
    fast,   // the exact table guides or replaces lp_solve's knapsack; same results
    plain,  // lp_solve's knapsack alone, the reference
};

struct colgen_options {
    bool stop_after_one = false;  // solve the starting model once, price nothing
    // The budgets below default to problem/limits.h, where each is measured; tests lower them.
    int column_limit = ::column_limit;  // priced columns after which pricing ends unproven
    int best_plan_columns_per_type = ::best_plan_columns_per_type;  // a best-plan run's limit per type
    // A best-plan run's master solves end pricing past this much simplex work, in iterations times
    // the model's rows plus columns; then the same over the search's dives and its branch and bound.
    long long best_plan_master_work = ::best_plan_master_work;
    long long best_plan_dive_work = ::best_plan_dive_work;
    long long best_plan_branch_work = ::best_plan_branch_work;
    pricing_method pricing = pricing_method::fast;
    bool best_plan = false;     // search for the best plan instead of the plain integer phase
    // A best-plan run's dives with one roll width start each step from the last step's basis; off,
    // from the slacks, as a plain run's do.
    bool warm_dives = true;
    bool has_deadline = false;  // a wall-time bound ("/t:SECONDS"): see run_deadline and search_deadline
    std::chrono::steady_clock::time_point deadline;
    // Outside a best-plan run, a master solve may take this many simplex iterations per row and
    // column of the model, plus a base, before it counts as stalled and is recovered.
    long long master_iterations_per_size = ::master_iterations_per_size;
    long long master_iterations_base = ::master_iterations_base;
    // Each solve of the recovery, from scratch on the model built anew, gets as many in its turn.
    long long recovery_iterations_per_size = ::master_iterations_per_size;
    long long recovery_iterations_base = ::master_iterations_base;
    // The plain integer phase's branch and bound is cut short where one node takes this many simplex
    // iterations per row and column of the model, plus a base, without the node count moving; its
    // nodes over the whole search are a guard against a run without end only.
    long long integer_stall_per_size = ::integer_stall_per_size;
    long long integer_stall_base = ::integer_stall_base;
    long long integer_nodes = ::integer_nodes;
    // The exact search of a best-plan run: the states its dynamic program may hold and the patterns
    // it may try.
    long long exact_states = ::exact_states;
    long long exact_nodes = ::exact_nodes;
    // With several roll types, the sets of rolls the dives' plan is repacked in (0: none).
    long long repack_tries = ::repack_tries;
    // With several roll types and fine costs, the sets repacked where same-cost moves count (0: none).
    long long repack_moves = ::repack_moves;
    // With several roll types and fine costs, the work of the packing by exact fills (0: none).
    long long exact_fill_work = ::exact_fill_work;
    // The nodes of a best-plan run's search tree, and the states below which a node is solved
    // exactly.
    long long tree_nodes = tree_node_limit;
    long long tree_exact_states = ::tree_exact_states;
    // The most patterns the tree over those within the gap may search (0: no such tree).
    long long gap_patterns = gap_pattern_limit;
    long long cover_nodes = cover_node_limit;  // the search for an exact cut over them (0: none)
    // With several roll types and fine costs, the nodes of the climb over the totals whole rolls
    // add up to (0: none).
    long long climb_nodes = climb_node_limit;
    // With several roll types and fine costs, the nodes of the complete packing searches at the
    // totals whole rolls add up to (0: none).
    long long completion_nodes = completion_node_limit;
    // With several roll types, how many of them a best-plan run plans alone first, each within this
    // run's deadline and budgets (0: none).
    int types_planned_alone = ::types_planned_alone;
    // Rounds of subset-row cuts before a best-plan run's tree (0: none).
    int cut_rounds = cut_round_limit;
    // The nodes lp_solve's pricing knapsack may search.
    long long knapsack_nodes = lp_knapsack_nodes;
    // A run with "/r:": every pattern line names its roll width, the summary the cost and the rolls
    // by width, even where the roll types come down to the file's roll alone.
    bool name_roll_widths = false;
};

// The deadline every phase of a best-plan run looks at (its master solves, its pricing, its search),
// or null outside one.
const deadline_point* run_deadline(const colgen_options& options);

// The deadline of the search that finishes a plan, with "/b" or without: the only phase of a plain
// run that "/t:" bounds (where the integer phase or limited stock left it without a plan).
const deadline_point* search_deadline(const colgen_options& options);

// The pricing of one run, for every roll type: lp_solve's knapsack alone, or guided by the exact
// table, or (for the best-plan search, whose patterns need only be optimal) the table alone.
struct roll_pricer {
    pricing_method method;
    bool table_only;
    long long knapsack_nodes;
    const deadline_point* deadline;          // a best-plan run's "/t:", where pricing ends unproven
    std::vector<problem_data> rolls;         // the instance on each roll type (problem_on_roll)
    std::vector<std::vector<int>> too_wide;  // per roll type, the items it cannot hold
    std::vector<guided_workspace> guided;
    std::vector<table_workspace> table;
    std::vector<double> masked;              // duals with the items a roll cannot hold at 0
    bool ranged = false;                     // the instance has maximums (an order's tolerances)
    std::vector<int> at_maximum;             // of the last pricing: the types whose dual was below 0
};

// The pricing the options ask for, with a workspace for every roll type.
roll_pricer make_roll_pricer(const problem_data& problem, const std::vector<roll_type>& types,
                             const colgen_options& options);

// The best pattern of roll type k for the duals (1..n; rows after them unread), as counts of that
// roll's pieces; items it cannot hold, and with maximums the items whose dual is below 0, are priced
// at 0 and cut by none.
pricing_result price_roll(roll_pricer& pricer, int k, const double* duals, std::vector<int>& counts);

// The integer phase's solve: "Solving for integer...", every column integer, then lp_solve's branch
// and bound, its report on out, until a node stalls or the search passes its guard on nodes. Sets
// lp_solve's status, and cut_short where one of those ended it; a fault where lp_solve refused a
// column.
outcome solve_integer_within_budget(std::FILE* out, lprec* lp, const colgen_options& options, int& status,
                                    bool& cut_short);

// Prices and adds patterns until none is worth adding (pricing_threshold) on any roll type, then
// solves the patterns as an integer program (or searches for the best plan), printing the progress
// as it goes. lp is the master built from the starting patterns over the roll types
// (build_master_model), in their order; one width is one roll type of cost 1 with unlimited stock.
// The plan is left in result, not yet checked or reported: finish_plan does both, after whatever
// stage the run recuts it with. The model stays the caller's (once a stalled solve has the run go
// on with a model built anew, the caller's is left as that solve stopped it). On a failed solve it
// stops at once and says which one failed. A master solve that stalls is recovered on the model
// built anew, which then carries the run; where no recovery solves it, pricing ends unproven and
// the integer phase runs over the patterns found so far. An integer phase over its budget gives its
// best plan or, without one, the best-plan search's, unproven either way; so does one that limited
// stock leaves without a whole-roll plan.
outcome column_generation(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                          const pattern_set& start, lprec* lp, const colgen_options& options, plan& result);

// The best plan of roll type k alone: this engine on the instance with that one roll, at 1 a roll
// and unlimited, from the given patterns of that type, under the options (their deadline and
// budgets), printing nothing. Leaves the plan settled (top_up_plan) in alone, its patterns of roll
// type k and its cost in that type's; its rolls empty where it found no sound plan, or one that
// needs more rolls than the type's stock holds.
outcome plan_roll_type_alone(const problem_data& problem, const std::vector<roll_type>& types, int k,
                             const std::vector<pattern>& start, const colgen_options& options, plan& alone);

// The plan of column_generation made whole: settled (settle_plan), checked
// (a plan that fails the check is the error returned), its bound held at no more than its cost, and
// reported.
outcome finish_plan(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                    const colgen_options& options, plan& result);

// Tops the plan up and trims it to the maximums (top_up_plan); a pattern the trim adds is listed as
// the search lists its own, with the roll widths of roll_labels where given.
void settle_plan(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                 const std::vector<double>& roll_labels, plan& result);

// The roll widths pattern lines name, by roll type: empty where options do not name them.
std::vector<double> roll_labels_of(const problem_data& problem, const std::vector<roll_type>& types,
                                   const colgen_options& options);

// The lower bound on any plan's cost whatever became of the relaxation: every piece's material at
// the lowest cost per width of the roll types that hold it (in rolls, with one width).
double material_cost_bound(const problem_data& problem, const std::vector<roll_type>& types);
