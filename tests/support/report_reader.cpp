// keldrun's report read back as numbers.
#include "support/report_reader.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

// Goes through the report line by line and fills one result, telling the lines apart by fixed
// phrases. The heading of the rolls section changes how later "pat_" lines are read: before it
// they give a pattern's pieces, after it the rolls cut with that pattern. A figure whose line
// never turns up keeps its default of -1 or false.
read_report_result read_report(const std::string& out) {
    read_report_result report;
    std::string text = out;
    // Text behind a carriage return becomes a line of its own, so checks tied to a line's start
    // work there too.
    for (char& c : text)
        if (c == '\r') c = '\n';
    std::istringstream lines(text);
    std::string line;
    bool in_rolls = false;
    while (std::getline(lines, line)) {
        if (line == "Rolls per used pattern:") {
            in_rolls = true;
            continue;
        }
        if (line == "This should be the most optimal solution") report.proven_optimal = true;
        const std::size_t relaxed = line.find("relaxed solution = ");
        if (relaxed != std::string::npos) {
            report.relaxation_optimal = line.rfind("optimal ", 0) == 0;
            // 19 is the length of "relaxed solution = ", so the number is read from right behind
            // it.
            report.relaxation = std::atof(line.c_str() + relaxed + 19);
        }
        const std::size_t solution = line.find("solution: ");
        if (solution != std::string::npos && line.find(" rolls, ") != std::string::npos) {
            std::sscanf(line.c_str() + solution, "solution: %lf rolls, %d patterns, %d used, %d passes",
                        &report.total_rolls, &report.pattern_count, &report.used, &report.passes);
            continue;
        }
        if (line.rfind("pat_", 0) != 0) continue;
        const int number = std::atoi(line.c_str() + 4);
        std::istringstream rest(line.substr(line.find(':') + 1));
        if (in_rolls) {
            rest >> report.rolls[number];
            continue;
        }
        auto& pieces = report.patterns[number];
        std::string entry;
        while (rest >> entry) {
            const std::size_t sep = entry.rfind(':');
            pieces.emplace_back(entry.substr(0, sep), std::atoi(entry.c_str() + sep + 1));
        }
    }
    return report;
}
