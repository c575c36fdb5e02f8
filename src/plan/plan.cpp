// The verdict on a plan.
#include "plan/plan.h"

#include <cmath>
#include <cstdio>

#include "problem/number.h"

bool relaxation_proven(const plan& p) {
    return p.ended == pricing_end::converged || p.ended == pricing_end::bound_proven;
}

bool plan_proven_optimal(const plan& p) {
    return relaxation_proven(p) && p.search_complete && !(p.total_rolls - p.bound > 1e-6);
}

void top_up_plan(const problem_data& problem, plan& p) {
    std::vector<double> cut(problem.item_count + 1, 0.0);
    for (std::size_t j = 0; j < p.patterns.size() && j < p.rolls.size(); ++j) {
        const double rolls = std::nearbyint(p.rolls[j]);
        if (!(std::fabs(p.rolls[j] - rolls) <= 1e-6) || rolls < 0) return;
        if (rolls > 0 && !pattern_fits(problem, p.patterns[j])) return;
        for (const piece_count& c : p.patterns[j].pieces) cut[c.type] += rolls * c.count;
    }
    // The solver's objective can be off their sum by more than a roll at these sizes.
    p.total_rolls = 0;
    for (std::size_t j = 0; j < p.rolls.size(); ++j) {
        p.rolls[j] = std::nearbyint(p.rolls[j]);
        p.total_rolls += p.rolls[j];
    }
    for (int i = 1; i <= problem.item_count; ++i) {
        if (cut[i] >= problem.demands[i]) continue;
        std::size_t best = p.patterns.size();
        int most = 0;
        for (std::size_t j = 0; j < p.patterns.size() && j < p.rolls.size(); ++j)
            for (const piece_count& c : p.patterns[j].pieces)
                if (c.type == i && c.count > most && pattern_fits(problem, p.patterns[j])) {
                    most = c.count;
                    best = j;
                }
        if (best == p.patterns.size()) continue;  // the check names what stays short
        const double rolls = std::ceil((problem.demands[i] - cut[i]) / most);
        p.rolls[best] += rolls;
        p.total_rolls += rolls;
        p.added_rolls += rolls;
        for (const piece_count& c : p.patterns[best].pieces) cut[c.type] += rolls * c.count;
    }
}

std::string plan_fault(const problem_data& problem, const plan& p) {
    std::vector<double> cut(problem.item_count + 1, 0.0);
    for (std::size_t j = 0; j < p.patterns.size() && j < p.rolls.size(); ++j) {
        const double rolls = std::nearbyint(p.rolls[j]);
        const std::string name = "pattern " + std::to_string(j + 1);
        if (std::fabs(p.rolls[j] - rolls) > 1e-6 || rolls < 0)
            return "the integer solution cuts " + name + " a number of times that is not whole";
        if (rolls == 0) continue;
        if (!pattern_fits(problem, p.patterns[j])) {
            long long pieces = 0;
            for (const piece_count& c : p.patterns[j].pieces) pieces += c.count;
            if (!within_knife_limit(problem, pieces))
                return "the integer solution uses " + name + ", which holds " + std::to_string(pieces) +
                       " pieces, more than the knife limit of " + std::to_string(problem.max_pieces);
            return "the integer solution uses " + name + ", wider than the roll";
        }
        for (const piece_count& c : p.patterns[j].pieces) cut[c.type] += rolls * c.count;
    }
    for (int i = 1; i <= problem.item_count; ++i) {
        if (cut[i] >= problem.demands[i]) continue;
        return "the integer solution cuts " + count_text(cut[i]) + " of the " +
               count_noun(problem.demands[i], "piece", "pieces") + " of width " +
               width_text(problem.widths[i] - problem.kerf) + " demanded";
    }
    return "";
}
