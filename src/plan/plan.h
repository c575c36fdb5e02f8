// The plan as data: what column generation and the best-plan search return, and its verdict.
#pragma once

#include <string>
#include <vector>

#include "master/master.h"

// How pricing ended.
enum class pricing_end {
    converged,          // no pattern was worth 1.000001 or more: the relaxation is optimal
    bound_proven,       // a best-plan run stopped once z / v proved the rounded bound
    column_limit,       // the limit of priced columns was reached, the relaxation unproven
    deadline,           // a "/t:" limit ended pricing, the relaxation unproven
    stopped_after_one,  // "/1": the starting model was solved once and nothing priced
    solve_limit,        // a master solve ran out of its iteration budget, the relaxation unproven
    inexact,            // the knapsack's answer proved nothing: its search ran out of nodes, or its
                        // pattern did not fit the roll and, cut down, was not worth adding
    work_limit,         // a best-plan run's master solves used up their simplex work, the relaxation unproven
};

struct plan {
    std::vector<pattern> patterns;  // every column of the master model in order: pat_1 is patterns[0]
    std::vector<double> rolls;      // rolls cut with each pattern, same index; 0 for unused ones
    double total_rolls = 0.0;       // the integer solution's objective value
    double relaxation = 0.0;        // z, the last master LP value
    double pricing_value = 0.0;     // v, the last pricing value (the report's marginal cost is v - 1)
    pricing_end ended = pricing_end::converged;
    double bound = 0.0;             // the rounded relaxation: no plan uses fewer rolls
    double dual_bound = 0.0;        // a best-plan run's best bound from priced duals, proven or not
    bool search_complete = true;    // the integer phase was not cut short by a budget or a deadline
    int passes = 0;                 // priced columns added by column generation
    double added_rolls = 0.0;       // rolls added where the solver's answer cut less than a demand
    int stalled_solves = 0;         // master solves that ran out of their iterations
    int recovered_solves = 0;       // of those, the ones solved on the model built anew
    long long knife_limit = 0;      // "/k:": the most pieces a pattern may hold; 0 for none
    bool setups = false;            // "/s": the plan has the fewest distinct patterns found
    double setup_cost = 0.0;        // "/s:COST", the cost of a distinct pattern; 0 for "/s"
};

// What is wrong with the plan, or "" when it is sound: every used pattern fits the roll, every roll
// count is whole and not negative, and the rolls cut every demand.
std::string plan_fault(const problem_data& problem, const plan& p);

// lp_solve's tolerances are absolute: at demands in the millions its integer answer can cut a few
// pieces less than demanded, and its objective differ from the sum of its rolls. Rounds every roll
// count to the whole number it is within 1e-6 of and makes total_rolls their sum; then, for each
// type cut short, in order, adds the rolls needed of the pattern that holds the most pieces of it
// (the first such) and fits the roll, counted in added_rolls and total_rolls. Leaves a plan whose
// counts are not whole, or that uses a pattern wider than the roll, as it is: that is a fault.
void top_up_plan(const problem_data& problem, plan& p);

// Whether the relaxation the plan was rounded from is proven optimal (or its bound proven).
bool relaxation_proven(const plan& p);

// The report's verdict: true for "This should be the most optimal solution", printed only when the
// plan uses the proven bound's number of rolls.
bool plan_proven_optimal(const plan& p);
