// The search for a plan that cuts the demand exactly from a given list of patterns, at no more
// than a cost: where the list holds every pattern a cheaper plan may cut (gap_patterns.h), a search
// that ends with none proves the plan in hand.
#pragma once

#include <vector>

#include "master/master.h"
#include "master/solver.h"
#include "problem/problem.h"

struct cover_limits {
    long long nodes = 0;                       // nodes of the search, each one linear program
    long long iterations = 0;                  // simplex iterations of each node's program
    const deadline_point* deadline = nullptr;  // none where null
    // Each program priced by Dantzig's rule, with lp_solve's anti-degeneracy where it stalls: over
    // lists of thousands of patterns its default pricing went round degenerate vertices without end.
    bool anti_degenerate = false;
};

struct cover_result {
    bool exhausted = false;          // every node closed: no such plan exists
    long long nodes = 0;             // nodes solved
    std::vector<long long> rolls;    // rolls of each pattern of a plan found; empty for none
    outcome refused;                 // a call lp_solve refused, which ends the search
};

// Branch and bound over the patterns for a plan that cuts every type's demand exactly, within the
// stock's counts, at a cost of at most target. Each node fixes rolls of some patterns and bounds
// others; its linear program (the open demand as equalities) gives duals whose Lagrangian bound,
// summed here over every column's upper bound, closes it where it lies above the target, and it
// closes too where some open type fits no pattern left. An open node branches on the first pattern
// its program cuts a fractional number of times: at least that number rounded up, or at most it
// rounded down. Stops at the first plan found, or past a limit (nothing claimed then).
cover_result cover_exactly(const problem_data& problem, const std::vector<roll_type>& types,
                           const std::vector<pattern>& patterns, double target, const cover_limits& limits);
