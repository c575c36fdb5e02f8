// Option "/r:WIDTH[:COST[:COUNT]]": the roll types a run may cut from, beside the file's roll.
#pragma once

#include <string>
#include <vector>

#include "master/master.h"
#include "problem/problem.h"

// One "/r:" as written.
struct roll_option {
    std::string text;        // the whole argument, for messages
    std::string width_text;  // WIDTH as written
    double width = 0.0;      // without the kerf
    bool has_cost = false;
    double cost = 0.0;
    long long count = -1;    // below 0: unlimited
};

// Whether the argument is a "/r:" option (well formed or not).
bool is_roll_option(const char* arg);

// Reads "/r:WIDTH", "/r:WIDTH:COST" or "/r:WIDTH:COST:COUNT" (an empty COST keeps the default), each
// number as the input file's are written: a width from 10^-6 to 10^12, a cost of at least 0, a count
// in digits. Returns "" and fills option, or the message (without "keldrun: ") for standard error.
std::string parse_roll_option(const char* arg, roll_option& option);

// The widest of the file's roll and the options' widths, as written (without the kerf); text_of,
// the file roll's text on entry, gets the text of an option's width where one is wider.
double widest_roll(const problem_data& problem, const std::vector<roll_option>& options, std::string& text_of);

// The roll types of the run, after apply_kerf: type 0 the file's roll (cost 1, unlimited), then one
// per width of the options in their order. An option naming the file's width, or a width already
// given, sets that roll type's cost and count instead. A cost left out is WIDTH over the file's roll
// width (both as written: file_width is the roll width as read, which the roll width less the kerf
// may miss by a rounding).
std::vector<roll_type> resolve_roll_types(const problem_data& problem, double file_width,
                                          const std::vector<roll_option>& options);
