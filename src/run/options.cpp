// Reading the command line into one record.
#include "run/options.h"

#include <cmath>
#include <cstring>

#include "problem/number.h"

const std::vector<option_entry> option_list = {
    {option_id::one_cut, "/o", nullptr},
    {option_id::ffd, "/f", nullptr},
    {option_id::chvatal, "/c", nullptr},
    {option_id::random_fill, "/p", nullptr},
    {option_id::stop_after_one, "/1", nullptr},
    {option_id::best_plan, "/b", nullptr},
    {option_id::time_limit, "/t:", "SECONDS"},
    {option_id::roll, "/r:", "WIDTH[:COST[:COUNT]]"},
    {option_id::json, "/j:", "FILE"},
    {option_id::html, "/h:", "FILE"},
    {option_id::setups, "/s", nullptr},
    {option_id::setup_cost, "/s:", "COST"},
    {option_id::knife_limit, "/k:", "PIECES"},
};

bool is_starting_model(option_id id) {
    return id == option_id::one_cut || id == option_id::ffd || id == option_id::chvatal ||
           id == option_id::random_fill;
}

namespace {

// Options are matched exactly: "/O" or "-o" are not options.
const option_entry* find_option(const char* arg) {
    for (const option_entry& option : option_list) {
        const bool matches = option.value ? std::strncmp(arg, option.name, std::strlen(option.name)) == 0
                                          : std::strcmp(arg, option.name) == 0;
        if (matches) return &option;
    }
    return nullptr;
}

std::string export_path(const char* arg, std::string& path) {
    const std::string option(arg, 3);
    if (arg[3] == '\0') return std::string(arg) + ": a file name must follow " + option + " (or - for standard output)";
    if (!path.empty()) return std::string(arg) + ": " + option + " is given twice";
    path = arg + 3;
    return "";
}

std::string time_limit(const char* arg, run_options& options) {
    if (options.has_time_limit) return std::string(arg) + ": /t: is given twice";
    double seconds = 0;
    if (!read_decimal(arg + 3, seconds) || !std::isfinite(seconds) || !(seconds > 0))
        return std::string(arg) + ": the time limit must be a number of seconds above 0";
    options.has_time_limit = true;
    options.time_limit = seconds;
    return "";
}

std::string setup_cost(const char* arg, run_options& options) {
    if (options.setup_cost > 0) return std::string(arg) + ": /s: is given twice";
    double cost = 0;
    if (!read_decimal(arg + 3, cost) || !std::isfinite(cost) || !(cost > 0))
        return std::string(arg) + ": the set-up cost must be a number above 0 (/s:COST)";
    options.setups = true;
    options.best_plan = true;
    options.setup_cost = cost;
    return "";
}

std::string knife_limit(const char* arg, run_options& options) {
    if (options.knife_limit > 0) return std::string(arg) + ": /k: is given twice";
    long long pieces = 0;
    if (!read_whole(arg + 3, pieces) || pieces < 1)
        return std::string(arg) + ": the knife limit must be a whole number of pieces above 0 (/k:PIECES)";
    options.knife_limit = pieces;
    return "";
}

}  // namespace

std::string parse_command_line(int argc, const char* const* argv, run_options& options) {
    options = run_options{};
    if (argc < 2) return "";
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        options.what = command::help;
        return "";
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        options.what = command::version;
        return "";
    }
    options.what = command::solve;
    options.input = argv[1];
    for (int a = 2; a < argc; ++a) {
        const char* arg = argv[a];
        const option_entry* option = find_option(arg);
        if (!option) {
            options.ignored.push_back(arg);
            continue;
        }
        std::string error;
        switch (option->id) {
            case option_id::one_cut:
            case option_id::ffd:
            case option_id::chvatal:
            case option_id::random_fill:
                if (!options.starting_model_given) {
                    options.starting_model = option->id;
                    options.starting_model_given = true;
                } else if (options.second_starting_model.empty()) {
                    options.second_starting_model = arg;
                }
                break;
            case option_id::stop_after_one: options.stop_after_one = true; break;
            case option_id::best_plan: options.best_plan = true; break;
            case option_id::time_limit: error = time_limit(arg, options); break;
            case option_id::roll: {
                roll_option roll;
                error = parse_roll_option(arg, roll);
                options.rolls.push_back(roll);
                break;
            }
            case option_id::json: error = export_path(arg, options.json_path); break;
            case option_id::html: error = export_path(arg, options.html_path); break;
            case option_id::setups:
                options.setups = true;
                options.best_plan = true;
                break;
            case option_id::setup_cost: error = setup_cost(arg, options); break;
            case option_id::knife_limit: error = knife_limit(arg, options); break;
        }
        if (!error.empty()) return error;
    }
    if (options.json_path == "-" && options.html_path == "-") return "/j:- and /h:- cannot both write to standard output";
    return "";
}
