// The oracle of every optimality claim: the cheapest plan of a tiny instance by exhaustive search.
#pragma once

#include <limits>
#include <vector>

#include "master/master.h"
#include "problem/problem.h"

// No plan exists.
constexpr double no_plan = std::numeric_limits<double>::infinity();

// The least cost of any plan that cuts every demand from the roll types (each roll its type's cost,
// no type cut more often than its count), or no_plan. Exponential: for a handful of types with
// demands of a few pieces.
double cheapest_plan(const problem_data& problem, const std::vector<roll_type>& types);

// Every pattern of a roll of `width` that cuts at most most[i] pieces of type i (most 1..n) and at
// least one piece, as dense counts (entry i-1 the pieces of type i).
std::vector<std::vector<int>> all_patterns(const problem_data& problem, double width, const std::vector<int>& most);
