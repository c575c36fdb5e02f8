// Reading "/r:" options and turning them into the run's roll types.
#include "run/stock_options.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "problem/number.h"
#include "problem/limits.h"

namespace {

const char* const form = " (/r:WIDTH[:COST[:COUNT]])";

bool same_width(double a, double b) { return std::fabs(a - b) <= fit_slack * std::max(std::fabs(a), std::fabs(b)); }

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

namespace {

// Which roll type each option sets: options[i] sets type at[i] (0 is the file's roll). A width within
// 10^-9 of one already given is that roll type, not a new one.
std::vector<std::size_t> roll_type_of_options(double file_width, const std::vector<roll_option>& options,
                                              std::vector<double>& written) {
    written.assign(1, file_width);
    std::vector<std::size_t> at;
    for (const roll_option& option : options) {
        std::size_t k = 0;
        while (k < written.size() && !same_width(written[k], option.width)) ++k;
        if (k == written.size()) written.push_back(option.width);
        at.push_back(k);
    }
    return at;
}

}  // namespace

double widest_roll(const problem_data& problem, const std::vector<roll_option>& options, std::string& text_of) {
    std::vector<double> written;
    const std::vector<std::size_t> at = roll_type_of_options(problem.roll_width, options, written);
    double widest = problem.roll_width;
    // The width a roll type is cut to is the first one written for it.
    for (std::size_t i = 0; i < options.size(); ++i)
        if (written[at[i]] == options[i].width && options[i].width > widest) {
            widest = options[i].width;
            text_of = options[i].width_text;
        }
    return widest;
}

std::vector<roll_type> resolve_roll_types(const problem_data& problem, double file_width,
                                          const std::vector<roll_option>& options) {
    std::vector<double> written;
    const std::vector<std::size_t> at = roll_type_of_options(file_width, options, written);
    std::vector<roll_type> types;
    for (double width : written) types.push_back({width + problem.kerf, width / file_width, -1, width});
    types[0].cost = 1.0;
    for (std::size_t i = 0; i < options.size(); ++i) {
        roll_type& type = types[at[i]];
        // A width given again sets its cost and count anew; named as the file's roll, its default
        // cost stays the file's.
        type.cost = options[i].has_cost ? options[i].cost : at[i] == 0 ? 1.0 : written[at[i]] / file_width;
        type.count = options[i].count;
    }
    return types;
}
