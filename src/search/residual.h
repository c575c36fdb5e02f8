// The residual problems of the best-plan search: what is still to be cut once some rolls are fixed,
// solved as a relaxation of its own with patterns priced for it.
#pragma once

#include <cmath>
#include <cstdio>
#include <vector>

#include "search/best_plan.h"
#include "search/exact_search.h"
#include "search/gap_patterns.h"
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
    // The patterns are every one a cheaper plan may cut (gap_patterns.h): a residual solve prices
    // none, and a tree's node is bounded by its own columns, their upper bounds included.
    bool complete = false;
    long long work = 0;                   // simplex work of the residual solves so far
    outcome refused;                      // the first call lp_solve refused: the search stops there
};

// A search over the plan's patterns, nothing fixed. With master null the patterns are the search's
// own: new ones are neither added to a model nor printed.
search_state make_search_state(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                               const std::vector<double>& roll_labels, lprec* master, std::vector<pattern>& patterns);

// Whether the residual solves have used up the dives' simplex work.
bool dive_work_spent(const search_state& s, const best_plan_settings& settings);

// The column of the pattern, 0-based, adding it to the master, the plan and the search (printed as
// the search's pattern line) where it is new; -1 when lp_solve cannot add it, the call it refused
// left in s.refused.
int search_column(search_state& s, const pattern& p);

// Adds each pattern's rolls to `rolls` (one entry per column of s.patterns, grown with them), its
// column added by search_column where new; false where lp_solve refused one (in s.refused).
bool add_pattern_rolls(search_state& s, const std::vector<pattern_rolls>& plan, std::vector<double>& rolls);

// Recomputes the open demand and the stock left from the fixed rolls.
void update_residual(search_state& s);

// The basic variables of a residual solve, each a row's slack (its row, from 1) or a master column
// (-1 - its index), so that the next residual model, whose columns differ, can start from it.
using residual_basis = std::vector<int>;

// Solves the residual problem in a model of its own: its rows the open demand and the stock left,
// its columns the patterns that cut no more of any type than is open, on roll types with rolls left
// (never those in excluded), with patterns priced and added until none pays. Fills x with the
// relaxation's rolls per column and value with its objective; returns the status of its last solve.
// Where warm is given, the first solve starts from its basis (by the dual simplex) where it holds
// one: a basic column the model lacks (excluded, or cutting more than is open) joins a tree's node
// bounded to no rolls, and in a dive's step gives its place to a slack. warm is left the basis of
// the last solve. Prices nothing once the dives' work is spent. Where lower is given, it is raised
// to the best Lagrangian bound of the passes (as node->bound below), which no plan of the residual
// problem costs less than, and left as it was where no pass was priced exactly. Where lp_solve refuses a call, returns NOMEMORY with the call in
// s.refused.
//
// A node of the search tree asks three things more (node non-null): its columns' upper bounds;
// where the single-type column an open type needs is excluded or bounded, the same type with fewer
// pieces stands for it (only where every such column is is the node called infeasible); and
// node->bound, the best Lagrangian bound of its passes, which holds however the pricing ended.
struct node_solve {
    // No plan of the residual problem that avoids the excluded patterns costs less: over the
    // passes whose every knapsack was exact, (open demand . y + stock left . stock duals) / rho,
    // the duals y of the pass and rho its pricing value over every pattern of the residual (the
    // excluded ones too, which only weakens it). -HUGE_VAL where no pass was priced exactly.
    double bound = -HUGE_VAL;
    gap_duals duals;  // the duals of that bound
    // Per column, the most rolls of it the node's plans may cut in all (the fixed ones included);
    // below 0, or past the vector's end, no bound. Null for none.
    const std::vector<long long>* upper = nullptr;
    // The relaxation of the gap's duals (gap_patterns.h): each demand row's right-hand side raised
    // by so much (indexed 1..n; null for none), which takes the simplex to another vertex of the
    // duals, and every pass priced until no pattern is worth more than its cost by more than the
    // sums' rounding: a bound short of the optimum by pricing_threshold lets through every pattern
    // of a reduced cost below that share, more than 300,000 of them on ANI_402_10000_NR_23.
    const std::vector<double>* raise = nullptr;
    bool priced_out = false;
};
int solve_residual(search_state& s, const best_plan_settings& settings, bounded_pricing& pricing,
                   const std::vector<int>& excluded, std::vector<double>& x, double& value,
                   node_solve* node = nullptr, residual_basis* warm = nullptr, double* lower = nullptr);

// The pricing value of duals d (demand and stock, as gap_duals holds them) over every pattern of the
// residual problem, in d.rho, and their bound on its plans, in d.bound: false where a knapsack was
// not exact or failed.
bool price_gap_duals(search_state& s, bounded_pricing& pricing, gap_duals& d, const deadline_point* deadline);

// Whether the fixed rolls leave any demand open.
bool residual_left(const search_state& s);

// The cost of rolls per column: whole rolls fixed, or a plan's rolls.
double cost_of(const search_state& s, const std::vector<long long>& fixed);
double cost_of_rolls(const search_state& s, const std::vector<double>& rolls);

// The most rolls of column j, at most `wanted`, that the residual and the stock left allow.
long long rolls_allowed(const search_state& s, int j, long long wanted);

// How far a cost may lie above another and still be no worse: half the cost unit, where costs have
// one (every plan's cost is then a multiple of it), else the tolerance of the verdict.
double slack(const best_plan_settings& settings);

// Whether the rolls are whole and cover the demand within the stock.
bool covers(const search_state& s, const std::vector<double>& rolls);
