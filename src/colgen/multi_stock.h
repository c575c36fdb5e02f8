// Several stock widths ("/r:"): column generation over one column per pattern and roll type, with
// costs and limited stock, its integer phase and the best-plan search.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "colgen/column_generation.h"
#include "plan/plan.h"
#include "master/master.h"
#include "problem/problem.h"

// One kind of stock. Type 0 is the file's roll; its width is problem.roll_width.
struct roll_type {
    double width = 0.0;    // kerf included, as the roll width is
    double cost = 1.0;     // per roll
    long long count = -1;  // rolls available; below 0: unlimited
    double written_width = 0.0;  // as the user wrote it, without the kerf; 0 where unknown
};

bool limited(const roll_type& type);

// What a run with several roll types ends with, beside the plan itself.
struct stock_plan {
    plan result;                      // patterns (each with its roll_type), rolls, relaxation, passes
    std::vector<roll_type> types;
    double total_cost = 0.0;          // sum of rolls times the cost of each pattern's roll type
    double cost_bound = 0.0;          // no plan costs less: the relaxation's cost, rounded up to the cost unit
    double cost_unit = 0.0;           // every plan's cost is a multiple of it; 0 where the costs have none
    bool search_exhaustive = false;   // a branch and bound over every maximal pattern ended by itself
    std::string shortage;             // the stock cannot cover the demand: why, and no plan
};

// The widths the report prints for roll type k: the width as written where known, else the roll
// type's width without the kerf (which, with a kerf of 3, makes 0.1 into 0.10000000000000009).
double roll_type_label(const problem_data& problem, const roll_type& type);

// The first roll type at least as wide as every item, narrowest first; -1 where none is.
int narrowest_roll_for_all(const problem_data& problem, const std::vector<roll_type>& types);

// Whether the stock can cover the demand: "" when it can, else one line saying which widths run
// short and by how much. First the material of the pieces that only limited roll types can hold,
// then, where some piece fits no unlimited roll type, the relaxation (a column generation that
// minimises what stays uncut); prints nothing.
std::string stock_shortage(const problem_data& problem, const std::vector<roll_type>& types,
                           std::vector<pattern>& covering);

// The most a cost may be above the relaxation's and still count as equal to it.
double cost_tolerance(double cost);

// The largest unit of which every cost is a whole multiple (costs whole after scaling by at most
// 10^6), or 0 where there is none.
double common_cost_unit(const std::vector<roll_type>& types);

// The verdict with several widths: true only when the plan's cost is proven minimal: the relaxation
// proven and the cost at its bound, or the search exhaustive over every pattern.
bool stock_plan_proven(const stock_plan& p);

// What is wrong with the plan, or "": as plan_fault, each pattern against its own roll type's width,
// and no roll type cut more often than its count.
std::string stock_plan_fault(const problem_data& problem, const stock_plan& p);

// From the starting model's patterns (cut from roll type start_type) and the covering columns of
// stock_shortage, builds the master with every roll type (one-cut columns for the roll types without
// a starting column, listed), prices every roll type per pass until no column has a reduced cost
// below -1e-6 of its cost, then runs the integer phase (or the best-plan search), printing the
// progress and the plan. On a failed solve it stops at once and says which one failed.
outcome multi_stock_generation(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                                     const std::vector<pattern>& start, int start_type,
                                     const std::vector<pattern>& covering, const colgen_options& options,
                                     stock_plan& result);
