// The oracle of optimality claims on tiny instances: every pattern that fits one roll, the
// relaxation over all of them, and the fewest rolls by exhaustive search.
#pragma once

#include <vector>

#include "problem/problem.h"

// Every non-empty pattern that fits one roll (pattern_capacity, as every plan is checked), as dense
// counts: entry i-1 the pieces of type i.
std::vector<std::vector<int>> fitting_patterns(const problem_data& problem);

// The linear relaxation over every fitting pattern (lp_solve's simplex on the whole master).
double exhaustive_relaxation(const problem_data& problem);

// The fewest rolls that cut every demand, by search over what is left to cut: some roll cuts a
// piece of the first type still demanded, so only those patterns are tried.
long long exhaustive_rolls(const problem_data& problem);
