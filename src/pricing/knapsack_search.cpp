// Branch and bound over the item types in order of value per width: each type's count is fixed in
// turn, largest first, and a branch is cut where the linear bound of what is left cannot beat the
// pattern it would have to beat. The cost grows with the patterns near the optimum, not with the
// capacity, which is what makes it the pricing of rolls far too wide for a table.
#include "pricing/knapsack_search.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "problem/limits.h"
#include "problem/problem.h"

namespace {

struct item {
    int type;
    double value, width;
    long long most;  // the count's own upper bound (the caller's bound and the capacity)
};

// One of the most valuable patterns met so far.
struct kept_pattern {
    double value;
    std::vector<long long> x;  // by item position
};

struct search_state {
    std::vector<item> items;
    // An upper bound on value per width over items k.. (0 where none pays): the efficiency of item k,
    // since the items are in decreasing order of it.
    std::vector<double> efficiency;
    std::vector<double> min_width;  // over items k.., infinite past the last
    // With a knife limit, the most pieces a pattern may hold and the best value of one piece over
    // items k.. (0 where none pays); 0 and unused without one.
    long long max_pieces = 0;
    std::vector<double> best_value;
    std::size_t keep;               // how many of the most valuable patterns to keep: 1, or 2 for the second
    long long node_limit;
    const std::chrono::steady_clock::time_point* deadline;
    std::vector<long long> x;       // count of each item on the current branch
    std::vector<kept_pattern> top;  // best first; among equal values the first met first
    long long nodes = 0;
    bool out_of_nodes = false;

    // What a branch must beat to change the patterns kept.
    double beat() const { return top.size() < keep ? -HUGE_VAL : top.back().value; }
};

bool late(const search_state& s) { return s.deadline && std::chrono::steady_clock::now() >= *s.deadline; }

// A complete pattern: items from the current position on are all at 0.
void leaf(search_state& s, double value) {
    if (!(value > s.beat())) return;
    auto at = s.top.end();
    while (at != s.top.begin() && (at - 1)->value < value) --at;
    s.top.insert(at, {value, s.x});
    if (s.top.size() > s.keep) s.top.pop_back();
}

void branch(search_state& s, std::size_t k, double room, double value, long long pieces) {
    if (k == s.items.size() || room < s.min_width[k] || (s.max_pieces > 0 && pieces >= s.max_pieces)) {
        leaf(s, value);
        return;
    }
    const item& it = s.items[k];
    const double e = s.efficiency[k + 1];
    const double next_width = s.min_width[k + 1];
    long long most = std::min(it.most, static_cast<long long>(std::floor(room / it.width)));
    if (s.max_pieces > 0) most = std::min(most, s.max_pieces - pieces);
    // The linear bound of a child is linear in its count: walking the counts from the child with the
    // highest bound down, the first child cut off cuts off every later one too. The knife limit's
    // bound (the pieces left at the best value of one) makes it the lesser of two linear bounds,
    // which is not monotone in the count: then every count is looked at.
    const bool downwards = it.value - it.width * e >= 0;
    for (long long step = 0; step <= most; ++step) {
        if (++s.nodes > s.node_limit || (s.nodes % clock_check_nodes == 0 && late(s))) {
            s.out_of_nodes = true;
            return;
        }
        const long long count = downwards ? most - step : step;
        const double left = room - static_cast<double>(count) * it.width;
        const double with = value + static_cast<double>(count) * it.value;
        const double beat = s.beat();
        double linear = with + left * e;
        if (s.max_pieces > 0) {
            linear = std::min(linear, with + static_cast<double>(s.max_pieces - pieces - count) * s.best_value[k + 1]);
            if (linear <= beat) continue;
        }
        if (linear <= beat) break;
        if (left < next_width && with <= beat) continue;  // nothing else fits: the child is its own value
        s.x[k] = count;
        branch(s, k + 1, left, with, pieces + count);
        if (s.out_of_nodes) return;
    }
    s.x[k] = 0;
}

}  // namespace

knapsack_search_result search_knapsack(const double* values, const std::vector<double>& widths,
                                       double capacity, const std::vector<long long>* bounds, bool with_second,
                                       long long node_limit, const std::chrono::steady_clock::time_point* deadline,
                                       long long max_pieces) {
    const int n = static_cast<int>(widths.size()) - 1;
    const double room = pattern_capacity(capacity);
    search_state s;
    s.keep = with_second ? 2 : 1;
    s.node_limit = node_limit;
    s.deadline = deadline;
    s.max_pieces = max_pieces;
    for (int i = 1; i <= n; ++i) {
        long long most = static_cast<long long>(std::floor(room / widths[i]));
        if (bounds) most = std::min(most, (*bounds)[i]);
        // Items worth nothing matter only to the second-best pattern.
        if (most <= 0 || (!with_second && !(values[i] > 0))) continue;
        s.items.push_back({i, values[i], widths[i], most});
    }
    // Paying items by value per width, the others after them by value: the bound of a suffix is then
    // the efficiency of its first item. Ties keep the instance's order, so the search is deterministic.
    std::stable_sort(s.items.begin(), s.items.end(), [](const item& a, const item& b) {
        const bool pa = a.value > 0, pb = b.value > 0;
        if (pa != pb) return pa;
        if (pa) return a.value * b.width > b.value * a.width;
        return a.value > b.value;
    });
    const std::size_t m = s.items.size();
    s.efficiency.assign(m + 1, 0.0);
    s.min_width.assign(m + 1, HUGE_VAL);
    s.best_value.assign(m + 1, 0.0);
    for (std::size_t k = m; k-- > 0;) {
        const item& it = s.items[k];
        s.efficiency[k] = it.value > 0 ? it.value / it.width : 0.0;
        s.min_width[k] = std::min(s.min_width[k + 1], it.width);
        s.best_value[k] = std::max(s.best_value[k + 1], it.value);
    }
    s.x.assign(m, 0);
    branch(s, 0, room, 0.0, 0);

    knapsack_search_result result;
    result.complete = !s.out_of_nodes;
    result.nodes = std::min(s.nodes, node_limit);
    auto counts_of = [&](const kept_pattern& kept) {
        std::vector<int> counts(n, 0);
        for (std::size_t k = 0; k < m; ++k) counts[s.items[k].type - 1] = static_cast<int>(kept.x[k]);
        return counts;
    };
    if (s.top.empty()) {
        // Out of nodes before any pattern was complete: the empty one is always there.
        result.counts.assign(n, 0);
        result.best = 0.0;
        result.second = -HUGE_VAL;
        return result;
    }
    result.best = s.top[0].value;
    result.counts = counts_of(s.top[0]);
    result.second = s.top.size() > 1 ? s.top[1].value : -HUGE_VAL;
    return result;
}
