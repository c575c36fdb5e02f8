// The oracle of optimality claims on tiny instances: every pattern that fits a roll, the relaxation
// over all of them, the cheapest plan over one roll width or several by exhaustive search (with one
// width, cheapest_plan(problem, file_roll_only(problem)) is the fewest rolls), and the plan of
// fewest distinct patterns.
#pragma once

#include <limits>
#include <vector>

#include "master/master.h"
#include "problem/problem.h"

// Every non-empty pattern that fits one roll (pattern_capacity, as every plan is checked) and holds
// no more pieces than the knife limit (problem.max_pieces, where set), as dense counts: entry i-1
// the pieces of type i.
std::vector<std::vector<int>> fitting_patterns(const problem_data& problem);

// The linear relaxation over every fitting pattern (lp_solve's simplex on the whole master).
double exhaustive_relaxation(const problem_data& problem);

// The best plan counting its distinct patterns: without a set-up cost the fewest patterns among
// the plans of the fewest rolls, with one the least rolls plus set-up cost per pattern (its rolls
// and patterns; of equal values the fewer rolls). By search over what is left to cut: some pattern
// cuts the first type still demanded, once, as often as the plan cuts it, and holds only types
// still demanded (pieces of others could be left out of it).
struct setup_optimum {
    long long rolls = 0;
    int patterns = 0;
};
setup_optimum exhaustive_setups(const problem_data& problem, double setup_cost);

// No plan exists.
constexpr double no_plan = std::numeric_limits<double>::infinity();

// The least cost of any plan that cuts every demand from the roll types (each roll its type's cost,
// no type cut more often than its count; the file's roll alone, cost 1, gives the fewest rolls), or
// no_plan: by search over what is left to cut and the
// stock left, where some roll cuts a piece of the first type still demanded, so only those
// patterns are tried. Exponential: for a handful of types with demands of a few pieces.
double cheapest_plan(const problem_data& problem, const std::vector<roll_type>& types);

// Every pattern of a roll of `width` that cuts at most most[i] pieces of type i (most 1..n) and at
// least one piece, within the knife limit where set, as dense counts (entry i-1 the pieces of type i).
std::vector<std::vector<int>> all_patterns(const problem_data& problem, double width, const std::vector<int>& most);
