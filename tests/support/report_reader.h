// keldrun's report read back as numbers, for comparing it with the plan's other views.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

struct read_report_result {
    std::map<int, std::vector<std::pair<std::string, int>>> patterns;  // pat_N -> (printed width, count)
    std::map<int, double> rolls;                                        // used patterns only
    double total_rolls = -1;
    int pattern_count = -1, used = -1, passes = -1;
    bool proven_optimal = false;
    bool relaxation_optimal = false;  // "optimal relaxed solution"
    double relaxation = -1;
};

// Reads every pattern line (listing, priced and search ones), the relaxed solution, the summary,
// the verdict and the rolls per used pattern.
read_report_result read_report(const std::string& out);
