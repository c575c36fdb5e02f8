// An exact integer knapsack by depth-first branch and bound, for capacities too large for a table.
#pragma once

#include <chrono>
#include <vector>

struct knapsack_search_result {
    bool complete = false;  // the search ended within its node budget and deadline: best and second are exact
    double best = 0.0;      // value of counts (0 for the empty pattern)
    double second = 0.0;    // best value of any other pattern; -HUGE_VAL where there is none, and
                            // only a lower bound on it when the search did not look for one
    std::vector<int> counts;  // pieces of type i at index i-1: a most valuable pattern found
    long long nodes = 0;      // branches visited
};

// Maximises the sum of values[i] * x[i] over whole x[i] >= 0 (at most bounds[i] where bounds is
// given) such that the sum of widths[i] * x[i] is at most pattern_capacity(capacity); types are
// 1..n with n = widths.size() - 1, entry 0 of each array unused (values as the master's duals). With with_second, second is the best value over every other
// pattern (distinct counts); otherwise the search prunes at best, which is cheaper, and leaves out
// the items worth nothing. After node_limit branches, or once the deadline (if given) has passed,
// the search stops with complete false and the best pattern met so far. With max_pieces above 0 a
// pattern holds at most that many pieces in all (the knife limit).
knapsack_search_result search_knapsack(const double* values, const std::vector<double>& widths,
                                       double capacity, const std::vector<long long>* bounds, bool with_second,
                                       long long node_limit,
                                       const std::chrono::steady_clock::time_point* deadline = nullptr,
                                       long long max_pieces = 0);
