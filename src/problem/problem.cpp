// Reading, checking and reordering the instance.
#include "problem/problem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

// A line as written, without its line end, for quoting in messages.
std::string line_text(const char* line) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Same result as atoi where atoi is defined; reports values that do not fit an int instead of
// letting them wrap. Trailing text ("12 pcs") is ignored as atoi ignores it.
bool parse_demand(const char* text, int& value) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

bool read_problem(const char* path, problem_data& problem, std::string& error) {
    problem = problem_data{};
    std::FILE* file = std::fopen(path, "r");
    if (!file) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }

    char line[256];
    int line_number = 0;
    int completed = 0;
    while (std::fgets(line, sizeof line, file)) {
        ++line_number;
        if (line_number == 1) {
            problem.roll_width = std::atof(line);
            problem.roll_text = line_text(line);
        } else if (line_number == 2) {
            problem.kerf = std::atof(line);
            problem.kerf_text = line_text(line);
        } else if (line_number % 2 == 1) {
            if (problem.widths.empty()) problem.widths.push_back(0.0);
            problem.widths.resize(completed + 2);
            problem.widths[completed + 1] = std::atof(line);
            problem.width_texts.resize(completed + 1);
            problem.width_texts[completed] = line_text(line);
        } else {
            if (problem.demands.empty()) problem.demands.push_back(0);
            int demand = 0;
            if (!parse_demand(line, demand)) demand = -1;  // flagged again by validate_problem
            ++completed;
            problem.demands.push_back(demand);
            problem.demand_texts.push_back(line_text(line));
        }
    }
    std::fclose(file);
    problem.item_count = completed;
    problem.widths.resize(completed + 1);
    problem.width_texts.resize(completed);

    if (problem.item_count == 0) {
        error = std::string(path) + ": no item: the file needs a roll width, a kerf and at least one width and demand line";
        return false;
    }
    if (problem.roll_width == 0.0) {
        error = std::string(path) + ": roll width \"" + problem.roll_text + "\" is 0 or not a number";
        return false;
    }
    return true;
}

std::string validate_problem(const problem_data& p) {
    const double roll = p.roll_width + p.kerf;
    if (!std::isfinite(p.roll_width) || !std::isfinite(p.kerf) || !std::isfinite(roll) || roll <= 0.0)
        return "roll width \"" + p.roll_text + "\" with kerf \"" + p.kerf_text +
               "\" is not a finite number above 0";
    for (int i = 1; i <= p.item_count; ++i) {
        const std::string item = "item " + std::to_string(i) + ": ";
        const double width = p.widths[i] + p.kerf;
        if (!std::isfinite(p.widths[i]) || !std::isfinite(width) || width <= 0.0)
            return item + "width \"" + p.width_texts[i - 1] + "\" is not a finite number above 0";
        if (width > roll)
            return item + "width \"" + p.width_texts[i - 1] + "\" is wider than the roll \"" + p.roll_text + "\"";
        int demand = 0;
        if (!parse_demand(p.demand_texts[i - 1].c_str(), demand))
            return item + "demand \"" + p.demand_texts[i - 1] + "\" does not fit an integer";
        if (demand < 0)
            return item + "demand \"" + p.demand_texts[i - 1] + "\" is below 0";
    }
    return "";
}

void apply_kerf(problem_data& p) {
    p.roll_width += p.kerf;
    for (int i = 1; i <= p.item_count; ++i) p.widths[i] += p.kerf;
}

bool width_ascending(double a, double b) { return a < b; }
bool width_descending(double a, double b) { return a > b; }

void sort_items_by_width(problem_data& p, bool (*comparator)(double, double)) {
    const int n = p.item_count;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Stable, so equal widths keep their input order and every run of an instance is the same.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return comparator(p.widths[a + 1], p.widths[b + 1]); });

    std::vector<double> widths(n + 1, 0.0);
    std::vector<int> demands(n + 1, 0);
    std::vector<std::string> width_texts(n), demand_texts(n);
    for (int j = 0; j < n; ++j) {
        widths[j + 1] = p.widths[order[j] + 1];
        demands[j + 1] = p.demands[order[j] + 1];
        width_texts[j] = std::move(p.width_texts[order[j]]);
        demand_texts[j] = std::move(p.demand_texts[order[j]]);
    }
    p.widths = std::move(widths);
    p.demands = std::move(demands);
    p.width_texts = std::move(width_texts);
    p.demand_texts = std::move(demand_texts);
}
