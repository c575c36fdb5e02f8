// The master model: its layout, its columns as data, the pattern listing and the one-cut starting model.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include <lpsolve/lp_lib.h>

#include "problem/problem.h"

struct lp_deleter {
    void operator()(lprec* lp) const { delete_lp(lp); }
};
// Sole owner of an lp_solve model; every model of the program lives in one of these.
using lp_handle = std::unique_ptr<lprec, lp_deleter>;

// Starting columns as data, before they become a model. Each column has n+1 entries: entry 0 is the
// objective coefficient (1.0), entry i the pieces of item type i. An upper bound below 0 means none.
struct pattern_set {
    std::vector<std::vector<double>> columns;
    std::vector<double> upper_bounds;
};

// The largest ceil(demand / count) over the item types in the column: a bound no optimal plan exceeds.
double pattern_upper_bound(const problem_data& problem, const std::vector<double>& column);

// Creates the master model: rows 1..n are demand rows (>= demands[i]) in the instance's current
// order, columns are the patterns in order, named pat_1, pat_2, ...
lp_handle build_master_model(const problem_data& problem, const pattern_set& patterns);

// Builds the master model of a starting set of patterns and prints its listing and an empty line,
// as every builder does after its header.
lp_handle list_starting_model(std::FILE* out, const problem_data& problem, const pattern_set& patterns);

// Adds a pattern of counts[i-1] pieces of type i as column `column` (the model's next), named and
// bounded as every pattern column is.
void add_pattern_column(const problem_data& problem, lprec* lp, int column, const std::vector<int>& counts);

// Solves with lp_solve, aborting (USERABORT, or SUBOPTIMAL with a solution in hand) after the given
// number of simplex iterations or branch-and-bound nodes; 0 means no limit.
int solve_within(lprec* lp, long long iterations, long long nodes);

// Whether lp_solve's solve found a solution: OPTIMAL, or SUBOPTIMAL after an early stop.
bool solve_succeeded(int status);

// Prints one line per column: "pat_J:" then " WIDTH:COUNT" for every row with a count above 1e-6.
void print_patterns(std::FILE* out, const problem_data& problem, lprec* lp);

// The one-cut columns: column j holds as many pieces of type j as fit in one roll, and nothing else.
pattern_set one_cut_patterns(const problem_data& problem);

// Prints the header, builds the one-cut starting model, prints its listing and an empty line.
lp_handle one_cut_model(std::FILE* out, const problem_data& problem);
