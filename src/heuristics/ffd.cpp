// The first-fit-decreasing starting model.
#include "heuristics/ffd.h"

#include <algorithm>
#include <cmath>

#include "heuristics/width_index.h"
#include "problem/limits.h"

pattern_set ffd_patterns(const problem_data& problem) {
    const int n = problem.item_count;
    std::vector<long long> remaining(problem.demands.begin(), problem.demands.end());
    // Types with demand left are in play; a pattern takes none of the others.
    width_index open(problem);
    int left = 0;
    for (int i = 1; i <= n; ++i) {
        if (remaining[i] > 0)
            ++left;
        else
            open.withdraw(i);
    }
    pattern_set patterns;

    // Once at least: without any demand the plan of nothing has its one empty pattern.
    do {
        std::vector<std::pair<int, double>> col;  // type and pieces
        double cap = problem.roll_width;
        // Under a knife limit the pattern closes once it holds that many pieces.
        const long long knives = binding_knife_limit(problem);
        double pieces_left = knives > 0 ? static_cast<double>(knives) : HUGE_VAL;
        int best = 0;
        double best_ratio = 0.0;
        for (int i = open.first_fitting(1, cap); i != 0; i = open.first_fitting(i + 1, cap)) {
            double pieces = std::floor(cap / problem.widths[i]);
            if (remaining[i] < pieces) pieces = static_cast<double>(remaining[i]);
            pieces = std::min(pieces, pieces_left);
            if (!(pieces > whole_slack)) continue;
            cap -= pieces * problem.widths[i];
            pieces_left -= pieces;
            col.emplace_back(i, pieces);
            const double ratio = remaining[i] / pieces;
            if (best == 0 || ratio < best_ratio) {
                best_ratio = ratio;
                best = i;
            }
        }
        const double uses = std::floor(best_ratio + whole_slack);
        pattern p;
        for (const auto& [i, pieces] : col) {
            remaining[i] -= static_cast<long long>(pieces * uses + whole_slack);
            if (remaining[i] <= 0) {
                open.withdraw(i);
                --left;
            }
            p.pieces.push_back({i, clamped_count(pieces)});
        }
        patterns.upper_bounds.push_back(pattern_upper_bound(problem, p));
        patterns.patterns.push_back(std::move(p));
    } while (left > 0);
    return patterns;
}
