// The command line: the one list of keldrun's options, and the record one parse of argv fills.
#pragma once

#include <string>
#include <vector>

#include "run/stock_options.h"

enum class option_id {
    one_cut, ffd, chvatal, random_fill, stop_after_one, best_plan, time_limit, roll, json, html, setups, setup_cost,
    knife_limit,
};

// One option as the user writes it: an exact word ("/b"), or a prefix and the value after it ("/t:"
// then SECONDS). The README's and the man page's option tables list exactly these.
struct option_entry {
    option_id id;
    const char* name;
    const char* value;  // what follows the prefix, e.g. "SECONDS"; nullptr for an exact word
};
extern const std::vector<option_entry> option_list;

bool is_starting_model(option_id id);

// What argv[1] asks for before any file is read.
enum class command { usage, help, version, solve };

// Everything the command line says, read once and checked once.
struct run_options {
    command what = command::usage;
    std::string input;                   // argv[1]
    option_id starting_model = option_id::one_cut;
    bool starting_model_given = false;
    std::string second_starting_model;   // a second starting-model option as written, else empty
    bool stop_after_one = false;
    bool best_plan = false;
    bool has_time_limit = false;
    double time_limit = 0;               // seconds, above 0
    std::vector<roll_option> rolls;      // "/r:" in the order given
    bool setups = false;                 // "/s" or "/s:COST": fewest distinct patterns; implies best_plan
    double setup_cost = 0;               // "/s:COST", above 0; 0 for "/s"
    long long knife_limit = 0;           // "/k:PIECES": the most pieces one pattern may hold; 0 for none
    std::string json_path, html_path;    // "/j:" and "/h:"; empty when not asked for, "-" standard output
    std::vector<std::string> ignored;    // arguments after the file that are not options, in order
};

// Reads argv into options. Returns "" or the message (without "keldrun: ") of the first malformed
// option: a "/t:" that is not a number of seconds above 0, a "/t:", "/j:" or "/h:" given twice, a
// "/j:" or "/h:" without a file, a malformed "/r:", a "/s:" that is not a number above 0, a "/k:"
// that is not a whole number above 0, "/s:" or "/k:" given twice, "/j:-" with "/h:-". A second starting-model
// option is not an error here: the run reports it after building the first model.
std::string parse_command_line(int argc, const char* const* argv, run_options& options);
