// An independent reading of the input and of keldrun's report, so that a fault shared by the reader
// and the report cannot hide itself.
#include "support/plan_checker.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

struct width_group {
    double width = 0.0;  // the widest input width printing as this key
    long long demand = 0;
};

std::string printed(double width) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", width);
    return text;
}

// Standalone, so that the fuzz target can check plans with it too.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

std::string check_plan(const std::string& input_path, const std::string& output) {
    std::vector<std::string> in = split_lines(read_file(input_path));
    if (in.size() < 4) return "input has fewer than four lines";
    const double roll = std::atof(in[0].c_str());
    const double kerf = std::atof(in[1].c_str());
    std::map<std::string, width_group> groups;
    for (std::size_t i = 2; i + 1 < in.size(); i += 2) {
        const double w = std::atof(in[i].c_str());
        width_group& g = groups[printed(w)];
        g.width = std::max(g.width, w);
        g.demand += std::atoll(in[i + 1].c_str());
    }

    std::map<int, std::map<std::string, int>> patterns;  // pattern number -> printed width -> count
    std::map<int, double> rolls;
    double summary_rolls = -1;
    int summary_patterns = -1, summary_used = -1;
    bool in_rolls = false;
    for (const std::string& line : split_lines(output)) {
        if (line == "Rolls per used pattern:") {
            in_rolls = true;
            continue;
        }
        const std::size_t solution = line.find("solution: ");
        if (line.find(" rolls, ") != std::string::npos && solution != std::string::npos) {
            int passes = 0;
            if (std::sscanf(line.c_str() + solution, "solution: %lf rolls, %d patterns, %d used, %d passes",
                            &summary_rolls, &summary_patterns, &summary_used, &passes) != 4)
                return "unreadable summary: " + line;
            continue;
        }
        if (line.rfind("pat_", 0) != 0) continue;
        const int number = std::atoi(line.c_str() + 4);
        const std::size_t colon = line.find(':');
        std::istringstream rest(line.substr(colon + 1));
        if (in_rolls) {
            double x = 0;
            if (!(rest >> x)) return "unreadable roll count: " + line;
            rolls[number] = x;
            continue;
        }
        if (patterns.count(number)) return "pattern printed twice: " + line;
        std::map<std::string, int>& pattern = patterns[number];
        std::string entry;
        while (rest >> entry) {
            const std::size_t sep = entry.rfind(':');
            if (sep == std::string::npos) return "unreadable pattern entry: " + line;
            std::string key = entry.substr(0, sep);
            // A width printed with more digits than %g shows belongs to the group of its %g text.
            if (!groups.count(key)) key = printed(std::atof(key.c_str()));
            pattern[key] += std::atoi(entry.c_str() + sep + 1);
        }
    }

    if (summary_patterns < 0) return "no summary line";
    if (static_cast<int>(patterns.size()) != summary_patterns)
        return "summary counts " + std::to_string(summary_patterns) + " patterns, output prints " +
               std::to_string(patterns.size());
    for (const auto& [number, pattern] : patterns) {
        if (number < 1 || number > summary_patterns) return "pattern number out of range: " + std::to_string(number);
        double used = 0;
        for (const auto& [key, count] : pattern) {
            auto g = groups.find(key);
            if (g == groups.end()) return "pattern " + std::to_string(number) + " cuts unknown width " + key;
            used += count * (g->second.width + kerf);
        }
        // The program's own rule: at most the roll plus 1e-9 of it.
        if (used > (roll + kerf) * (1 + 1e-9)) return "pattern " + std::to_string(number) + " does not fit the roll";
    }

    double total = 0;
    std::map<std::string, double> cut;
    for (const auto& [number, x] : rolls) {
        if (x != std::floor(x) || x < 0) return "pattern " + std::to_string(number) + " is cut a fractional number of times";
        if (!patterns.count(number)) return "rolls given for an unprinted pattern " + std::to_string(number);
        total += x;
        for (const auto& [key, count] : patterns[number]) cut[key] += x * count;
    }
    if (static_cast<int>(rolls.size()) != summary_used) return "used-pattern count differs from the rolls listed";
    if (std::fabs(total - summary_rolls) > 1e-9) return "rolls listed do not add up to the summary";
    for (const auto& [key, g] : groups)
        if (cut[key] < g.demand) return "demand of width " + key + " is not covered";
    return "";
}
