// The plan as data: what column generation and the best-plan search return, and its verdict.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "master/master.h"
#include "problem/limits.h"

// How pricing ended.
enum class pricing_end {
    converged,          // no pattern was worth pricing_threshold or more: the relaxation is optimal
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
    double total_rolls = 0.0;       // the integer solution's objective value, then the sum of its rolls
    double total_cost = 0.0;        // the rolls times their roll type's cost; total_rolls with one roll type
    double relaxation = 0.0;        // z, the last master LP value
    double pricing_value = 0.0;     // v, the last pricing value (the report's marginal cost is v - 1)
    pricing_end ended = pricing_end::converged;
    double bound = 0.0;             // no plan costs less: the relaxation's bound rounded up to cost_unit
    double cost_unit = 1.0;         // every plan's cost is a multiple of it; 0 where the costs have none
    double least_cost = -HUGE_VAL;  // "/b" with several roll types: no plan costs less, the least cost
                                    // whole rolls add up to at or above bound; -HUGE_VAL where not found
    double least_cost_unit = 0.0;   // every cost whole rolls add up to is a multiple of it (with least_cost)
    double dual_bound = 0.0;        // a best-plan run's best bound from priced duals, proven or not
    bool search_complete = true;    // the integer phase was not cut short by a budget or a deadline
    bool search_exhaustive = false; // a branch and bound over every maximal pattern ended by itself
    long long tree_nodes = 0;       // nodes of the best-plan search's tree; 0 where it did not run
    bool tree_exhausted = false;    // that tree closed every node: no plan costs less
    long long gap_patterns = 0;     // the patterns that tree searched alone, all a cheaper plan may cut; 0 for every pattern
    // The climb over the totals whole rolls add up to (a "/b" run with several roll types): no plan
    // costs less than climb_bound, the total above the climb_totals ones its searches for an exact
    // cut closed, in climb_nodes nodes (-HUGE_VAL and 0 where none closed).
    double climb_bound = -HUGE_VAL;
    int climb_totals = 0;
    long long climb_nodes = 0;
    // The complete packing searches at the totals whole rolls add up to (a "/b" run with several
    // roll types): no plan costs less than completion_bound, the total above the completion_totals
    // ones they refuted, in completion_nodes nodes (-HUGE_VAL and 0 where none was refuted).
    double completion_bound = -HUGE_VAL;
    int completion_totals = 0;
    long long completion_nodes = 0;
    int cuts = 0;                   // subset-row cuts of the best-plan search's relaxation; 0 where none ran
    double cut_bound = -HUGE_VAL;   // no plan costs less: that relaxation's bound under its cuts
    bool names_proof = false;       // a "/b" run: the report and the JSON say what proves the plan
    int passes = 0;                 // priced columns added by column generation
    double added_rolls = 0.0;       // rolls added where the solver's answer cut less than a demand
    int stalled_solves = 0;         // master solves that ran out of their iterations
    int recovered_solves = 0;       // of those, the ones solved on the model built anew
    long long knife_limit = 0;      // "/k:": the most pieces a pattern may hold; 0 for none
    bool setups = false;            // "/s": the plan has the fewest distinct patterns found
    double setup_cost = 0.0;        // "/s:COST", the cost of a distinct pattern; 0 for "/s"
};

// The most a cost may lie above a bound and still count as equal to it.
double cost_tolerance(double cost);

// The largest unit of which every roll type's cost is a whole multiple (costs whole after scaling
// by at most 10^6), or 0 where there is none: 1 for the file's roll alone.
double common_cost_unit(const std::vector<roll_type>& types);

// The least cost that whole rolls of the types add up to (none cut more often than its count) at or
// above `bound`, which no plan then undercuts where no plan costs less than `bound`; unit gets the
// spacing every such total is a multiple of. -HUGE_VAL where the costs are not all whole multiples
// of 1 / S for an S up to lattice_scale_limit, where the totals to look through are more than
// lattice_total_limit, or where no total reaches the bound.
double least_cost_at_or_above(const std::vector<roll_type>& types, double bound, double& unit);

// The largest total whole rolls of the types add up to (none cut more often than its count) below
// `cost`: the most a plan cheaper than one of that cost can cost. -HUGE_VAL where the costs have no
// such measure (as above), where cost is more than lattice_total_limit measures, or where no total
// lies below it.
double largest_total_below(const std::vector<roll_type>& types, double cost);

// The cost of so many rolls of each pattern (rolls[j] of patterns[j]), summed in pattern order.
double rolls_cost(const std::vector<roll_type>& types, const std::vector<pattern>& patterns,
                  const std::vector<double>& rolls);

// x rounded up to the next multiple of unit (within whole_slack of a unit below it counts as on it); x
// itself where unit is 0.
double round_up_to_unit(double x, double unit);

// What the pattern of the given value is worth per unit of its roll type's cost: (value +
// stock_dual) / cost; on a roll type that costs nothing, infinite where it cuts anything of value.
double pricing_ratio(const roll_type& type, double value, double stock_dual);

// Whether a relaxation of value z whose pricing value (the largest pricing_ratio over every roll
// type) is rho proves its own bound: no plan costs less than z / rho (the duals scaled by 1 / rho
// are feasible), and that, rounded up to the cost unit, is what z rounds up to (with no unit:
// within cost_tolerance of z).
bool bound_proven_at(double z, double rho, double unit);

// What is wrong with the plan, or "" when it is sound: every used pattern fits its roll type, every
// roll count is whole and not negative, no roll type is cut more often than its count, and the
// rolls cut every demand.
std::string plan_fault(const problem_data& problem, const std::vector<roll_type>& types, const plan& p);

// lp_solve's tolerances are absolute: at demands in the millions its integer answer can cut a few
// pieces less than demanded, and its objective differ from the sum of its rolls. Rounds every roll
// count to the whole number it is within 1e-6 of and makes total_rolls and total_cost their sums;
// then, for each type cut short, in order, adds the rolls needed of the pattern that holds the most
// pieces of it (the first such) and fits its roll, where its stock allows them, counted in
// added_rolls; then trims it to the maximums (trim_to_maxima). Leaves a plan whose counts are not
// whole, or that uses a pattern wider than its roll, as it is: that is a fault.
void top_up_plan(const problem_data& problem, const std::vector<roll_type>& types, plan& p);

// Where the instance has maximums and the plan cuts more of a type than its maximum, leaves the
// pieces over it uncut, from the last used pattern that cuts the type backwards: all of them where
// its rolls hold no more than the excess, else as few from each of its rolls as make it up (one
// more from its first rolls than from the others). A pattern so trimmed is a pattern the plan holds
// already or a new one after them all; a roll left empty is not cut. The rolls and cost fall or
// stay; the excess pieces are trim of those rolls.
void trim_to_maxima(const problem_data& problem, const std::vector<roll_type>& types, plan& p);

// Whether the relaxation the plan was rounded from is proven optimal (or its bound proven).
bool relaxation_proven(const plan& p);

// What proves a plan optimal, where something does.
enum class proof_kind {
    none,
    bound,         // its cost meets the relaxation's bound, rounded up to the cost unit; with "/b"
                   // also the material's or the best exactly priced duals' where pricing did not converge
    exact_search,  // the exact search over every maximal pattern ended by itself
    cuts,          // its cost is within a cost unit above the bound of the relaxation with cuts
    tree,          // the search tree closed every node
    least_cost,    // its cost is the least that whole rolls add up to at or above the bound
    climb,         // no plan costs any less total whole rolls add up to: the climb's searches closed
    completion,    // no plan costs any less total whole rolls add up to: complete packing searches refuted them
};
proof_kind plan_proof(const plan& p);

// The report's verdict: true for "This should be the most optimal solution", printed only when the
// plan's cost is proven minimal (plan_proof): the relaxation proven and the cost at its bound, a
// branch and bound over every maximal pattern that ended by itself, or a search tree exhausted;
// never after "/1" or an integer phase cut short.
bool plan_proven_optimal(const plan& p);
