// The cutting-stock instance of one run: reading it, checking it, and the two changes made to it.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "problem/limits.h"

// What the reader takes in: more would only hold memory for an instance no run finishes.
constexpr int max_item_types = 100000;
constexpr std::size_t max_line_length = 1 << 20;  // bytes, line end excluded

// What the solver resolves (measured; lp_solve's tolerances are absolute, so a pattern holding more
// pieces than this, or a width below this, yields relaxation values or coefficients it cannot tell
// from 0). Widths and the roll are taken with the kerf added.
constexpr double max_pieces_per_roll = 1e6;  // pieces of one type in one roll
constexpr double min_width = 1e-6;
constexpr double max_roll_width = 1e12;
constexpr int max_demand = 2000000000;

// The widest a pattern of a roll may be, kerf included: the roll plus 1e-9 of it, the rounding of a
// sum of real widths. Every knapsack prices against it and every plan is checked against it, so that
// a pattern one of them takes is a pattern the others take too.
inline double pattern_capacity(double roll_width) { return roll_width + fit_slack * roll_width; }

// Item arrays are indexed 1..item_count; entry 0 is unused so that item i is row i of the master model.
struct problem_data {
    double roll_width = 0.0;  // includes the kerf once apply_kerf has run
    double kerf = 0.0;
    int item_count = 0;
    std::vector<double> widths;  // include the kerf once apply_kerf has run
    std::vector<int> demands;    // the fewest pieces of each type the plan must cut
    // The most pieces of each type the plan may cut, where an order file gives ranges (1..n, as
    // demands; unbounded_demand where none): empty for every exact demand, which may be exceeded.
    std::vector<int> max_demands;
    long long max_pieces = 0;  // "/k:": the most pieces one pattern may hold (the slitter's knives); 0 for none
};

// No maximum on a type's pieces: an entry of max_demands.
constexpr int unbounded_demand = INT_MAX;

// Whether the instance has a maximum on any type's pieces.
bool has_demand_ranges(const problem_data& problem);

// The most pieces of type i the plan may cut: its maximum, or unbounded_demand.
int demand_max(const problem_data& problem, int i);

// The knife limit where it can bind: max_pieces, or 0 where it is not set or where no roll holds
// that many pieces anyway, so that such a run is the run without the limit.
long long binding_knife_limit(const problem_data& problem);

// A number as it stood in the file: its line and the start of its text (what a message quotes).
struct written_number {
    int line = 0;
    std::string text;  // without the line end, at most quoted_length + 1 bytes
};
constexpr std::size_t quoted_length = 40;

// The instance's numbers as written, in the file's order, 1-based like problem_data; filled by the
// reader so that validation can quote them; nothing after validation reads them.
struct problem_texts {
    written_number roll;
    written_number kerf;
    std::vector<written_number> widths;
    std::vector<written_number> demands;
    // How messages name each item (1..n), where not "item i": an order file's index and label.
    std::vector<std::string> item_names;
};

// Reads the instance from path: line 1 the roll width, line 2 the kerf, then width and demand lines.
// Each line holds a C-locale decimal number (a whole number for a demand) optionally followed by
// white space and text that does not start with a digit; empty lines may end the file; a UTF-8
// byte-order mark is skipped. Returns false, with error naming the path (and the line) and why, when
// the file cannot be opened or read, breaks those rules, has a line longer than max_line_length or
// more than max_item_types item types, or holds no demand line. A number beyond what a double or an
// int holds is stored saturated (infinity, 0, INT_MAX or INT_MIN), which validation rejects.
bool read_problem(const char* path, problem_data& problem, problem_texts& texts, std::string& error);

// Checks what the reader accepts but the solver cannot work with: a roll or width not above 0, a
// negative kerf, an item wider than the roll, a negative demand, and anything outside the limits
// above. Call before apply_kerf, with the texts of the same read. Returns an empty string when the
// instance is sound, else one line naming the line (where its text has one), the item and the value
// as written.
std::string validate_problem(const problem_data& problem, const problem_texts& texts);

// Adds the kerf to the roll width and to every item width; call once, after a successful read.
void apply_kerf(problem_data& problem);

// Comparators for items_by_width and sort_items_by_width.
bool width_ascending(double a, double b);
bool width_descending(double a, double b);

// The item types ordered by width, stably (equal widths keep their order): entry i (1..n) is the
// type that comes i-th; entry 0 is unused.
std::vector<int> items_by_width(const problem_data& problem, bool (*comparator)(double, double));

// The types 1..n in their own order, as items_by_width numbers them.
std::vector<int> items_as_given(int item_count);

// Reorders the item types, each demand (and maximum) with its width: type i becomes what type order[i] was.
void reorder_items(problem_data& problem, const std::vector<int>& order);

// Reorders the item types by width, keeping each demand with its width.
void sort_items_by_width(problem_data& problem, bool (*comparator)(double, double));
