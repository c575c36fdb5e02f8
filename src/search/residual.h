// The residual problems of the best-plan search: what is still to be cut once some rolls are fixed,
// solved as a relaxation of its own with patterns priced for it.
#pragma once

#include <cstdio>
#include <vector>

#include "search/best_plan.h"
#include "pricing/pricing.h"
#include "master/master.h"
#include "problem/problem.h"

// The bounded pricing of every roll type: the instance on each roll and a workspace for each.
struct bounded_pricing {
    std::vector<problem_data> rolls;            // problem_on_roll
    std::vector<std::vector<int>> too_wide;     // per roll type, the items it cannot hold
    std::vector<bounded_workspace> workspaces;  // unusable tables where the search has none
    std::vector<double> masked;                 // duals with the items a roll cannot hold at 0
};

// Workspaces for every roll type where fast (the table may guide), else lp_solve's search alone.
bounded_pricing make_bounded_pricing(const problem_data& problem, const std::vector<roll_type>& types, bool fast);

// The search's state: every pattern it knows (the master's columns), the rolls fixed of each, the
// demand still open and the stock still left.
struct search_state {
    std::FILE* out;
    const problem_data& problem;
    const std::vector<roll_type>& types;
    const std::vector<double>& roll_labels;  // as the report names roll widths; empty for one width
    lprec* master;
    std::vector<pattern>& patterns;      // the plan's patterns, index j-1 for column j
    pattern_index known;                  // the column of each of them, found in constant time
    std::vector<long long> fixed;         // rolls of each column in the plan under construction
    std::vector<long long> residual;      // 1..n, the demand the fixed rolls leave open
    std::vector<long long> remaining;     // per roll type, the rolls its stock has left; below 0 unlimited
    // Cleared once lp_solve's knapsack ran out of its nodes on a residual problem: pricing the later
    // ones would pay that search again and again for patterns the relaxation only guides.
    bool pricing = true;
    long long work = 0;                   // simplex work of the residual solves so far
    outcome refused;                      // the first call lp_solve refused: the search stops there
};

// A search over the plan's patterns, nothing fixed.
search_state make_search_state(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                               const std::vector<double>& roll_labels, lprec* master, std::vector<pattern>& patterns);

// Whether the residual solves have used up the dives' simplex work.
bool dive_work_spent(const search_state& s, const best_plan_settings& settings);

// The column of the pattern, 0-based, adding it to the master, the plan and the search (printed as
// the search's pattern line) where it is new; -1 when lp_solve cannot add it, the call it refused
// left in s.refused.
int search_column(search_state& s, const pattern& p);

// Recomputes the open demand and the stock left from the fixed rolls.
void update_residual(search_state& s);

// The basic variables of a residual solve, each a row's slack (its row, from 1) or a master column
// (-1 - its index), so that the next residual model, whose columns differ, can start from it.
using residual_basis = std::vector<int>;

// Solves the residual problem in a model of its own: its rows the open demand and the stock left,
// its columns the patterns that cut no more of any type than is open, on roll types with rolls left
// (never those in excluded), with patterns priced and added until none pays. Fills x with the
// relaxation's rolls per column and value with its objective; returns the status of its last solve.
// Where warm is given, the first solve starts from its basis where it holds one (its columns that
// are in this model, slacks in place of the others, by the dual simplex) and warm is left the basis
// of the last solve. Prices nothing once the dives' work is spent. Where lp_solve refuses a call,
// returns NOMEMORY with the call in s.refused.
int solve_residual(search_state& s, const best_plan_settings& settings, bounded_pricing& pricing,
                   const std::vector<int>& excluded, residual_basis* warm, std::vector<double>& x, double& value);
