// The chvatal starting model.
#include "heuristics/chvatal.h"

#include <cmath>

pattern_set chvatal_patterns(const problem_data& problem) {
    const int n = problem.item_count;
    std::vector<bool> available(n + 1, true);
    std::vector<long long> remaining(problem.demands.begin(), problem.demands.end());
    pattern_set patterns;

    for (int b = 1; b <= n; ++b) {
        std::vector<double> col(n + 1, 0.0);
        double cap = problem.roll_width;
        int best = 0;
        double best_ratio = 0.0;
        for (int i = 1; i <= n; ++i) {
            if (!available[i]) continue;
            col[i] = std::floor(cap / problem.widths[i]);
            if (col[i] > 1e-6) {
                cap -= col[i] * problem.widths[i];
                const double ratio = remaining[i] / col[i];
                // Strictly less: of equal ratios the earlier, wider type is withdrawn.
                if (best == 0 || ratio < best_ratio) {
                    best_ratio = ratio;
                    best = i;
                }
            }
        }
        if (best != 0) available[best] = false;
        for (int i = 1; i <= n; ++i) remaining[i] -= static_cast<long long>(best_ratio * col[i] + 1e-6);
        pattern p = pattern_of_column(col);
        patterns.upper_bounds.push_back(pattern_upper_bound(problem, p));
        patterns.patterns.push_back(std::move(p));
    }
    return patterns;
}
