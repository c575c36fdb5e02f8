// The first-fit-decreasing starting model.
#include "heuristics/ffd.h"

#include <cmath>

pattern_set ffd_patterns(const problem_data& problem) {
    const int n = problem.item_count;
    std::vector<long long> remaining(problem.demands.begin(), problem.demands.end());
    pattern_set patterns;

    bool left = true;
    while (left) {
        std::vector<double> col(n + 1, 0.0);
        double cap = problem.roll_width;
        int best = 0;
        double best_ratio = 0.0;
        for (int i = 1; i <= n; ++i) {
            col[i] = std::floor(cap / problem.widths[i]);
            if (remaining[i] < col[i]) col[i] = static_cast<double>(remaining[i]);
            if (col[i] > 1e-6) {
                cap -= col[i] * problem.widths[i];
                const double ratio = remaining[i] / col[i];
                if (best == 0 || ratio < best_ratio) {
                    best_ratio = ratio;
                    best = i;
                }
            }
        }
        const double uses = std::floor(best_ratio + 1e-6);
        left = false;
        for (int i = 1; i <= n; ++i) {
            remaining[i] -= static_cast<long long>(col[i] * uses + 1e-6);
            if (remaining[i] > 1e-6) left = true;
        }
        pattern p = pattern_of_column(col);
        patterns.upper_bounds.push_back(pattern_upper_bound(problem, p));
        patterns.patterns.push_back(std::move(p));
    }
    return patterns;
}
