// The cutting-stock instance of one run: reading it, checking it, and the two changes made to it.
#pragma once

#include <string>
#include <vector>

// Item arrays are indexed 1..item_count; entry 0 is unused so that item i is row i of the master model.
struct problem_data {
    double roll_width = 0.0;  // includes the kerf once apply_kerf has run
    double kerf = 0.0;
    int item_count = 0;
    std::vector<double> widths;  // include the kerf once apply_kerf has run
    std::vector<int> demands;

    // The lines as they stood in the file, kept only so that errors can quote them.
    std::string roll_text;
    std::string kerf_text;
    std::vector<std::string> width_texts;
    std::vector<std::string> demand_texts;
};

// Reads the instance from path line by line (256-byte reads, each a line). Returns false, with error
// saying why, when the file cannot be opened, holds no demand line, or its roll width reads as 0.
bool read_problem(const char* path, problem_data& problem, std::string& error);

// Checks what the reader accepts but the solver cannot work with (non-finite or non-positive widths,
// items wider than the roll, negative or out-of-range demands). Call before apply_kerf. Returns an
// empty string when the instance is sound, else one line naming the item and the value as written.
std::string validate_problem(const problem_data& problem);

// Adds the kerf to the roll width and to every item width; call once, after a successful read.
void apply_kerf(problem_data& problem);

// Comparators for sort_items_by_width.
bool width_ascending(double a, double b);
bool width_descending(double a, double b);

// Reorders the item types by width, keeping each demand (and its quoted text) with its width.
void sort_items_by_width(problem_data& problem, bool (*comparator)(double, double));
