// Fuzz target: reading an order file from arbitrary bytes (the JSON text, its fields, the check of
// every item, the merge into one type per width), and what every step after it relies on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input_file.h"
#include "problem/order.h"
#include "problem/problem.h"

namespace {

// No byte a terminal acts on: C0 and DEL, and no C1 or direction override in UTF-8.
void expect_printable(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) std::abort();
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F) std::abort();
        if (c == 0xE2 && next == 0x80 && i + 2 < text.size()) {
            const unsigned char last = static_cast<unsigned char>(text[i + 2]);
            if ((last >= 0xA8 && last <= 0xAE) || last == 0x8E || last == 0x8F) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = write_input_file(data, size);
    // Whatever the bytes, the format is told from the first ones; the order reader is tried on all.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (is_order_file(path.c_str()) != looks_like_order(text)) std::abort();

    order_file order;
    std::string error;
    if (!read_order(path.c_str(), order, error)) {
        expect_printable(error);
        return 0;
    }
    problem_data problem;
    problem_texts texts;
    unmerged_problem(order, problem, texts);
    error = validate_problem(problem, texts);
    if (!error.empty()) {
        expect_printable(error);
        return 0;
    }
    error = order_problem(order, problem);
    if (!error.empty()) {
        expect_printable(error);
        return 0;
    }
    for (const order_item& item : order.items) {
        if (item.min < 0 || item.min > item.demand || item.demand > item.max) std::abort();
        if (item.type < 1 || item.type > problem.item_count || problem.widths[item.type] != item.width) std::abort();
        expect_printable(order_item_name(item));
    }
    long long pieces = 0, most = 0;
    for (int i = 1; i <= problem.item_count; ++i) {
        if (problem.demands[i] < 0 || problem.demands[i] > max_demand) std::abort();
        if (demand_max(problem, i) < problem.demands[i]) std::abort();
        pieces += problem.demands[i];
        most += demand_max(problem, i) == unbounded_demand ? 0 : demand_max(problem, i);
    }
    long long minima = 0;
    for (const order_item& item : order.items) minima += item.min;
    if (pieces != minima) std::abort();
    (void)most;
    apply_kerf(problem);
    sort_items_by_width(problem, width_descending);
    for (int i = 1; i <= problem.item_count; ++i)
        if (demand_max(problem, i) < problem.demands[i]) std::abort();
    return 0;
}
