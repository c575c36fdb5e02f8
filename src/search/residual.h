// The residual problems of the best-plan search: what is still to be cut once some rolls are fixed,
// solved as a relaxation of its own with patterns priced for it.
#pragma once

#include <cstdio>
#include <vector>

#include "search/best_plan.h"
#include "pricing/pricing.h"
#include "master/master.h"
#include "problem/problem.h"

// The search's state: every pattern it knows (the master's columns), the rolls fixed of each, and
// the demand still open.
struct search_state {
    std::FILE* out;
    const problem_data& problem;
    lprec* master;
    std::vector<pattern>& patterns;      // the plan's patterns, index j-1 for column j
    std::vector<long long> fixed;         // rolls of each column in the plan under construction
    std::vector<long long> residual;      // 1..n, the demand the fixed rolls leave open
    // Cleared once lp_solve's knapsack ran out of its nodes on a residual problem: pricing the later
    // ones would pay that search again and again for patterns the relaxation only guides.
    bool pricing = true;
    long long work = 0;                   // simplex work of the residual solves so far
    outcome refused;                      // the first call lp_solve refused: the search stops there
};

// Whether the residual solves have used up the dives' simplex work.
bool dive_work_spent(const search_state& s, const best_plan_settings& settings);

// Adds a pattern to the master, to the plan's patterns and to the search, and prints it
// as the search's "pat_N:" line. False when lp_solve cannot add it to the master, the call it
// refused left in s.refused.
bool add_search_column(search_state& s, pattern p);

// Recomputes the open demand from the fixed rolls.
void update_residual(search_state& s);

// Solves the residual problem in a model of its own: its rows the open demand, its columns the
// patterns that cut no more of any type than is open (never those in excluded), with patterns priced
// and added until none pays. Fills x with the relaxation's rolls per column and value with its
// objective; returns the status of its last solve. Prices nothing once the dives' work is spent.
// Where lp_solve refuses a call, returns NOMEMORY with the call in s.refused.
int solve_residual(search_state& s, const best_plan_settings& settings, bounded_workspace& workspace,
                   const std::vector<int>& excluded, std::vector<double>& x, double& value);
