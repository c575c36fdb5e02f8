// Exhaustive solutions of tiny instances, for the tests' optimality claims.
#include "support/exhaustive.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "master/solver.h"

std::vector<std::vector<int>> fitting_patterns(const problem_data& problem) {
    const long long max_pieces = problem.max_pieces;
    const int n = problem.item_count;
    const double capacity = pattern_capacity(problem.roll_width);
    std::vector<std::vector<int>> patterns;
    std::vector<int> counts(n, 0);
    std::function<void(int, double, long long)> extend = [&](int i, double used, long long pieces) {
        if (max_pieces > 0 && pieces > max_pieces) return;
        if (i > n) {
            if (std::any_of(counts.begin(), counts.end(), [](int c) { return c > 0; })) patterns.push_back(counts);
            return;
        }
        for (int c = 0;; ++c) {
            // The width as a pattern's is summed everywhere else: count times width, type by type.
            if (used + c * problem.widths[i] > capacity) break;
            counts[i - 1] = c;
            extend(i + 1, used + c * problem.widths[i], pieces + c);
        }
        counts[i - 1] = 0;
    };
    extend(1, 0.0, 0);
    return patterns;
}

double exhaustive_relaxation(const problem_data& problem) {
    const int n = problem.item_count;
    const std::vector<std::vector<int>> patterns = fitting_patterns(problem);
    lp_handle lp(make_lp(n, 0));
    set_verbose(lp.get(), 0);
    for (int i = 1; i <= n; ++i) {
        set_constr_type(lp.get(), i, GE);
        set_rh(lp.get(), i, problem.demands[i]);
    }
    for (const std::vector<int>& p : patterns) {
        std::vector<double> column(n + 1, 0.0);
        column[0] = 1.0;
        for (int i = 1; i <= n; ++i) column[i] = p[i - 1];
        add_column(lp.get(), column.data());
    }
    if (solve(lp.get()) != OPTIMAL) return -1.0;
    return get_objective(lp.get());
}

long long exhaustive_rolls(const problem_data& problem) {
    const int n = problem.item_count;
    // Pieces beyond a demand change nothing here: each pattern cut down to the demands, once.
    std::set<std::vector<int>> cut_down;
    for (std::vector<int> p : fitting_patterns(problem)) {
        for (int i = 0; i < n; ++i) p[i] = std::min(p[i], problem.demands[i + 1]);
        if (std::any_of(p.begin(), p.end(), [](int c) { return c > 0; })) cut_down.insert(p);
    }
    const std::vector<std::vector<int>> patterns(cut_down.begin(), cut_down.end());
    std::map<std::vector<int>, long long> memo;
    std::function<long long(const std::vector<int>&)> fewest = [&](const std::vector<int>& left) -> long long {
        const auto first = std::find_if(left.begin(), left.end(), [](int d) { return d > 0; });
        if (first == left.end()) return 0;
        if (auto known = memo.find(left); known != memo.end()) return known->second;
        const std::size_t t = first - left.begin();
        long long best = LLONG_MAX;
        for (const std::vector<int>& p : patterns) {
            if (p[t] == 0) continue;
            std::vector<int> rest(n);
            for (int i = 0; i < n; ++i) rest[i] = std::max(0, left[i] - p[i]);
            const long long rolls = fewest(rest);
            if (rolls < LLONG_MAX) best = std::min(best, 1 + rolls);
        }
        memo[left] = best;
        return best;
    };
    return fewest(std::vector<int>(problem.demands.begin() + 1, problem.demands.end()));
}

setup_optimum exhaustive_setups(const problem_data& problem, double setup_cost) {
    const int n = problem.item_count;
    const std::vector<std::vector<int>> patterns = fitting_patterns(problem);
    // Lexicographic without a set-up cost: rolls first, then patterns.
    auto value = [&](const setup_optimum& o) {
        return setup_cost > 0 ? o.rolls + setup_cost * o.patterns : o.rolls * 1e6 + o.patterns;
    };
    std::map<std::vector<int>, setup_optimum> memo;
    std::function<setup_optimum(const std::vector<int>&)> best_of = [&](const std::vector<int>& left) {
        const auto first = std::find_if(left.begin(), left.end(), [](int d) { return d > 0; });
        if (first == left.end()) return setup_optimum{};
        if (auto known = memo.find(left); known != memo.end()) return known->second;
        const std::size_t t = first - left.begin();
        setup_optimum best{LLONG_MAX / 4, 0};
        bool found = false;
        for (const std::vector<int>& p : patterns) {
            bool only_open = p[t] > 0;
            int most = 0;  // past this many rolls the pattern cuts nothing still open
            for (int i = 0; i < n && only_open; ++i) {
                if (p[i] > 0 && left[i] == 0) only_open = false;
                if (p[i] > 0) most = std::max(most, (left[i] + p[i] - 1) / p[i]);
            }
            if (!only_open) continue;
            for (int m = 1; m <= most; ++m) {
                std::vector<int> rest(n);
                for (int i = 0; i < n; ++i) rest[i] = std::max(0, left[i] - m * p[i]);
                const setup_optimum after = best_of(rest);
                const setup_optimum plan{after.rolls + m, after.patterns + 1};
                if (!found || value(plan) < value(best) - 1e-9 ||
                    (std::fabs(value(plan) - value(best)) <= 1e-9 && plan.rolls < best.rolls)) {
                    best = plan;
                    found = true;
                }
            }
        }
        memo[left] = best;
        return best;
    };
    return best_of(std::vector<int>(problem.demands.begin() + 1, problem.demands.end()));
}
