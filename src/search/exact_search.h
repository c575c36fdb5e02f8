// The exact search of small instances: the cheapest plan by dynamic programming over what is left
// to cut and the stock left, for the best-plan search to prove its plan by.
#pragma once

#include <vector>

#include "master/master.h"
#include "master/solver.h"
#include "problem/problem.h"
#include "problem/limits.h"

struct exact_limits {
    long long states = 0;  // the states (open demand times stock left) it may hold
    long long nodes = 0;   // the patterns it may try, over all states
    const deadline_point* deadline = nullptr;  // none where null
};

// Appends every maximal pattern of roll type k (no further piece of a type still below its demand
// fits, and no type cut beyond its demand) while patterns holds at most `limit`; false past that,
// past node_limit branches of the search (demands of 1 make as many as subsets of the types), or
// once the deadline, if given, has passed.
bool maximal_patterns(const problem_data& problem, const std::vector<roll_type>& types, int k, std::size_t limit,
                      std::vector<pattern>& patterns, const deadline_point* deadline = nullptr,
                      long long node_limit = maximal_pattern_nodes);

// Rolls of one pattern in a plan.
struct pattern_rolls {
    pattern p;
    long long rolls = 0;
};

// The states the exact search over the instance on the roll types holds: the product of every
// demand plus one and of every limited roll type's count plus one (a count above the pieces to cut
// as that many).
double exact_state_count(const problem_data& problem, const std::vector<roll_type>& types);

// The cheapest plan of the instance on the roll types (each roll its type's cost, no type cut more
// often than its count): its rolls in `plan` and its cost in `cost`. Where no plan exists, true with
// cost infinite. False, with nothing claimed, where the states would number more than the limits
// allow, the nodes run out, a plan would take more than exact_depth rolls (the search recurses
// once per roll) or the deadline passes.
bool exact_plan(const problem_data& problem, const std::vector<roll_type>& types, const exact_limits& limits,
                std::vector<pattern_rolls>& plan, double& cost);
