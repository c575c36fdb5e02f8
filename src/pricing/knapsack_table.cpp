// The exact table over the roll's capacity: the knapsack optimum by dynamic programming, which tells
// lp_solve where to stop or answers in its place.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "pricing/knapsack_search.h"
#include "pricing/pricing.h"
#include "master/solver.h"

namespace {

// Above these the table costs more than the branch and bound it saves.
constexpr long long max_capacity = 4000000;
constexpr long long max_guided_work = 60000000;  // item types times capacity
constexpr long long max_table_only_work = 250000000;

// A pattern is taken from the table without asking lp_solve only where every other pattern is worse
// by this much (relative): far beyond lp_solve's own tolerances, so that its branch and bound could
// not have settled on another one.
constexpr double unique_margin = 1e-6;

// The early stop a hair below the optimum: below the rounding of either sum, far inside lp_solve's
// improvement tolerance, so it stops at the same first optimal solution it would otherwise keep.
constexpr double break_hair = 1e-11;

// Where the roll is too wide for the table, the branch and bound's budget: on the passes of the
// large benchmark instances it needs up to about 10^5 nodes, a few milliseconds, where lp_solve
// takes most of a second; past the budget lp_solve alone costs no more than it would have.
constexpr long long guided_search_nodes = 5000000;
// Where the search prices alone it replaces lp_solve altogether, so it may take longer.
constexpr long long search_only_nodes = 50000000;

// Above this many cells a table costs more than the search mostly does, so the search goes first,
// its budget keeping its worst case near the table's cost: a node costs about as much as this many
// cells.
constexpr long long search_first_cells = 4000000;
constexpr long long cells_per_node = 16;
constexpr long long search_least_nodes = 100000;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best value over patterns of weight at most c, for every c, with the item added last. Items are
// taken one after the other so that each multiset arises exactly once; an item worth nothing never
// improves the best value.
void run_value_table(const double* duals, int n, const scaled_widths& s, std::vector<double>& value,
                     std::vector<int>& choice) {
    std::fill(value.begin(), value.end(), 0.0);
    std::fill(choice.begin(), choice.end(), 0);
    for (int i = 1; i <= n; ++i) {
        const long long w = s.weights[i];
        const double v = duals[i];
        if (!(v > 0)) continue;
        for (long long c = w; c <= s.capacity; ++c) {
            const double with = value[c - w] + v;
            if (with > value[c]) {
                value[c] = with;
                choice[c] = i;
            }
        }
    }
}

// The same, and over patterns that differ as multisets the best and second-best value by capacity;
// items worth nothing count there, as they make other patterns of the same value.
void run_guided_table(const double* duals, int n, guided_workspace& ws) {
    const long long C = ws.scaled.capacity;
    std::fill(ws.value.begin(), ws.value.end(), 0.0);
    std::fill(ws.choice.begin(), ws.choice.end(), 0);
    std::fill(ws.best.begin(), ws.best.end(), 0.0);
    std::fill(ws.second.begin(), ws.second.end(), -HUGE_VAL);
    for (int i = 1; i <= n; ++i) {
        const long long w = ws.scaled.weights[i];
        const double v = duals[i];
        for (long long c = w; c <= C; ++c) {
            // Reconstruction table: a strict gain only, so a tie keeps the earlier choice.
            const double with = ws.value[c - w] + v;
            if (with > ws.value[c]) {
                ws.value[c] = with;
                ws.choice[c] = i;
            }
            // Top two of the patterns without item i (best, second as they stand) and those with it.
            const double b1 = ws.best[c - w] + v, b2 = ws.second[c - w] + v;
            const double a1 = ws.best[c], a2 = ws.second[c];
            if (b1 > a1) {
                ws.best[c] = b1;
                ws.second[c] = std::max(a1, b2);
            } else {
                ws.second[c] = std::max(a2, b1);
            }
        }
    }
}

// The pattern the reconstruction table holds for the full capacity.
void table_pattern(const scaled_widths& s, const std::vector<int>& choice, int n, std::vector<int>& counts) {
    counts.assign(n, 0);
    for (long long c = s.capacity; c > 0;) {
        const int i = choice[c];
        if (i == 0) break;  // nothing fits or pays below c
        ++counts[i - 1];
        c -= s.weights[i];
    }
}

}  // namespace

scaled_widths scale_widths(const problem_data& problem, long long max_work) {
    scaled_widths s;
    const int n = problem.item_count;
    for (double scale = 1; scale <= 10000; scale *= 10) {
        auto whole = [scale](double x, long long& w) {
            const double y = x * scale;
            if (!(y >= 1 && y <= static_cast<double>(max_capacity))) return false;
            w = std::llround(y);
            return std::fabs(y - static_cast<double>(w)) <= 1e-9 * y;
        };
        long long capacity = 0;
        if (!whole(problem.roll_width, capacity)) continue;
        std::vector<long long> weights(n + 1, 0);
        bool all = true;
        for (int i = 1; i <= n && all; ++i) all = whole(problem.widths[i], weights[i]) && weights[i] <= capacity;
        if (!all) continue;
        // The finest scale at which everything is whole; a finer one would only make the table larger.
        if (capacity * n > max_work) return s;
        s.usable = true;
        s.capacity = capacity;
        s.weights = std::move(weights);
        return s;
    }
    return s;
}

guided_workspace make_guided_workspace(const problem_data& problem) {
    guided_workspace ws;
    ws.scaled = scale_widths(problem, max_guided_work);
    if (ws.scaled.usable) {
        const std::size_t size = ws.scaled.capacity + 1;
        ws.value.resize(size);
        ws.best.resize(size);
        ws.second.resize(size);
        ws.choice.resize(size);
    }
    return ws;
}

table_workspace make_table_workspace(const problem_data& problem) {
    table_workspace ws;
    ws.scaled = scale_widths(problem, max_table_only_work);
    if (ws.scaled.usable) {
        ws.value.resize(ws.scaled.capacity + 1);
        ws.choice.resize(ws.scaled.capacity + 1);
    }
    return ws;
}

double knapsack_optimum(const double* duals, int n, guided_workspace& ws) {
    run_guided_table(duals, n, ws);
    return ws.value[ws.scaled.capacity];
}

pricing_result price_pattern_fast(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                  guided_workspace& ws, long long node_budget) {
    const auto start = std::chrono::steady_clock::now();
    const int n = problem.item_count;
    double optimum = 0, gap = 0;  // gap: how far the best distinct pattern after the optimum falls short
    std::vector<int> candidate;
    bool known = false;
    if (search_goes_first(ws.scaled, n)) {
        const knapsack_search_result found = search_knapsack(duals, problem.widths, problem.roll_width, nullptr,
                                                             true, search_budget(ws.scaled, n, guided_search_nodes));
        // Past its budget the table decides, or where there is none lp_solve alone, as the reference.
        if (!found.complete && !ws.scaled.usable) return price_pattern(problem, duals, counts, node_budget);
        if (found.complete) {
            known = true;
            optimum = found.best;
            gap = found.best - found.second;
            candidate = found.counts;
        }
    }
    if (!known) {
        const long long C = ws.scaled.capacity;
        run_guided_table(duals, n, ws);
        optimum = ws.value[C];
        gap = ws.best[C] - ws.second[C];
        table_pattern(ws.scaled, ws.choice, n, candidate);
    }
    const double scale = std::max(1.0, std::fabs(optimum));

    // The value is printed only when pricing ends (as the marginal cost), so near the threshold it
    // must be lp_solve's own.
    const bool unique = gap > unique_margin * scale;
    if (unique && optimum > 1.000001 + unique_margin * scale) {
        counts = std::move(candidate);
        pricing_result result;
        result.status = OPTIMAL;
        result.value = optimum;
        result.seconds = seconds_since(start);
        return result;
    }

    const double stop_at = optimum - break_hair * scale;
    pricing_result result = price_pattern_lp(problem, duals, counts, nullptr, &stop_at, node_budget);
    if (result.refused) return result;
    // An early stop is lp_solve's SUBOPTIMAL; here it is the optimum, as the table or the search proves.
    if (result.status == SUBOPTIMAL && result.exact) result.status = OPTIMAL;
    if (result.status != OPTIMAL) {
        // lp_solve's search wandered past its budget without reaching the optimum the table or the
        // search knows: the pattern in hand is as good, where lp_solve's would never have come.
        counts = std::move(candidate);
        result.status = OPTIMAL;
        result.value = optimum;
        result.exact = true;
        result.seconds = seconds_since(start);
    }
    return result;
}

pricing_result price_pattern_table(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                   table_workspace& ws, long long node_budget) {
    const auto start = std::chrono::steady_clock::now();
    const int n = problem.item_count;
    pricing_result result;
    result.status = OPTIMAL;
    if (search_goes_first(ws.scaled, n)) {
        const knapsack_search_result found = search_knapsack(duals, problem.widths, problem.roll_width, nullptr,
                                                             false, search_budget(ws.scaled, n, search_only_nodes));
        // The value must be the optimum, since it proves the bound: past the budget the table decides,
        // or where there is none lp_solve.
        if (!found.complete && !ws.scaled.usable) return price_pattern(problem, duals, counts, node_budget);
        if (found.complete) {
            counts = found.counts;
            result.value = found.best;
            result.seconds = seconds_since(start);
            return result;
        }
    }
    run_value_table(duals, n, ws.scaled, ws.value, ws.choice);
    table_pattern(ws.scaled, ws.choice, n, counts);
    result.value = ws.value[ws.scaled.capacity];
    result.seconds = seconds_since(start);
    return result;
}

bool search_goes_first(const scaled_widths& s, long long table_rows) {
    return !s.usable || table_rows * (s.capacity + 1) > search_first_cells;
}

long long search_budget(const scaled_widths& s, long long table_rows, long long otherwise) {
    if (!s.usable) return otherwise;
    return std::max(search_least_nodes, table_rows * (s.capacity + 1) / cells_per_node);
}

bounded_workspace make_bounded_workspace(const problem_data& problem) {
    bounded_workspace ws;
    ws.scaled = scale_widths(problem, max_table_only_work);
    if (ws.scaled.usable) ws.value.resize(ws.scaled.capacity + 1);
    return ws;
}
