// The random-fill starting columns: the distinct patterns of the best of five tries.
#include "heuristics/random_fill.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "problem/limits.h"

random_fill_result random_fill_patterns(const problem_data& problem, draw_state& draws,
                                        const std::chrono::steady_clock::time_point* deadline) {
    const int n = problem.item_count;
    random_fill_result result;
    bool have_best = false;
    int best_distinct = 0;
    roll_list best_list;
    merged_patterns best_merged;

    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0 && deadline && std::chrono::steady_clock::now() >= *deadline) break;
        fill_try& t = result.tries.emplace_back();
        roll_list packing = random_fill_packing(problem, draws);
        t.rolls = improve_packing(problem, packing, nullptr, deadline);
        // The first try always becomes the best: a fixed initial bound could leave no best at all.
        if (!have_best || t.rolls <= result.best_rolls) {
            roll_list merged_list = copy_roll_list(packing);
            merged_patterns merged = merge_patterns(merged_list);
            if (!have_best || merged.distinct < best_distinct) {
                have_best = true;
                best_distinct = merged.distinct;
                result.best_rolls = t.rolls;
                best_list = std::move(merged_list);
                best_merged = std::move(merged);
                t.improved = true;
                t.distinct = best_distinct;
            }
        }
    }

    // A roll holds widths: each is the first type of that width.
    std::unordered_map<double, int> type_of;
    for (int t = 1; t <= n; ++t) type_of.emplace(problem.widths[t], t);
    std::vector<bool> covered(n + 1, false);
    std::map<int, int> counts;  // of one roll, by type
    for (int r = 0; r < best_list.roll_count; ++r) {
        if (best_merged.multiplicities[r] == 0) continue;
        counts.clear();
        for (int p = 0; p < best_list.piece_counts[r]; ++p) {
            const auto found = type_of.find(best_list.pieces[r][p]);
            if (found == type_of.end()) continue;
            ++counts[found->second];
            covered[found->second] = true;
        }
        pattern column;
        for (const auto& [t, count] : counts) column.pieces.push_back({t, count});
        result.patterns.patterns.push_back(std::move(column));
        result.patterns.upper_bounds.push_back(-1.0);
    }
    // A later type of the same width as an earlier one gets no pieces of its own above; its one-cut
    // pattern keeps the model feasible and lets pricing mix the two.
    for (int i = 1; i <= n; ++i) {
        if (covered[i] || problem.demands[i] <= 0) continue;
        pattern single;
        double fit = std::floor(problem.roll_width / problem.widths[i]);
        if (problem.max_pieces > 0) fit = std::min(fit, static_cast<double>(problem.max_pieces));
        if (fit > whole_slack) single.pieces.push_back({i, clamped_count(fit)});
        result.patterns.patterns.push_back(std::move(single));
        result.patterns.upper_bounds.push_back(-1.0);
    }
    // With no demand at all every roll is empty and merged away; lp_solve will not solve a model
    // without columns, so the plan of nothing gets its one empty pattern, as first fit gives it.
    if (result.patterns.patterns.empty()) {
        result.patterns.patterns.emplace_back();
        result.patterns.upper_bounds.push_back(-1.0);
    }
    return result;
}
