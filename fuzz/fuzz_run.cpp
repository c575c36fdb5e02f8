// Fuzz target: whole runs (every starting model, with and without "/1", and "/b"; the report, or the
// JSON or the diagram in its place) on small instances decoded from the bytes: a few item types,
// demands small or up to 2*10^9, widths down to 10^-9 and a hair above a whole fraction of the roll,
// a kerf, and up to three more roll types ("/r:") of other widths, costs and counts; or the same
// instance as an order file, its items with labels (some with control characters), some of one
// width, with tolerances as ranges or shares, its JSON plan checked against the order. Every plan
// printed is checked from the outside.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "input_file.h"
#include "run/run.h"
#include "support/plan_checker.h"

namespace {

std::FILE* sink() {
    static std::FILE* null = std::fopen("/dev/null", "w");
    return null;
}

// A width for item t of a roll: mostly whole or half, else tiny, or a hair above roll / k, where
// lp_solve's integrality tolerance takes k pieces for fitting.
std::string width_text(unsigned kind, unsigned roll, unsigned a, unsigned b) {
    char text[64];
    switch (kind % 8) {
        case 0: std::snprintf(text, sizeof text, "%.9g", (1 + a % 1000) * 1e-9); break;
        case 1: std::snprintf(text, sizeof text, "%.9g", static_cast<double>(roll) / (1 + b % 7) + 1e-6); break;
        case 2: std::snprintf(text, sizeof text, "%u.5", 1 + a % (roll > 1 ? roll - 1 : 1)); break;
        default: std::snprintf(text, sizeof text, "%u", 1 + a % roll); break;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::size_t at = 0;
    auto next = [&]() -> unsigned { return at < size ? data[at++] : 0u; };

    static const char* const generators[] = {"", "/o", "/c", "/f", "/p"};
    const unsigned mode = next();
    const char* generator = generators[mode % 5];
    const bool stop_after_one = (mode / 5) % 2;
    const bool best_plan = (mode / 10) % 2;
    const bool huge_demands = (mode / 20) % 4 == 0;
    static const char* const exports[] = {"", "/j:-", "/h:-"};
    const char* export_option = exports[(mode / 80) % 3];

    const unsigned roll = 10 + next() % 200;
    const unsigned kerf = next() % 4;
    const unsigned types = 1 + next() % 6;
    const bool as_order = next() % 2;
    std::string text = std::to_string(roll) + "\n" + std::to_string(kerf) + "\n";
    std::string items;
    std::string last_width;
    for (unsigned i = 0; i < types; ++i) {
        const unsigned kind = next(), a = next(), b = next();
        const unsigned long long demand =
            huge_demands ? (static_cast<unsigned long long>(next()) << 23 | next() << 15 | next()) % 2000000001ULL
                         : next() % 10;
        std::string width = width_text(kind, roll, a, b);
        text += width + "\n" + std::to_string(demand) + "\n";
        // An order's item: sometimes the width before it again, a label, a tolerance.
        const unsigned t = next();
        if (t % 5 == 4 && !last_width.empty()) width = last_width;
        last_width = width;
        std::string item = "{\"width\": " + width + ", \"demand\": " + std::to_string(demand);
        if (t % 3 != 0) item += ", \"label\": \"o" + std::to_string(i) + (t % 7 == 0 ? "\\u001b[2J\\u202e" : "") + "\"";
        if (t / 8 % 3 == 1) {
            char share[64];
            std::snprintf(share, sizeof share, ", \"tolerance\": {\"under\": %.3g, \"over\": %.3g}", (t / 24 % 4) * 0.1,
                          (t / 96 % 3) * 0.1);
            item += share;
        } else if (t / 8 % 3 == 2) {
            const unsigned long long less = demand - demand * (t / 24 % 4) / 5, more = demand + (t / 96 % 3);
            item += ", \"tolerance\": {\"min\": " + std::to_string(less) + ", \"max\": " + std::to_string(more) + "}";
        }
        items += (i == 0 ? "" : ", ") + item + "}";
    }
    if (as_order)
        text = "{\"roll_width\": " + std::to_string(roll) + ", \"kerf\": " + std::to_string(kerf) + ", \"items\": [" + items +
               "]}\n";
    if (as_order) export_option = "/j:-";

    const std::string& path = write_input_file(text.data(), text.size());

    // Roll types of half to one and a half times the roll, their cost left out, whole or not, their
    // count left out or 0..4; sometimes the file's own width.
    std::vector<std::string> stock;
    const unsigned roll_types = next() % 4;
    for (unsigned k = 0; k < roll_types; ++k) {
        const unsigned w = next(), c = next(), n = next();
        const unsigned width = w % 5 == 0 ? roll : roll / 2 + w % (roll + 1);
        std::string option = "/r:" + std::to_string(width > 0 ? width : 1);
        char cost[32] = "";
        if (c % 3 == 1) std::snprintf(cost, sizeof cost, "%u", c % 4);
        if (c % 3 == 2) std::snprintf(cost, sizeof cost, "%.3g", 0.1 + (c % 97) / 37.0);
        if (*cost || n % 2) option += std::string(":") + cost;
        if (n % 2) option += ":" + std::to_string(n / 2 % 5);
        stock.push_back(option);
    }

    std::vector<const char*> argv{"keldrun", path.c_str()};
    if (*generator) argv.push_back(generator);
    if (stop_after_one) argv.push_back("/1");
    if (best_plan) argv.push_back("/b");
    if (*export_option) argv.push_back(export_option);
    for (const std::string& option : stock) argv.push_back(option.c_str());
    char* printed = nullptr;
    std::size_t printed_size = 0;
    std::FILE* out = open_memstream(&printed, &printed_size);
    if (!out) std::abort();
    const int status = run_keldrun(static_cast<int>(argv.size()), argv.data(), out, sink());
    std::fclose(out);
    const std::string report(printed, printed_size);
    std::free(printed);
    // An instance may be refused (2) or beyond what the solver resolves (3), with a message; a plan
    // that is printed must be sound. An export in the report's place is whole or absent.
    std::string fault;
    if (as_order) {
        if (status == 0) fault = check_order_plan(path, report);
        if (status != 0 && !report.empty()) fault = "a failed run printed something";
    } else if (*export_option) {
        const bool json = export_option[1] == 'j';
        const std::string head = json ? "{" : "<!DOCTYPE html>", tail = json ? "}\n" : "</html>\n";
        const bool whole = report.size() > head.size() + tail.size() && report.compare(0, head.size(), head) == 0 &&
                           report.compare(report.size() - tail.size(), tail.size(), tail) == 0;
        if (status == 0 && !whole) fault = "the export is not a whole document";
        if (status != 0 && !report.empty()) fault = "a failed run printed something";
    } else if (status == 0) {
        fault = stock.empty() ? check_plan(path, report) : check_stock_plan(path, stock, report);
    }
    if (!fault.empty() || (status == 2 && !report.empty()) || (status != 0 && status != 2 && status != 3)) {
        std::fprintf(stderr, "status %d, %s\ninput:\n%s\noptions:", status, fault.c_str(), text.c_str());
        for (std::size_t a = 2; a < argv.size(); ++a) std::fprintf(stderr, " %s", argv[a]);
        std::fprintf(stderr, "\nreport:\n%s\n", report.c_str());
        std::abort();
    }
    return 0;
}
