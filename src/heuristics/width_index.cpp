// The types in play by width: a tree of least widths over the type numbers.
#include "heuristics/width_index.h"

#include <algorithm>
#include <cmath>

#include "problem/limits.h"

width_index::width_index(const problem_data& problem) : problem_(problem) {
    while (size_ < problem.item_count + 1) size_ *= 2;
    least_.assign(2 * size_, HUGE_VAL);
    for (int i = 1; i <= problem.item_count; ++i) least_[size_ + i] = problem.widths[i];
    for (int v = size_ - 1; v >= 1; --v) least_[v] = std::fmin(least_[2 * v], least_[2 * v + 1]);
}

void width_index::set(int i, double width) {
    int v = size_ + i;
    least_[v] = width;
    for (v /= 2; v >= 1; v /= 2) least_[v] = std::fmin(least_[2 * v], least_[2 * v + 1]);
}

void width_index::withdraw(int i) { set(i, HUGE_VAL); }

void width_index::restore(int i) { set(i, problem_.widths[i]); }

int width_index::first_fitting(int from, double room) const {
    // Wider than this, a width goes into room less than once whatever the rounding of room / width.
    const double limit = room * (1 + rounding_slack);
    if (from < 1) from = 1;
    if (from > problem_.item_count) return 0;
    // Up from the leaf: the first node to the right of the path that holds a fitting width...
    int v = size_ + from;
    if (least_[v] <= limit) return from;
    for (;;) {
        while (v % 2 == 1) {  // a right child: go up until a left child has a right sibling
            v /= 2;
            if (v == 0) return 0;
        }
        ++v;  // the right sibling
        if (least_[v] <= limit) break;
    }
    // ...then down to its first fitting leaf.
    while (v < size_) v = least_[2 * v] <= limit ? 2 * v : 2 * v + 1;
    return v - size_;
}

greedy_pattern fill_greedy_pattern(const problem_data& problem, const width_index& in_play,
                                   const std::vector<long long>& remaining, bool capped_by_demand) {
    greedy_pattern g;
    double cap = problem.roll_width;
    const long long knives = binding_knife_limit(problem);
    double pieces_left = knives > 0 ? static_cast<double>(knives) : HUGE_VAL;
    for (int i = in_play.first_fitting(1, cap); i != 0; i = in_play.first_fitting(i + 1, cap)) {
        double pieces = std::floor(cap / problem.widths[i]);
        if (capped_by_demand && remaining[i] < pieces) pieces = static_cast<double>(remaining[i]);
        pieces = std::min(pieces, pieces_left);
        if (!(pieces > whole_slack)) continue;
        cap -= pieces * problem.widths[i];
        pieces_left -= pieces;
        g.pieces.emplace_back(i, pieces);
        const double ratio = remaining[i] / pieces;
        // Strictly less: of equal ratios the earlier, wider type is chosen.
        if (g.best == 0 || ratio < g.best_ratio) {
            g.best_ratio = ratio;
            g.best = i;
        }
    }
    return g;
}
