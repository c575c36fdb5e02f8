// The pricing knapsack: the most valuable pattern of one roll for the master's dual values.
#pragma once

#include <cstdio>
#include <vector>

#include "problem/problem.h"

struct pricing_result {
    int status = 0;     // what lp_solve's solve returned for the knapsack (OPTIMAL where it was not needed)
    double value = 0.0; // sum of duals[i] * counts[i-1]
};

// Builds, solves and deletes an integer knapsack over one roll whose objective row is duals (entry 0
// unused, entry i the dual of row i). Fills counts[0..n-1] with the pieces of each type and prints
// the knapsack's timing line to out (none when out is null). The reference for price_pattern_fast.
pricing_result price_pattern(std::FILE* out, const problem_data& problem, const double* duals,
                             std::vector<int>& counts);

// What the fast pricing keeps from pass to pass: the widths as whole numbers and the tables of its
// dynamic program over the roll's capacity.
struct pricing_workspace {
    bool usable = false;           // widths and roll are whole at a small scale and the table is small
    long long capacity = 0;        // the roll width, scaled
    std::vector<long long> weights;  // 1..n, scaled widths
    std::vector<double> best, second;  // best and second-best value of distinct patterns, by capacity
    std::vector<double> value;         // best value by capacity, for the reconstruction
    std::vector<int> choice;           // item added last at that capacity, 0 for none
    std::vector<unsigned char> taken;  // bounded program: whether a chunk was taken, by chunk and capacity
};

// Sets the workspace up for an instance: usable only where every width and the roll are whole
// numbers after scaling by a power of ten up to 10^4, and the table stays below its size limit
// (larger for table_only: pricing by the table alone needs one pass where the guided one needs two).
pricing_workspace make_pricing_workspace(const problem_data& problem, bool table_only = false);

// The knapsack optimum computed exactly by a dynamic program over the capacity. Where that optimum is
// unique by a clear margin and not near the pricing threshold, it is lp_solve's answer and no model is
// solved; otherwise lp_solve solves the knapsack as price_pattern does, told to stop as soon as it
// reaches the known optimum. Same counts and value as price_pattern; falls back to it where the
// workspace is not usable.
pricing_result price_pattern_fast(std::FILE* out, const problem_data& problem, const double* duals,
                                  std::vector<int>& counts, pricing_workspace& workspace);

// The knapsack optimum by the dynamic program alone (the workspace must be usable).
double knapsack_optimum(const double* duals, int n, pricing_workspace& workspace);

// An optimal pattern from the dynamic program alone, ties broken by the table rather than as
// lp_solve's branch and bound would; for the best-plan search, whose patterns need only be optimal.
// Falls back to price_pattern where the workspace is not usable.
pricing_result price_pattern_table(std::FILE* out, const problem_data& problem, const double* duals,
                                   std::vector<int>& counts, pricing_workspace& workspace);

// The most valuable pattern that cuts at most bounds[i] pieces of type i (bounds 1..n), for the
// residual problems of the best-plan search: a dynamic program where the workspace allows, else
// lp_solve's knapsack with those bounds. Prints nothing.
pricing_result price_bounded_pattern(const problem_data& problem, const double* duals,
                                     const std::vector<long long>& bounds, std::vector<int>& counts,
                                     pricing_workspace& workspace);
