// The oracle of optimality claims on tiny instances: every pattern that fits one roll, the
// relaxation over all of them, and the cheapest plan by exhaustive search, over one roll width or
// several roll types.
#pragma once

#include <limits>
#include <vector>

#include "master/master.h"
#include "problem/problem.h"

// Every non-empty pattern that fits one roll (pattern_capacity, as every plan is checked), as dense
// counts: entry i-1 the pieces of type i.
std::vector<std::vector<int>> fitting_patterns(const problem_data& problem);

// The linear relaxation over every fitting pattern (lp_solve's simplex on the whole master).
double exhaustive_relaxation(const problem_data& problem);

// The fewest rolls that cut every demand: cheapest_plan on the file's roll alone.
long long exhaustive_rolls(const problem_data& problem);

// No plan exists.
constexpr double no_plan = std::numeric_limits<double>::infinity();

// The least cost of any plan that cuts every demand from the roll types (each roll its type's cost,
// no type cut more often than its count), or no_plan: by search over what is left to cut and the
// stock left, where some roll cuts a piece of the first type still demanded, so only those
// patterns are tried. Exponential: for a handful of types with demands of a few pieces.
double cheapest_plan(const problem_data& problem, const std::vector<roll_type>& types);

// Every pattern of a roll of `width` that cuts at most most[i] pieces of type i (most 1..n) and at
// least one piece, as dense counts (entry i-1 the pieces of type i).
std::vector<std::vector<int>> all_patterns(const problem_data& problem, double width, const std::vector<int>& most);
