// First fit decreasing over a demand: every piece into the first roll it fits, widest pieces first.
#pragma once

#include <vector>

#include "problem/problem.h"

// Packs demand[i] pieces of type i (demand 1..n) and returns the rolls, each as its counts: entry
// i-1 the pieces of type i. Widths must fit the roll.
std::vector<std::vector<int>> first_fit_rolls(const problem_data& problem, const std::vector<long long>& demand);
