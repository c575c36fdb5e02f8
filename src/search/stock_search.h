// The best-plan search of "/b" with several roll types: residual rounding that respects the stock
// counts, a first-fit finish on the cheapest stock, then a bounded branch and bound.
#pragma once

#include <cstdio>
#include <vector>

#include "colgen/multi_stock.h"
#include "colgen/stock_model.h"
#include "problem/limits.h"

struct stock_search_settings {
    double bound = 0.0;  // no plan costs less
    double unit = 0.0;   // every plan's cost is a multiple of it; 0 for none
    bool price = true;   // may add patterns (not after "/1")
    const deadline_point* deadline = nullptr;  // every solve, pricing and step looks at it; null for none
    // The search's counts, from problem/limits.h.
    int backtrack_limit = stock_backtrack_limit;  // undone dive steps in each dive, where the unit is coarse
    double one_roll_gap = ::one_roll_gap;  // the one-roll dive runs where the first is this far above the bound
    long long one_roll_step_limit = ::one_roll_step_limit;  // its steps of one roll, then whole parts
    long long node_limit = search_node_limit;  // branch-and-bound nodes
    long long enumerated_node_limit = ::enumerated_node_limit;  // the same over every maximal pattern
    std::size_t enumeration_limit = ::enumeration_limit;  // maximal patterns over all roll types, then none
};

// Appends every maximal pattern of roll type k (no further piece of a type still below its demand
// fits, and no type cut beyond its demand) while patterns holds at most `limit`; false past that,
// or once the deadline, if given, has passed.
bool maximal_patterns(const problem_data& problem, const std::vector<roll_type>& types, int k, std::size_t limit,
                      std::vector<pattern>& patterns, const deadline_point* deadline = nullptr);

// Packs demand[i] pieces of type i (1..n) first fit, widest first, opening a roll of the cheapest
// stock per width that holds the piece and has rolls left (remaining[k], below 0 unlimited).
// Returns the rolls grouped into patterns with their counts; false where the stock runs out.
bool first_fit_stock(const problem_data& problem, const std::vector<roll_type>& types,
                     const std::vector<long long>& demand, std::vector<long long> remaining,
                     std::vector<std::pair<pattern, long long>>& rolls);

// From the master's columns (result.result.patterns): dives that fix rolls of the columns the
// residual relaxation uses, within the stock left, and solve again until every demand is covered
// (first fit for the rest); where small enough, every maximal pattern is added; then, above the
// bound, lp_solve's branch and bound over all columns with the best dive as cutoff. Patterns it
// adds are printed and added to the master. Fills the rolls, search_complete and search_exhaustive.
// Where lp_solve refuses a call, stops there and names it.
outcome search_stock_plan(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                          stock_master& master, const std::vector<double>& labels,
                          const stock_search_settings& settings, stock_plan& result);
