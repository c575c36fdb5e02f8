// The pricing knapsack: the most valuable pattern of one roll for the master's dual values. Three
// ways to solve it, one file each: lp_solve's branch and bound (the reference), an exact table over
// the roll's capacity that guides or replaces it, and the bounded knapsack of the best-plan search.
#pragma once

#include <vector>

#include "master/solver.h"
#include "problem/limits.h"
#include "problem/problem.h"

struct pricing_result {
    int status = 0;       // what lp_solve's solve returned (OPTIMAL where no model was solved)
    double value = 0.0;   // sum of duals[i] * counts[i-1]
    double seconds = 0.0; // the knapsack's solving time, for the progress line
    // False where a search ran out of its budget or its deadline: counts and value are the best
    // pattern it found (none when value is 0), which bounds nothing, so pricing cannot end proven on it.
    bool exact = true;
    const char* refused = nullptr;  // the call lp_solve refused building or reading its knapsack, if one was
};

// What failed where the knapsack did: the call lp_solve refused, or its solve ("pricing knapsack");
// nothing where it solved (OPTIMAL, or SUBOPTIMAL after an early stop).
outcome knapsack_failure(const pricing_result& r);

// --- lp_solve's knapsack (knapsack_lp.cpp) ---

// lp_solve's branch and bound can wander without end on a knapsack whose relaxation lies a hair off
// a whole count (a width a hair above a whole fraction of the roll, with an item worth nothing beside
// it), so its search is bounded by a count of nodes, lp_knapsack_nodes (problem/limits.h).

// Builds, solves and deletes an integer knapsack over one roll whose objective row is duals (entry 0
// unused, entry i the dual of row i), with counts[i-1] at most bounds[i] where bounds is given; and,
// with stop_at given, told to stop as soon as it reaches that value. Fills counts[0..n-1] with the
// pieces of each type, rounded: lp_solve's integrality tolerance can leave them wider than the roll
// (2.99999994 pieces taken for 3), which the pricings below look at. A search that runs out of its
// nodes, or goes deeper than its counts allow, is solved again without the types whose dual is not
// above 0, which cannot raise the optimum and without which it settles at once on the knapsacks
// where it wandered; cut short again, the result is not exact. Every pricing below stops where the
// deadline, if one is given, has passed: its result is then not exact either.
pricing_result price_pattern_lp(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                const std::vector<long long>* bounds, const double* stop_at,
                                long long node_budget = lp_knapsack_nodes, const deadline_point* deadline = nullptr);

// --- the exact table (knapsack_table.cpp) ---

// The widths and the roll as whole numbers, where they are whole after scaling by a power of ten up
// to 10^4 and item types times capacity stays below max_work.
struct scaled_widths {
    // Whole at such a scale, whatever the table's size: lp_solve's knapsack then lands on whole
    // counts, and the values it reports are those of its patterns.
    bool whole = false;
    bool usable = false;
    long long capacity = 0;
    std::vector<long long> weights;  // 1..n
};
scaled_widths scale_widths(const problem_data& problem, long long max_work);

// Whether the branch-and-bound search (knapsack_search.h) prices before the table: where there is
// no table, or where it has more cells (rows times capacity) than the search mostly needs.
bool search_goes_first(const scaled_widths& s, long long table_rows);

// The search's node budget where it goes first: about the table's cost, or `otherwise` where there
// is no table.
long long search_budget(const scaled_widths& s, long long table_rows, long long otherwise);

// The table that guides lp_solve: best value by capacity, and the best and second-best value over
// distinct patterns, so that a unique optimum needs no model at all.
struct guided_workspace {
    bool made = false;  // by make_guided_workspace; a default one is made where first needed
    scaled_widths scaled;
    std::vector<double> value, best, second;
    std::vector<int> choice;  // item added last at that capacity, 0 for none
};
guided_workspace make_guided_workspace(const problem_data& problem);

// The pricing of the master, by one rule on every path. lp_solve's knapsack prices; where its
// pattern does not fit the roll, or its search ran out of nodes, the knapsack optimum over the
// patterns that fit is computed exactly by the table or the branch-and-bound search (as
// search_goes_first says), and lp_solve chooses among the optimal patterns: told to stop as soon as
// it reaches the optimum, and its pattern taken where it fits, the exact one otherwise. The answer
// always fits; it is not exact only where the search ran out of nodes with no table to fall back
// on (counts are then the best pattern the search met). The workspace is made on first need.
pricing_result price_pattern(const problem_data& problem, const double* duals, std::vector<int>& counts,
                             guided_workspace& workspace, long long node_budget = lp_knapsack_nodes,
                             const deadline_point* deadline = nullptr);

// The same answer, counts and value, with the exact optimum first: where it is unique by a clear
// margin and not near the pricing threshold, it is lp_solve's answer and no model is solved;
// otherwise lp_solve chooses among the optimal patterns as above. Where the optimum is not known,
// price_pattern.
pricing_result price_pattern_fast(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                  guided_workspace& workspace, long long node_budget = lp_knapsack_nodes);

// The knapsack optimum by the table alone (the workspace must be usable).
double knapsack_optimum(const double* duals, int n, guided_workspace& workspace);

// The table alone, for the best-plan search, whose patterns need only be optimal: larger capacities
// pay off there, since one pass of the table replaces lp_solve altogether.
struct table_workspace {
    scaled_widths scaled;
    std::vector<double> value;
    std::vector<int> choice;
};
table_workspace make_table_workspace(const problem_data& problem);

// An optimal pattern, ties broken by the table or the search rather than as lp_solve's branch and
// bound would; by price_pattern only where the search runs out of nodes and there is no table.
pricing_result price_pattern_table(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                   table_workspace& workspace, long long node_budget = lp_knapsack_nodes,
                                   const deadline_point* deadline = nullptr);

// --- the bounded knapsack (knapsack_bounded.cpp) ---

struct bounded_workspace {
    scaled_widths scaled;
    std::vector<double> value;
    std::vector<unsigned char> taken;  // whether a chunk was taken, by chunk and capacity
};
// Shares the table's scaling: usable where the table is.
bounded_workspace make_bounded_workspace(const problem_data& problem);

// The most valuable pattern that cuts at most bounds[i] pieces of type i (bounds 1..n), for the
// residual problems of the best-plan search: a dynamic program where the workspace allows, else the
// branch-and-bound search (the best pattern it met, should it run out of nodes: this pricing only
// guides the search's relaxations).
pricing_result price_bounded_pattern(const problem_data& problem, const double* duals,
                                     const std::vector<long long>& bounds, std::vector<int>& counts,
                                     bounded_workspace& workspace, const deadline_point* deadline = nullptr);

// --- the knapsack under subset-row cuts (knapsack_cuts.cpp) ---

// A {0, 1/2} cut of the covering master (the rank-1 Chvatal-Gomory cut of some demand rows, each
// with multiplier 1/2): every plan cuts, summed over its rolls, at least ceil(d(S) / 2) of each roll's
// ceil(a(S) / 2), where S is the cut's rows, d(S) their demands' sum and a(S) a pattern's pieces of
// their types. It cuts off a relaxation only where d(S) is odd; over three rows it is the subset-row cut.
struct subset_row {
    std::vector<int> rows;  // ascending, 1..n
};

// A pattern's entry in the cut: ceil(a(S) / 2), counts indexed 1..n.
long long subset_row_entry(const subset_row& cut, const std::vector<long long>& counts);

struct cut_pricing_result {
    pricing_result priced;  // counts' value under the duals and the cut duals; exact as for any knapsack
    // No pattern is worth more: priced.value where exact, else the knapsack over the duals with
    // each cut's dual halved onto its rows, plus half of every cut dual.
    double upper = 0.0;
    long long nodes = 0;  // branches of the search over the cuts' types
};

// The most valuable pattern, at most bounds[i] pieces of type i, worth sum duals[i] * a_i plus
// cut_duals[c] * subset_row_entry(cuts[c]) (every dual at least 0): a table over the roll's whole
// capacity for the types no cut with a dual above 0 holds, and a branch-and-bound search over the
// pieces of the others, bounded by a table per search depth. The widths must be whole at the
// scale given (usable); after node_limit branches, or past the deadline, the best pattern met, not
// exact.
cut_pricing_result price_cut_pattern(const problem_data& problem, const scaled_widths& scaled, const double* duals,
                                     const std::vector<subset_row>& cuts, const double* cut_duals,
                                     const std::vector<long long>& bounds, std::vector<int>& counts,
                                     long long node_limit, const deadline_point* deadline = nullptr);
