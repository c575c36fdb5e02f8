// The chvatal starting model.
#include "heuristics/chvatal.h"

#include "heuristics/width_index.h"
#include "problem/limits.h"

// Builds one pattern per pass from what earlier passes left: each fill reads the reduced demands
// and the types not yet withdrawn, and its result updates both for the next.
pattern_set chvatal_patterns(const problem_data& problem) {
    const int n = problem.item_count;
    std::vector<long long> remaining(problem.demands.begin(), problem.demands.end());
    width_index available(problem);
    pattern_set patterns;

    for (int b = 1; b <= n; ++b) {
        // Of equal ratios the earlier, wider type is withdrawn.
        const greedy_pattern g = fill_greedy_pattern(problem, available, remaining, false);
        // Types count from 1, so 0 names none; the pattern is still added, keeping the total at n.
        if (g.best != 0) available.withdraw(g.best);
        pattern p;
        for (const auto& [i, pieces] : g.pieces) {
            // The ratio is not floored first, as ffd_patterns does: 2.5 uses of 2 pieces take off
            // 5. The slack keeps a product rounded just below a whole number from truncating one
            // lower.
            remaining[i] -= static_cast<long long>(g.best_ratio * pieces + whole_slack);
            p.pieces.push_back({i, clamped_count(pieces)});
        }
        patterns.upper_bounds.push_back(pattern_upper_bound(problem, p));
        patterns.patterns.push_back(std::move(p));
    }
    return patterns;
}
