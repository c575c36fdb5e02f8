// The first-fit-decreasing starting model.
#include "heuristics/ffd.h"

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
        const greedy_pattern g = fill_greedy_pattern(problem, open, remaining, true);
        const double uses = std::floor(g.best_ratio + whole_slack);
        pattern p;
        for (const auto& [i, pieces] : g.pieces) {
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
