// Every line keldrun prints of a run's progress and result, laid out from data in one place.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "plan/plan.h"
#include "heuristics/random_fill.h"
#include "master/master.h"
#include "problem/number.h"
#include "problem/problem.h"
#include "report/plan_summary.h"

// A starting model's header line, e.g. "chvatal starting model".
void report_model_header(std::FILE* out, const char* name);

// The random fill's "Rols: N" line per try and "Improved: N D" where the try became the best.
void report_fill_tries(std::FILE* out, const std::vector<fill_try>& tries);

// One line per pattern, numbered from 1: "pat_J:" then " WIDTH:COUNT" per type (width without the kerf).
void print_patterns(std::FILE* out, const problem_data& problem, const std::vector<pattern>& patterns);

// A starting model's listing and the empty line after it.
void report_starting_model(std::FILE* out, const problem_data& problem, const pattern_set& patterns);

// A pass's status line; returns the number of characters printed, its line end included.
int report_status_line(std::FILE* out, double relaxation, double seconds);

// The pricing knapsack's timing line.
void report_knapsack_time(std::FILE* out, double seconds);

// Where a run has several roll types, every pattern line names its roll width: roll_labels[k] is
// roll type k's width as printed. With the file's roll alone it is empty and no line names one.

// A priced pattern ("pat_N:" or "pat_N [WIDTH]:"), after a carriage return and padded with spaces to
// the status line's length so that it overwrites that line on a terminal.
void report_priced_pattern(std::FILE* out, const problem_data& problem, int number, const pattern& p,
                           int status_length, const std::vector<double>& roll_labels);

// A pattern the best-plan search added, or a starting column, as a plain pattern line.
void report_search_pattern(std::FILE* out, const problem_data& problem, int number, const pattern& p,
                           const std::vector<double>& roll_labels);

// The relaxed solution's line ("optimal " only when pricing converged), with the marginal cost
// unless nothing was priced, and its line end.
void report_relaxation(std::FILE* out, const plan& p, bool stop_after_one);

// "Solving for integer...", before the integer phase's own report.
void report_integer_start(std::FILE* out);

// "Fewer set-ups...", before the patterns the set-up stage adds.
void report_setups_start(std::FILE* out);

// The integer phase's timing line.
void report_integer_time(std::FILE* out, double seconds);

// The summary, the verdict and the rolls per used pattern; with several roll types the summary
// goes on with the cost and the rolls of each roll width. After "/k:" the summary ends with the
// knife limit ("; at most 3 pieces a pattern"), after "/s" with the distinct patterns ("; 10
// set-ups"), and after "/s:COST" with what they cost and the total.
void report_plan(std::FILE* out, const plan& p, bool stop_after_one, const std::vector<double>& roll_labels);

// --- several roll types ("/r:") ---

// A starting model's listing, every pattern cut from a roll of roll_width, and the empty line after it.
void report_stock_starting_model(std::FILE* out, const problem_data& problem, const pattern_set& patterns,
                                 double roll_width);

// Starting columns added for the other roll types, numbered on from first_number, and an empty line;
// nothing where there are none.
void report_stock_columns(std::FILE* out, const problem_data& problem, const std::vector<pattern>& patterns,
                          int first_number, const std::vector<double>& roll_labels);

// --- order files ---

// After the plan of an order file: "Pieces per order:", then a line per item of the order (its
// name and label, as printable_label shows it, the pieces it gets, its range where it has a
// tolerance, and the pattern each part comes from), then a line per width whose pieces pass every
// order's maximum.
void report_orders(std::FILE* out, const plan_summary& summary);
