// The pricing knapsack: lp_solve's branch and bound, and an exact dynamic program that tells it
// where to stop or answers in its place.
#include "colgen/pricing.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "master/master.h"

namespace {

// Rounds a solver value to the nearest whole count; clamped so that a wild value cannot overflow.
int nearest_count(double x) {
    double r = std::floor(x + 0.5);
    if (!(r > INT_MIN)) return INT_MIN;
    if (!(r < INT_MAX)) return INT_MAX;
    return static_cast<int>(r);
}

// Above these the table costs more than the branch and bound it saves.
constexpr long long max_capacity = 4000000;
constexpr long long max_table_work = 60000000;  // item types times capacity
constexpr long long max_table_only_work = 250000000;

// A pattern is taken from the dynamic program without asking lp_solve only where every other pattern
// is worse by this much (relative): far beyond lp_solve's own tolerances, so that its branch and bound
// could not have settled on another one.
constexpr double unique_margin = 1e-6;

// The early stop a hair below the optimum: below the rounding of either sum, far inside lp_solve's
// improvement tolerance, so it stops at the same first optimal solution it would otherwise keep.
constexpr double break_hair = 1e-11;

// lp_solve's knapsack; bounds (1..n) cap the pieces of each type where given.
lp_handle solve_knapsack(const problem_data& problem, const double* duals, bool stop_early, double stop_at,
                         pricing_result& result, const std::vector<long long>* bounds = nullptr) {
    const int n = problem.item_count;
    lp_handle k(make_lp(0, n));
    set_verbose(k.get(), 0);
    for (int i = 1; i <= n; ++i) {
        set_int(k.get(), i, TRUE);
        if (bounds) set_upbo(k.get(), i, static_cast<double>((*bounds)[i]));
    }
    set_obj_fn(k.get(), const_cast<double*>(duals));
    add_constraint(k.get(), const_cast<double*>(problem.widths.data()), LE, problem.roll_width);
    set_maxim(k.get());
    if (stop_early) set_break_at_value(k.get(), stop_at);
    result.status = solve(k.get());
    result.value = get_objective(k.get());
    return k;
}

void read_counts(lprec* k, int n, std::vector<int>& counts) {
    double* vars = nullptr;
    get_ptr_variables(k, &vars);
    counts.assign(n, 0);
    for (int i = 1; i <= n; ++i) counts[i - 1] = nearest_count(vars[i - 1]);
}

// Best value over patterns of weight at most c, for every c, with the item added last; and, over
// patterns that differ as multisets, the best and second-best value at the full capacity. Items are
// taken one after the other so that each multiset arises exactly once.
void run_table(const double* duals, int n, pricing_workspace& ws, bool with_second = true) {
    const long long C = ws.capacity;
    std::fill(ws.value.begin(), ws.value.end(), 0.0);
    std::fill(ws.choice.begin(), ws.choice.end(), 0);
    if (with_second) {
        std::fill(ws.best.begin(), ws.best.end(), 0.0);
        std::fill(ws.second.begin(), ws.second.end(), -HUGE_VAL);
    }
    for (int i = 1; i <= n; ++i) {
        const long long w = ws.weights[i];
        const double v = duals[i];
        if (!with_second) {
            // An item worth nothing never improves the best value: only the second-best needs it.
            if (!(v > 0)) continue;
            for (long long c = w; c <= C; ++c) {
                const double with = ws.value[c - w] + v;
                if (with > ws.value[c]) {
                    ws.value[c] = with;
                    ws.choice[c] = i;
                }
            }
            continue;
        }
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
void table_pattern(const pricing_workspace& ws, int n, std::vector<int>& counts) {
    counts.assign(n, 0);
    for (long long c = ws.capacity; c > 0;) {
        const int i = ws.choice[c];
        if (i == 0) break;  // nothing fits or pays below c
        ++counts[i - 1];
        c -= ws.weights[i];
    }
}

}  // namespace

pricing_result price_pattern(std::FILE* out, const problem_data& problem, const double* duals,
                             std::vector<int>& counts) {
    pricing_result result;
    lp_handle k = solve_knapsack(problem, duals, false, 0.0, result);
    if (out) std::fprintf(out, "knapsack solving time: %.f\n", time_elapsed(k.get()));
    read_counts(k.get(), problem.item_count, counts);
    return result;
}

pricing_workspace make_pricing_workspace(const problem_data& problem, bool table_only) {
    pricing_workspace ws;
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
        if (capacity * n > (table_only ? max_table_only_work : max_table_work)) return ws;
        ws.usable = true;
        ws.capacity = capacity;
        ws.weights = std::move(weights);
        if (!table_only) {
            ws.best.resize(capacity + 1);
            ws.second.resize(capacity + 1);
        }
        ws.value.resize(capacity + 1);
        ws.choice.resize(capacity + 1);
        return ws;
    }
    return ws;
}

double knapsack_optimum(const double* duals, int n, pricing_workspace& ws) {
    run_table(duals, n, ws);
    return ws.value[ws.capacity];
}

pricing_result price_pattern_fast(std::FILE* out, const problem_data& problem, const double* duals,
                                  std::vector<int>& counts, pricing_workspace& ws) {
    if (!ws.usable) return price_pattern(out, problem, duals, counts);
    const auto start = std::chrono::steady_clock::now();
    const int n = problem.item_count;
    run_table(duals, n, ws);
    const double optimum = ws.value[ws.capacity];
    const double scale = std::max(1.0, std::fabs(optimum));

    // The value is printed only when pricing ends (as the marginal cost), so near the threshold it
    // must be lp_solve's own.
    const bool unique = ws.best[ws.capacity] - ws.second[ws.capacity] > unique_margin * scale;
    if (unique && optimum > 1.000001 + unique_margin * scale) {
        table_pattern(ws, n, counts);
        pricing_result result;
        result.status = OPTIMAL;
        result.value = optimum;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (out) std::fprintf(out, "knapsack solving time: %.f\n", seconds);
        return result;
    }

    pricing_result result;
    lp_handle k = solve_knapsack(problem, duals, true, optimum - break_hair * scale, result);
    if (out) std::fprintf(out, "knapsack solving time: %.f\n", time_elapsed(k.get()));
    read_counts(k.get(), n, counts);
    // An early stop is lp_solve's SUBOPTIMAL; here it is the optimum, as the table proves.
    if (result.status == SUBOPTIMAL) result.status = OPTIMAL;
    return result;
}

pricing_result price_pattern_table(std::FILE* out, const problem_data& problem, const double* duals,
                                   std::vector<int>& counts, pricing_workspace& ws) {
    if (!ws.usable) return price_pattern(out, problem, duals, counts);
    const auto start = std::chrono::steady_clock::now();
    run_table(duals, problem.item_count, ws, false);
    table_pattern(ws, problem.item_count, counts);
    pricing_result result;
    result.status = OPTIMAL;
    result.value = ws.value[ws.capacity];
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (out) std::fprintf(out, "knapsack solving time: %.f\n", seconds);
    return result;
}

pricing_result price_bounded_pattern(const problem_data& problem, const double* duals,
                                     const std::vector<long long>& bounds, std::vector<int>& counts,
                                     pricing_workspace& ws) {
    const int n = problem.item_count;
    counts.assign(n, 0);
    // Each bound split into chunks of 1, 2, 4, ... pieces: a 0/1 knapsack over the chunks.
    struct chunk {
        int item;
        long long pieces;
    };
    std::vector<chunk> chunks;
    for (int i = 1; i <= n; ++i) {
        if (!(duals[i] > 0)) continue;
        long long left = bounds[i];
        if (ws.usable) left = std::min(left, ws.capacity / ws.weights[i]);
        for (long long size = 1; left > 0; size *= 2) {
            const long long take = std::min(size, left);
            chunks.push_back({i, take});
            left -= take;
        }
    }
    pricing_result result;
    const long long C = ws.capacity;
    if (ws.usable && static_cast<long long>(chunks.size()) * (C + 1) <= max_table_work) {
        std::vector<double>& value = ws.value;
        std::fill(value.begin(), value.end(), 0.0);
        ws.taken.assign(chunks.size() * (C + 1), 0);
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            const long long w = ws.weights[chunks[k].item] * chunks[k].pieces;
            const double v = duals[chunks[k].item] * static_cast<double>(chunks[k].pieces);
            unsigned char* taken = &ws.taken[k * (C + 1)];
            for (long long c = C; c >= w; --c) {
                if (value[c - w] + v > value[c]) {
                    value[c] = value[c - w] + v;
                    taken[c] = 1;
                }
            }
        }
        long long c = C;
        for (std::size_t k = chunks.size(); k-- > 0;) {
            if (ws.taken[k * (C + 1) + c]) {
                counts[chunks[k].item - 1] += static_cast<int>(chunks[k].pieces);
                c -= ws.weights[chunks[k].item] * chunks[k].pieces;
            }
        }
        result.status = OPTIMAL;
        result.value = 0;
        for (int i = 1; i <= n; ++i) result.value += duals[i] * counts[i - 1];
        return result;
    }

    lp_handle k = solve_knapsack(problem, duals, false, 0.0, result, &bounds);
    read_counts(k.get(), n, counts);
    return result;
}
