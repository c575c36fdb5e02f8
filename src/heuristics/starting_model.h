// The four starting models of the option table as data: the item order each works in and the
// patterns it cuts, numbered in that order, from which the master model is built.
#pragma once

#include <chrono>
#include <vector>

#include "heuristics/random_fill.h"
#include "master/master.h"
#include "problem/problem.h"

struct starting_model {
    // Entry i (1..n): the given instance's type that is type i of the patterns (items_by_width);
    // entry 0 is unused. The run puts its instance in this order (reorder_items) before solving.
    std::vector<int> order;
    pattern_set patterns;
    // The random fill's tries and the rolls of its best one, the master's early-stop value; no
    // tries for the other three.
    std::vector<fill_try> tries;
    int best_rolls = 0;
};

// "/o", the default: the given order; one pattern per type, as many pieces of it as fit.
starting_model one_cut_start(const problem_data& problem);

// "/c": widest first; n greedy patterns.
starting_model chvatal_start(const problem_data& problem);

// "/f": widest first; first-fit-decreasing patterns that cover every demand.
starting_model ffd_start(const problem_data& problem);

// "/p": narrowest first; the distinct patterns of the best of five random-fill tries (fewer where a
// deadline is given and passes).
starting_model random_fill_start(const problem_data& problem, draw_state& draws,
                                 const std::chrono::steady_clock::time_point* deadline = nullptr);
