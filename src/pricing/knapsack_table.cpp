// The exact table over the roll's capacity: the knapsack optimum by dynamic programming, which tells
// lp_solve where to stop or answers in its place.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "pricing/knapsack_search.h"
#include "pricing/pricing.h"
#include "pricing/table_rows.h"
#include "master/master.h"
#include "master/solver.h"
#include "problem/limits.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best value over patterns of weight at most c, for every c, with the item added last. Items are
// taken one after the other so that each multiset arises exactly once; an item worth nothing never
// improves the best value. Once the deadline has passed no further item is taken, so the table holds
// the best patterns of the items before, and the result is false.
bool run_value_table(const double* duals, int n, const scaled_widths& s, std::vector<double>& value,
                     std::vector<int>& choice, const deadline_point* deadline) {
    std::fill(value.begin(), value.end(), 0.0);
    std::fill(choice.begin(), choice.end(), 0);
    for (int i = 1; i <= n; ++i) {
        if (past_deadline(deadline)) return false;
        const long long w = s.weights[i];
        const double v = duals[i];
        if (!(v > 0)) continue;
        add_unbounded_item(value.data(), choice.data(), s.capacity, w, v, i);
    }
    return true;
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
    // The table knows no count of pieces: under a knife limit that binds, the branch-and-bound search
    // and lp_solve's knapsack, which do, price alone.
    if (binding_knife_limit(problem) > 0) return s;
    const int n = problem.item_count;
    for (double scale = 1; scale <= max_width_scale; scale *= 10) {
        auto whole = [scale](double x, long long& w) {
            const double y = x * scale;
            if (!(y >= 1 && y <= 0x1p53)) return false;
            w = std::llround(y);
            // Whole but for the rounding of a decimal: a width a hair off a whole number (what a
            // CAD export in millimetres gives) is not, since its patterns are not those of the
            // whole one.
            return std::fabs(y - static_cast<double>(w)) <= rounding_slack * y;
        };
        long long capacity = 0;
        if (!whole(problem.roll_width, capacity)) continue;
        std::vector<long long> weights(n + 1, 0);
        bool all = true;
        for (int i = 1; i <= n && all; ++i) all = whole(problem.widths[i], weights[i]) && weights[i] <= capacity;
        if (!all) continue;
        // The finest scale at which everything is whole; a finer one would only make the table larger.
        s.whole = true;
        if (capacity > max_table_capacity || capacity * n > max_work) return s;
        s.usable = true;
        s.capacity = capacity;
        s.weights = std::move(weights);
        return s;
    }
    return s;
}

guided_workspace make_guided_workspace(const problem_data& problem) {
    guided_workspace ws;
    ws.made = true;
    ws.scaled = scale_widths(problem, max_guided_table_work);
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

namespace {

// The knapsack optimum over the patterns that fit, computed exactly by the table or by the
// branch-and-bound search, as search_goes_first says.
struct exact_optimum {
    bool known = false;  // false where the search ran out of its nodes and there is no table
    double value = 0.0;
    double gap = 0.0;         // how far the best distinct pattern after the optimum falls short
    std::vector<int> counts;  // an optimal pattern; where not known, the best one the search met
};

exact_optimum find_optimum(const problem_data& problem, const double* duals, guided_workspace& ws) {
    const int n = problem.item_count;
    exact_optimum e;
    if (search_goes_first(ws.scaled, n)) {
        const knapsack_search_result found =
            search_knapsack(duals, problem.widths, problem.roll_width, nullptr, true,
                            search_budget(ws.scaled, n, guided_search_nodes), nullptr, binding_knife_limit(problem));
        e.value = found.best;
        e.counts = found.counts;
        e.known = found.complete;
        e.gap = found.best - found.second;
        // Past its budget the table decides, where there is one.
        if (found.complete || !ws.scaled.usable) return e;
    }
    const long long C = ws.scaled.capacity;
    run_guided_table(duals, n, ws);
    e.known = true;
    e.value = ws.value[C];
    e.gap = ws.best[C] - ws.second[C];
    table_pattern(ws.scaled, ws.choice, n, e.counts);
    return e;
}

pricing_result exact_answer(const exact_optimum& e, std::vector<int>& counts,
                            std::chrono::steady_clock::time_point start) {
    counts = e.counts;
    pricing_result result;
    result.status = OPTIMAL;
    result.value = e.value;
    result.exact = e.known;
    result.seconds = seconds_since(start);
    return result;
}

bool unique_and_paying(const exact_optimum& e) {
    const double scale = std::max(1.0, std::fabs(e.value));
    // The value is printed only when pricing ends (as the marginal cost), so near the threshold it
    // must be lp_solve's own.
    return e.gap > unique_margin * scale && e.value > pricing_threshold + unique_margin * scale;
}

// lp_solve's answer stands where its search ended and its pattern fits the roll.
bool lp_answer_stands(const problem_data& problem, const pricing_result& r, const std::vector<int>& counts) {
    return solve_succeeded(r.status) && r.exact && counts_fit(problem, counts);
}

// The second pricing, once lp_solve's own answer does not stand: the known optimum where it is
// unique; otherwise lp_solve chooses among the optimal patterns, stopped as soon as it reaches the
// optimum, and its pattern is taken where it fits, the exact one where it does not or where its
// search runs out of nodes.
pricing_result price_at_optimum(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                const exact_optimum& e, long long node_budget,
                                std::chrono::steady_clock::time_point start) {
    if (!e.known || unique_and_paying(e)) return exact_answer(e, counts, start);
    const double stop_at = e.value - break_hair * std::max(1.0, std::fabs(e.value));
    pricing_result result = price_pattern_lp(problem, duals, counts, nullptr, &stop_at, node_budget);
    if (result.refused) return result;
    // An early stop is lp_solve's SUBOPTIMAL; here it is the optimum, as the table or the search proves.
    if (result.status == SUBOPTIMAL && result.exact) result.status = OPTIMAL;
    if (result.status != OPTIMAL || !counts_fit(problem, counts)) return exact_answer(e, counts, start);
    return result;
}

// lp_solve's own answer, and the second pricing where it does not stand (the optimum found here
// unless given).
pricing_result price_lp_first(const problem_data& problem, const double* duals, std::vector<int>& counts,
                              guided_workspace& ws, long long node_budget, const exact_optimum* known,
                              const deadline_point* deadline) {
    const pricing_result first = price_pattern_lp(problem, duals, counts, nullptr, nullptr, node_budget, deadline);
    if (!solve_succeeded(first.status) || lp_answer_stands(problem, first, counts)) return first;
    // Cut short by the deadline: no time to know the optimum either. The pattern in hand, cut down
    // to the roll where lp_solve's tolerance let it exceed it, is all there is; it bounds nothing.
    if (!first.exact && past_deadline(deadline)) {
        pricing_result cut = first;
        if (fit_counts_to_roll(problem, duals, counts)) {
            cut.value = 0;
            for (int i = 1; i <= problem.item_count; ++i) cut.value += duals[i] * counts[i - 1];
        }
        return cut;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!ws.made) ws = make_guided_workspace(problem);
    pricing_result second = price_at_optimum(problem, duals, counts, known ? *known : find_optimum(problem, duals, ws),
                                             node_budget, start);
    second.seconds += first.seconds;
    return second;
}

}  // namespace

pricing_result price_pattern(const problem_data& problem, const double* duals, std::vector<int>& counts,
                             guided_workspace& ws, long long node_budget, const deadline_point* deadline) {
    return price_lp_first(problem, duals, counts, ws, node_budget, nullptr, deadline);
}

pricing_result price_pattern_fast(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                  guided_workspace& ws, long long node_budget) {
    const auto start = std::chrono::steady_clock::now();
    const exact_optimum e = find_optimum(problem, duals, ws);
    if (e.known && unique_and_paying(e)) return exact_answer(e, counts, start);
    // Without the optimum, or with widths a hair off whole numbers, lp_solve's search stopped at the
    // optimum need not be its search to the end (its tolerances can take a later pattern a hair
    // better), so it runs as the plain pricing runs it.
    if (!e.known || !ws.scaled.whole) {
        pricing_result result = price_lp_first(problem, duals, counts, ws, node_budget, &e, nullptr);
        result.seconds = seconds_since(start);
        return result;
    }
    return price_at_optimum(problem, duals, counts, e, node_budget, start);
}

pricing_result price_pattern_table(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                   table_workspace& ws, long long node_budget, const deadline_point* deadline) {
    const auto start = std::chrono::steady_clock::now();
    const int n = problem.item_count;
    pricing_result result;
    result.status = OPTIMAL;
    if (search_goes_first(ws.scaled, n)) {
        const knapsack_search_result found = search_knapsack(
            duals, problem.widths, problem.roll_width, nullptr, false, search_budget(ws.scaled, n, search_only_nodes),
            deadline, binding_knife_limit(problem));
        // The value must be the optimum, since it proves the bound: past the budget the table decides,
        // or where there is none lp_solve; past the deadline nothing does.
        const bool late = !found.complete && past_deadline(deadline);
        if (!found.complete && !ws.scaled.usable && !late) {
            guided_workspace none;
            return price_pattern(problem, duals, counts, none, node_budget, deadline);
        }
        if (found.complete || late) {
            counts = found.counts;
            result.value = found.best;
            result.exact = found.complete;
            result.seconds = seconds_since(start);
            return result;
        }
    }
    result.exact = run_value_table(duals, n, ws.scaled, ws.value, ws.choice, deadline);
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
