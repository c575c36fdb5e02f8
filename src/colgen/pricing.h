// The pricing knapsack: the most valuable pattern of one roll for the master's dual values.
#pragma once

#include <cstdio>
#include <vector>

#include "problem/problem.h"

struct pricing_result {
    int status = 0;     // what lp_solve's solve returned for the knapsack
    double value = 0.0; // sum of duals[i] * counts[i-1]
};

// Builds, solves and deletes an integer knapsack over one roll whose objective row is duals (entry 0
// unused, entry i the dual of row i). Fills counts[0..n-1] with the pieces of each type and prints
// the knapsack's timing line.
pricing_result price_pattern(std::FILE* out, const problem_data& problem, const double* duals,
                             std::vector<int>& counts);
