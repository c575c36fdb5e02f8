// Fuzz target: reading and validating an instance from arbitrary bytes, then the kerf and reorders.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input_file.h"
#include "problem/problem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = write_input_file(data, size);

    problem_data problem;
    problem_texts texts;
    std::string error;
    if (!read_problem(path.c_str(), problem, texts, error)) return 0;
    if (!validate_problem(problem, texts).empty()) return 0;
    apply_kerf(problem);
    // What validation lets through is what every builder relies on.
    for (int i = 1; i <= problem.item_count; ++i) {
        if (!(problem.widths[i] >= min_width) || problem.widths[i] > problem.roll_width || problem.demands[i] < 0 ||
            problem.demands[i] > max_demand || problem.roll_width / problem.widths[i] >= max_pieces_per_roll + 1)
            std::abort();
    }
    sort_items_by_width(problem, width_descending);
    sort_items_by_width(problem, width_ascending);
    return 0;
}
