// Fuzz target: reading and validating an instance from arbitrary bytes, then the kerf and reorders.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "problem/problem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        char name[] = "/tmp/keldrun-fuzz-read-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    problem_data problem;
    std::string error;
    if (!read_problem(path.c_str(), problem, error)) return 0;
    if (!validate_problem(problem).empty()) return 0;
    apply_kerf(problem);
    // What validation lets through is what every builder relies on.
    for (int i = 1; i <= problem.item_count; ++i) {
        if (!(problem.widths[i] > 0) || problem.widths[i] > problem.roll_width || problem.demands[i] < 0) std::abort();
    }
    sort_items_by_width(problem, width_descending);
    sort_items_by_width(problem, width_ascending);
    return 0;
}
