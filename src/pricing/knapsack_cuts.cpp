// The pricing knapsack under subset-row cuts: a pattern's entry in a cut is ceil of half its pieces
// of the cut's three types, which no table over the capacity alone can price.
#include <algorithm>
#include <cmath>

#include "pricing/pricing.h"
#include "problem/limits.h"

namespace {

// A bounded type split into chunks of 1, 2, 4, ... pieces, each taken or not.
struct chunk {
    int item;
    long long pieces;
};

void add_chunks(int item, long long most, std::vector<chunk>& chunks) {
    for (long long size = 1; most > 0; size *= 2) {
        const long long take = std::min(size, most);
        chunks.push_back({item, take});
        most -= take;
    }
}

// The best value within each capacity 0..C, from the values in row `from` (all 0 for none), over
// the chunks; with taken given, whether each chunk improved each capacity (by chunk and capacity).
void table_over_chunks(const std::vector<chunk>& chunks, const std::vector<long long>& weights,
                       const std::vector<double>& values, long long C, double* row,
                       std::vector<unsigned char>* taken) {
    if (taken) taken->assign(chunks.size() * (C + 1), 0);
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const long long w = weights[chunks[k].item] * chunks[k].pieces;
        const double v = values[chunks[k].item] * static_cast<double>(chunks[k].pieces);
        for (long long c = C; c >= w; --c) {
            if (row[c - w] + v > row[c]) {
                row[c] = row[c - w] + v;
                if (taken) (*taken)[k * (C + 1) + c] = 1;
            }
        }
    }
}

// The search over the pieces of the cuts' types, in a fixed order of positions; at each node the
// rest of the pattern is either the table's best over the other types (a leaf) or more pieces of
// the next position.
struct cut_search {
    long long C = 0;
    std::vector<long long> weight;         // per position
    std::vector<long long> most;           // per position, the most pieces it may take
    std::vector<double> linear;            // per position, its dual plus half its cuts' duals
    std::vector<std::vector<int>> cuts_of; // per position, the cuts (with a dual above 0) holding it
    std::vector<int> last;                 // per cut, the last position holding it
    std::vector<double> half;              // per cut, half its dual
    const double* rest = nullptr;          // the other types' table: the best value within each room
    const std::vector<double>* beyond = nullptr;  // per position p, the table of positions p.. and the other types
    std::vector<long long> sum;            // per cut, its pieces so far
    std::vector<long long> take;           // per position, pieces taken so far
    double odd = 0;                        // half the duals of the cuts whose pieces so far are odd
    double best = -HUGE_VAL;
    std::vector<long long> best_take;
    long long best_room = 0;
    long long nodes = 0, node_limit = 0;
    const deadline_point* deadline = nullptr;
    bool stopped = false;

    const double* table_from(std::size_t p) const { return beyond->data() + p * (C + 1); }

    void search(std::size_t p, long long room, double value) {
        if (++nodes > node_limit || (nodes % clock_check_nodes == 0 && past_deadline(deadline))) {
            stopped = true;
            return;
        }
        const double leaf = value + rest[room] + odd;
        if (leaf > best) {
            best = leaf;
            best_take.assign(take.begin(), take.begin() + static_cast<long>(p));
            best_take.resize(take.size(), 0);
            best_room = room;
        }
        if (p == weight.size()) return;
        // A cut still even gains half its dual at most, and only where a later position holds it.
        double open = 0;
        for (std::size_t c = 0; c < half.size(); ++c)
            if (sum[c] % 2 == 0 && last[c] >= static_cast<int>(p)) open += half[c];
        if (!(value + table_from(p)[room] + odd + open > best)) return;
        const long long top = std::min(most[p], room / weight[p]);
        for (long long t = top; t >= 0 && !stopped; --t) {
            take[p] = t;
            for (int c : cuts_of[p]) {
                sum[c] += t;
                if (t % 2) odd += sum[c] % 2 ? half[c] : -half[c];
            }
            search(p + 1, room - t * weight[p], value + static_cast<double>(t) * linear[p]);
            for (int c : cuts_of[p]) {
                if (t % 2) odd += sum[c] % 2 ? -half[c] : half[c];
                sum[c] -= t;
            }
        }
        take[p] = 0;
    }
};

}  // namespace

long long subset_row_entry(const subset_row& cut, const std::vector<long long>& counts) {
    long long sum = 0;
    for (int r : cut.rows) sum += counts[r];
    return (sum + 1) / 2;
}

cut_pricing_result price_cut_pattern(const problem_data& problem, const scaled_widths& scaled, const double* duals,
                                     const std::vector<subset_row>& cuts, const double* cut_duals,
                                     const std::vector<long long>& bounds, std::vector<int>& counts,
                                     long long node_limit, const deadline_point* deadline) {
    const int n = problem.item_count;
    cut_pricing_result result;
    result.priced.status = OPTIMAL;
    counts.assign(n, 0);
    if (!scaled.usable) {
        result.priced.exact = false;
        result.upper = HUGE_VAL;
        return result;
    }
    const long long C = scaled.capacity;
    auto most_of = [&](int i) { return std::min(bounds[i], C / scaled.weights[i]); };

    // Each cut's dual splits into half on each of its rows and half for an odd sum.
    std::vector<double> linear(duals, duals + n + 1);
    std::vector<int> in_cut(n + 1, 0);
    cut_search s;
    s.C = C;
    std::vector<int> active;
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        if (!(cut_duals[c] > 0)) continue;
        active.push_back(static_cast<int>(c));
        s.half.push_back(cut_duals[c] / 2);
        for (int r : cuts[c].rows) {
            linear[r] += cut_duals[c] / 2;
            in_cut[r] = 1;
        }
    }
    double halves = 0;
    for (double h : s.half) halves += h;
    std::vector<int> order;
    std::vector<chunk> others;
    for (int i = 1; i <= n; ++i) {
        if (most_of(i) <= 0) continue;
        if (in_cut[i]) order.push_back(i);
        else if (linear[i] > 0) add_chunks(i, most_of(i), others);
    }
    // The densest first: the search meets good patterns early and prunes by them.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return linear[a] / static_cast<double>(scaled.weights[a]) > linear[b] / static_cast<double>(scaled.weights[b]);
    });
    const std::size_t positions = order.size();
    const double cells = (static_cast<double>(others.size()) + static_cast<double>(positions) + 1) * static_cast<double>(C + 1);
    if (cells > static_cast<double>(max_chunk_table_work)) {
        result.priced.exact = false;
        result.upper = HUGE_VAL;
        return result;
    }

    std::vector<double> rest(C + 1, 0.0);
    std::vector<unsigned char> taken;
    table_over_chunks(others, scaled.weights, linear, C, rest.data(), &taken);
    std::vector<double> beyond((positions + 1) * (C + 1));
    std::copy(rest.begin(), rest.end(), beyond.begin() + static_cast<long>(positions * (C + 1)));
    for (std::size_t p = positions; p-- > 0;) {
        double* row = beyond.data() + p * (C + 1);
        std::copy(row + (C + 1), row + 2 * (C + 1), row);
        std::vector<chunk> own;
        add_chunks(order[p], most_of(order[p]), own);
        table_over_chunks(own, scaled.weights, linear, C, row, nullptr);
    }
    result.upper = beyond[C] + halves;

    std::vector<int> position(n + 1, -1);
    for (std::size_t p = 0; p < positions; ++p) position[order[p]] = static_cast<int>(p);
    s.cuts_of.assign(positions, {});
    s.last.assign(active.size(), -1);
    for (std::size_t a = 0; a < active.size(); ++a)
        for (int r : cuts[active[a]].rows) {
            const int p = position[r];
            if (p < 0) continue;
            s.cuts_of[p].push_back(static_cast<int>(a));
            s.last[a] = std::max(s.last[a], p);
        }
    for (int i : order) {
        s.weight.push_back(scaled.weights[i]);
        s.most.push_back(most_of(i));
        s.linear.push_back(linear[i]);
    }
    s.rest = rest.data();
    s.beyond = &beyond;
    s.sum.assign(active.size(), 0);
    s.take.assign(positions, 0);
    s.node_limit = node_limit;
    s.deadline = deadline;
    s.search(0, C, 0.0);
    result.nodes = s.nodes;

    for (std::size_t p = 0; p < positions; ++p) counts[order[p] - 1] += static_cast<int>(s.best_take[p]);
    long long c = s.best_room;
    for (std::size_t k = others.size(); k-- > 0;) {
        if (taken[k * (C + 1) + c]) {
            counts[others[k].item - 1] += static_cast<int>(others[k].pieces);
            c -= scaled.weights[others[k].item] * others[k].pieces;
        }
    }
    // The pattern's worth recomputed from its counts, the one sum the bound and the column agree on.
    std::vector<long long> full(n + 1, 0);
    for (int i = 1; i <= n; ++i) full[i] = counts[i - 1];
    double value = 0;
    for (int i = 1; i <= n; ++i) value += duals[i] * static_cast<double>(full[i]);
    for (std::size_t k = 0; k < cuts.size(); ++k)
        if (cut_duals[k] > 0) value += cut_duals[k] * static_cast<double>(subset_row_entry(cuts[k], full));
    result.priced.value = value;
    result.priced.exact = !s.stopped;
    if (result.priced.exact) result.upper = std::max(value, s.best);
    return result;
}
