// The chvatal starting model.
#include "heuristics/chvatal.h"

#include <algorithm>
#include <cmath>

#include "heuristics/width_index.h"
#include "problem/limits.h"

pattern_set chvatal_patterns(const problem_data& problem) {
    const int n = problem.item_count;
    std::vector<long long> remaining(problem.demands.begin(), problem.demands.end());
    width_index available(problem);
    pattern_set patterns;

    for (int b = 1; b <= n; ++b) {
        // The types in play, in order, each taking as many pieces as fit what its predecessors left;
        // a type that fits not once takes none and changes nothing, so only those that fit are visited.
        std::vector<std::pair<int, double>> col;  // type and pieces
        double cap = problem.roll_width;
        // Under a knife limit the pattern closes once it holds that many pieces.
        const long long knives = binding_knife_limit(problem);
        double pieces_left = knives > 0 ? static_cast<double>(knives) : HUGE_VAL;
        int best = 0;
        double best_ratio = 0.0;
        for (int i = available.first_fitting(1, cap); i != 0; i = available.first_fitting(i + 1, cap)) {
            const double pieces = std::min(std::floor(cap / problem.widths[i]), pieces_left);
            if (!(pieces > whole_slack)) continue;
            cap -= pieces * problem.widths[i];
            pieces_left -= pieces;
            col.emplace_back(i, pieces);
            const double ratio = remaining[i] / pieces;
            // Strictly less: of equal ratios the earlier, wider type is withdrawn.
            if (best == 0 || ratio < best_ratio) {
                best_ratio = ratio;
                best = i;
            }
        }
        if (best != 0) available.withdraw(best);
        pattern p;
        for (const auto& [i, pieces] : col) {
            remaining[i] -= static_cast<long long>(best_ratio * pieces + whole_slack);
            p.pieces.push_back({i, clamped_count(pieces)});
        }
        patterns.upper_bounds.push_back(pattern_upper_bound(problem, p));
        patterns.patterns.push_back(std::move(p));
    }
    return patterns;
}
