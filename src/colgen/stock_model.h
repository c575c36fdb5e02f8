// The master model with several roll types and its pricing: one column per pattern and roll type,
// a stock row per limited roll type, and one knapsack table that prices every roll type at once.
#pragma once

#include <vector>

#include "colgen/multi_stock.h"
#include "pricing/pricing.h"
#include "master/solver.h"
#include "problem/problem.h"

// The instance with roll type k's width as its roll, so that the single-roll helpers (fit, bound,
// lp_solve's knapsack) work on it unchanged.
problem_data problem_on_roll(const problem_data& problem, const roll_type& type);

// Whether the pattern's pieces, kerf included, fit a roll of its own roll type.
bool fits_roll_type(const problem_data& problem, const std::vector<roll_type>& types, const pattern& p);

// The master: rows 1..n are the demand rows (>= demand), then one row (<= count) per limited roll
// type in type order; stock_row[k] is roll type k's row, or 0 where it is unlimited.
struct stock_master {
    lp_handle lp;
    std::vector<int> stock_row;
    outcome refused;  // where lp is empty: the call lp_solve refused building it
};

// The master's rows, without columns. Empty handle when lp_solve cannot build it.
stock_master build_stock_master(const problem_data& problem, const std::vector<roll_type>& types);

// Adds the pattern as the master's next column: its roll type's cost (times cost_scale), its pieces,
// 1 in its roll type's stock row, named pat_N, without an upper bound; a failure names the call
// lp_solve refused.
outcome add_stock_column(const problem_data& problem, const std::vector<roll_type>& types, stock_master& master,
                      const pattern& p, double cost_scale = 1.0);

// Dense counts of a sparse pattern: entry i-1 the pieces of type i.
std::vector<int> dense_counts(const pattern& p, int n);

// One table of the unbounded knapsack over the widest roll type's capacity, which holds the best
// pattern of every narrower capacity too, where every width is whole after scaling by a power of
// ten up to 10^4; else lp_solve's knapsack once per roll type.
struct stock_pricing {
    bool table = false;
    long long capacity = 0;
    std::vector<long long> weights;     // 1..n
    std::vector<long long> capacities;  // per roll type
    std::vector<double> value;          // best value by capacity
    std::vector<int> choice;            // item taken last at that capacity, 0 for none
    std::vector<problem_data> rolls;    // the instance on each roll type, for lp_solve's knapsack
};
stock_pricing make_stock_pricing(const problem_data& problem, const std::vector<roll_type>& types);

// For the demand duals (entry i the dual of row i, 1..n) the most valuable pattern of every roll
// type: counts[k] and values[k] for roll type k, each fitting its roll. Returns the status of the
// last lp_solve solve (OPTIMAL where the table priced), SUBOPTIMAL where a knapsack ran out of its
// nodes (its pattern the best found, which bounds nothing), and adds the solving time to seconds.
// Where the deadline, if given, passes, pricing stops there with SUBOPTIMAL as well.
int price_roll_types(const problem_data& problem, const std::vector<roll_type>& types, const double* duals,
                     stock_pricing& pricing, std::vector<std::vector<int>>& counts, std::vector<double>& values,
                     double& seconds, const deadline_point* deadline = nullptr);

// The same with counts[k][i-1] at most bounds[i] (bounds 1..n), for the residual problems of the
// search, and only for the roll types with wanted[k] set: a 0/1 table over chunks of each type's
// bound where the table is usable and small enough, else lp_solve's knapsack with those bounds;
// SUBOPTIMAL as above.
int price_roll_types_bounded(const problem_data& problem, const std::vector<roll_type>& types, const double* duals,
                             const std::vector<long long>& bounds, const std::vector<bool>& wanted,
                             stock_pricing& pricing, std::vector<std::vector<int>>& counts,
                             std::vector<double>& values, const deadline_point* deadline = nullptr);
