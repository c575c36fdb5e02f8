// Reading "/r:" options and turning them into the run's roll types.
#include "run/stock_options.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "problem/number.h"

namespace {

const char* const form = " (/r:WIDTH[:COST[:COUNT]])";

bool same_width(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

}  // namespace

bool is_roll_option(const char* arg) { return std::strncmp(arg, "/r:", 3) == 0; }

std::string parse_roll_option(const char* arg, roll_option& option) {
    option = roll_option{};
    option.text = arg;
    std::vector<std::string> fields;
    std::string rest = arg + 3;
    for (std::size_t at; (at = rest.find(':')) != std::string::npos; rest.erase(0, at + 1))
        fields.push_back(rest.substr(0, at));
    fields.push_back(rest);
    const std::string head = option.text + ": ";
    if (fields.size() > 3) return head + "a roll type has at most a width, a cost and a count" + form;
    option.width_text = fields[0];
    if (!read_decimal(fields[0], option.width) || !std::isfinite(option.width) || !(option.width > 0))
        return head + "the width must be a number above 0" + form;
    if (option.width > max_roll_width) return head + "the width is above 10^12, the widest roll keldrun resolves";
    if (option.width < min_width) return head + "the width is below 10^-6, the narrowest roll keldrun resolves";
    if (fields.size() > 1 && !fields[1].empty()) {
        if (!read_decimal(fields[1], option.cost) || !std::isfinite(option.cost) || !(option.cost >= 0))
            return head + "the cost must be a number of at least 0" + form;
        option.has_cost = true;
    }
    if (fields.size() > 2) {
        if (!read_whole(fields[2], option.count) || option.count > 1000000000000000LL)
            return head + "the count must be a whole number of at least 0" + form;
    }
    return "";
}

double widest_roll(const problem_data& problem, const std::vector<roll_option>& options, std::string& text_of) {
    double widest = problem.roll_width;
    for (const roll_option& option : options)
        if (option.width > widest) {
            widest = option.width;
            text_of = option.width_text;
        }
    return widest;
}

std::vector<roll_type> resolve_roll_types(const problem_data& problem, const std::vector<roll_option>& options) {
    const double file_width = problem.roll_width - problem.kerf;
    std::vector<roll_type> types{{problem.roll_width, 1.0, -1}};
    std::vector<double> written{file_width};
    for (const roll_option& option : options) {
        roll_type type;
        type.width = option.width + problem.kerf;
        type.cost = option.has_cost ? option.cost : option.width / file_width;
        type.count = option.count;
        std::size_t k = 0;
        while (k < written.size() && !same_width(written[k], option.width)) ++k;
        if (k < written.size()) {
            types[k].cost = type.cost;
            types[k].count = type.count;
            // Named as the file's roll, its default cost stays the file's.
            if (!option.has_cost && k == 0) types[k].cost = 1.0;
            continue;
        }
        types.push_back(type);
        written.push_back(option.width);
    }
    return types;
}
