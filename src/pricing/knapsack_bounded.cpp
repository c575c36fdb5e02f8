// The bounded knapsack of the best-plan search: no more pieces of a type than the residual needs.
#include <algorithm>

#include "pricing/knapsack_search.h"
#include "pricing/pricing.h"
#include "pricing/table_rows.h"
#include "master/solver.h"
#include "problem/limits.h"

namespace {

// Each bound split into chunks of 1, 2, 4, ... pieces: a 0/1 knapsack over the chunks.
struct chunk {
    int item;
    long long pieces;
};

std::vector<chunk> split_bounds(const double* duals, const std::vector<long long>& bounds, int n,
                                const scaled_widths& s) {
    std::vector<chunk> chunks;
    for (int i = 1; i <= n; ++i) {
        if (!(duals[i] > 0)) continue;
        long long left = bounds[i];
        if (s.usable) left = std::min(left, s.capacity / s.weights[i]);
        for (long long size = 1; left > 0; size *= 2) {
            const long long take = std::min(size, left);
            chunks.push_back({i, take});
            left -= take;
        }
    }
    return chunks;
}

}  // namespace

pricing_result price_bounded_pattern(const problem_data& problem, const double* duals,
                                     const std::vector<long long>& bounds, std::vector<int>& counts,
                                     bounded_workspace& ws, const deadline_point* deadline) {
    const int n = problem.item_count;
    counts.assign(n, 0);
    const std::vector<chunk> chunks = split_bounds(duals, bounds, n, ws.scaled);
    const long long C = ws.scaled.capacity;
    const long long rows = static_cast<long long>(chunks.size());
    const bool table = ws.scaled.usable && rows * (C + 1) <= max_chunk_table_work;
    if (!table || search_goes_first(ws.scaled, rows)) {
        const knapsack_search_result found = search_knapsack(
            duals, problem.widths, problem.roll_width, &bounds, false,
            table ? search_budget(ws.scaled, rows, bounded_search_nodes) : bounded_search_nodes, deadline,
            binding_knife_limit(problem));
        if (found.complete || !table || past_deadline(deadline)) {
            counts = found.counts;
            pricing_result result;
            result.status = OPTIMAL;
            result.value = found.best;
            result.exact = found.complete;
            return result;
        }
    }

    std::vector<double>& value = ws.value;
    std::fill(value.begin(), value.end(), 0.0);
    // Every row is written whole by its chunk's pass: no clearing beforehand.
    if (ws.taken.size() < chunks.size() * (C + 1)) ws.taken.resize(chunks.size() * (C + 1));
    // Past the deadline no further chunk is taken: the table then holds the best patterns of the
    // chunks before, a pattern that is not the optimum.
    bool exact = true;
    std::size_t passed = 0;
    for (; passed < chunks.size(); ++passed) {
        if (past_deadline(deadline)) {
            exact = false;
            break;
        }
        const chunk& k = chunks[passed];
        const long long w = ws.scaled.weights[k.item] * k.pieces;
        const double v = duals[k.item] * static_cast<double>(k.pieces);
        add_chunk(value.data(), &ws.taken[passed * (C + 1)], C, w, v);
    }
    long long c = C;
    for (std::size_t k = passed; k-- > 0;) {
        if (ws.taken[k * (C + 1) + c]) {
            counts[chunks[k].item - 1] += static_cast<int>(chunks[k].pieces);
            c -= ws.scaled.weights[chunks[k].item] * chunks[k].pieces;
        }
    }
    pricing_result result;
    result.status = OPTIMAL;
    result.exact = exact;
    for (int i = 1; i <= n; ++i) result.value += duals[i] * counts[i - 1];
    return result;
}
