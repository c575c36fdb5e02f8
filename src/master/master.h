// The master model: patterns as data, the model's layout, and the one-cut starting columns.
#pragma once

#include <unordered_map>
#include <vector>

#include "master/solver.h"
#include "problem/problem.h"

// Pieces of one item type in a pattern; types are numbered 1..n in the instance's order.
struct piece_count {
    int type = 0;
    int count = 0;
};

// A cutting pattern, sparse: only the types it cuts, in row order.
struct pattern {
    std::vector<piece_count> pieces;
    int roll_type = 0;  // which stock the pattern is cut from; 0 is the file's roll
};

bool operator==(const pattern& a, const pattern& b);

// One kind of stock. A run with the file's roll alone has one: its width, cost 1, unlimited.
struct roll_type {
    double width = 0.0;    // kerf included, as the roll width is
    double cost = 1.0;     // per roll
    long long count = -1;  // rolls available; below 0: unlimited
    double written_width = 0.0;  // as the user wrote it, without the kerf; 0 where unknown
};

bool limited(const roll_type& type);

// The width the report prints for a roll type: the width as written where known, else its width
// without the kerf (which, with a kerf of 3, makes 0.1 into 0.10000000000000009).
double roll_type_label(const problem_data& problem, const roll_type& type);

// The one roll type of a run with the file's roll alone.
std::vector<roll_type> file_roll_only(const problem_data& problem);

// The instance with the roll type's width as its roll, for what prices or packs one roll. An item
// wider than that roll gets the roll's width and is listed in too_wide (where given): pricing must
// give it no value and drop what it cuts of it, so that every knapsack's table still applies.
problem_data problem_on_roll(const problem_data& problem, const roll_type& type,
                             std::vector<int>* too_wide = nullptr);

// The one fit test: pieces of total width `used`, kerf included, fit a roll of `width` where they
// are at most pattern_capacity(width), in real arithmetic.
bool fits_width(double used, double width);
// A hash of a pattern's pieces and roll type, so that patterns are found again in constant time.
struct pattern_hash {
    std::size_t operator()(const pattern& p) const;
};

// The first column (0-based) of each distinct pattern of a list.
using pattern_index = std::unordered_map<pattern, int, pattern_hash>;

pattern_index index_patterns(const std::vector<pattern>& patterns);

// Starting columns as data, before they become a model. An upper bound below 0 means none.
struct pattern_set {
    std::vector<pattern> patterns;
    std::vector<double> upper_bounds;
};

// A whole number of pieces as an int: 0 below 1 (or NaN), INT_MAX at and above it.
int clamped_count(double x);

// The sparse pattern of dense counts: counts[i-1] pieces of type i.
pattern pattern_of_counts(const std::vector<int>& counts);

// The sparse pattern of a dense column whose entry i (1..n) is the pieces of type i, as the builders
// lay their columns out; entries of at most 1e-6 are absent.
pattern pattern_of_column(const std::vector<double>& column);

// The largest ceil(demand / count) over the item types in the pattern: a bound no optimal plan exceeds.
double pattern_upper_bound(const problem_data& problem, const pattern& p);

// Whether a pattern of so many pieces is within the knife limit ("/k:"), if any.
bool within_knife_limit(const problem_data& problem, long long pieces);

// Whether the pattern's pieces, kerf included, fit one roll: at most the roll width plus 1e-9 of it,
// in real arithmetic; and, under a knife limit, no more pieces than it allows.
bool pattern_fits(const problem_data& problem, const pattern& p);

// The same against its own roll type's width; false for a roll type that is not one of types.
bool pattern_fits(const problem_data& problem, const std::vector<roll_type>& types, const pattern& p);

// The same for dense counts (entry i-1 the pieces of type i).
bool counts_fit(const problem_data& problem, const std::vector<int>& counts);

// Makes dense counts (entry i-1 the pieces of type i) fit one roll (and the knife limit) where a
// solver's tolerance let them exceed it: takes away one piece at a time, each time of the type whose dual per unit of width
// is lowest (the later type on a tie). Returns whether anything was taken away.
bool fit_counts_to_roll(const problem_data& problem, const double* duals, std::vector<int>& counts);

// Creates the master model: rows 1..n are demand rows (>= demands[i], and at most max_demands[i]
// where the instance has a maximum above it, a range of lp_solve's set_rh_range; a maximum that is
// the demand itself is left to trim_to_maxima, since the range changes the relaxation's duals but
// not its value, and so the search's path: one roll worse on Hard28_BPP900 at ±5 %) in the
// instance's current order, then one row (<= count) per limited roll type in type order (stock_row); columns are the
// patterns in order, each its roll type's cost, named pat_1, pat_2, ... Without types, the file's
// roll alone. Empty when lp_solve cannot, and then, where refused is given, the call it refused is
// left there.
lp_handle build_master_model(const problem_data& problem, const pattern_set& patterns,
                             const std::vector<roll_type>& types = {}, outcome* refused = nullptr);

// The model's demand rows with their minimums alone: a plan over the model's columns that cuts more
// than a maximum becomes one within it by leaving pieces uncut (trim_to_maxima), at no more rolls,
// whereas the integer phase over hard maximums can find no whole-roll plan among columns that each
// cut many pieces of a type. A failure names the call lp_solve refused.
outcome relax_demand_maxima(const problem_data& problem, lprec* lp);

// The master's row of roll type k's stock, or 0 where it is unlimited.
int stock_row(const std::vector<roll_type>& types, int n, int k);

// Adds the pattern as column `column` (the model's next), named and bounded as every priced column
// is, its roll type's cost and 1 in its stock row; a failure names the call lp_solve refused.
outcome add_pattern_column(const problem_data& problem, const std::vector<roll_type>& types, lprec* lp, int column,
                           const pattern& p);

// The one-cut columns: column j holds as many pieces of type j as fit in one roll (no more than the
// knife limit), and nothing else.
pattern_set one_cut_patterns(const problem_data& problem);
