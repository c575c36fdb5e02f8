// Repacking a plan a few rolls at a time.
#include "search/repack.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "search/exact_search.h"
#include "problem/limits.h"

namespace {

// The width a pattern leaves unused on its roll.
double waste_of(const search_state& s, const pattern& p) {
    double used = 0;
    for (const piece_count& c : p.pieces) used += c.count * s.problem.widths[c.type];
    return s.types[p.roll_type].width - used;
}

}  // namespace

bool repack_rolls(search_state& s, const best_plan_settings& settings, std::vector<double>& best, double& total) {
    std::mt19937 rng(1);
    const double tolerance = slack(settings);
    // Every roll is listed: plans of millions of rolls (demands in the billions) are left as they are.
    double plan_rolls = 0;
    for (double r : best) plan_rolls += r;
    if (!(plan_rolls <= static_cast<double>(repack_plan_rolls))) return true;
    for (long long tries = 0; tries < settings.repack_tries;) {
        if (total <= std::max(settings.bound, settings.least_cost) + tolerance || past_deadline(settings.deadline)) break;
        // Every roll of the plan, those with the most waste first.
        std::vector<int> rolls;
        for (std::size_t j = 0; j < best.size(); ++j)
            for (long long r = 0; r < static_cast<long long>(std::llround(best[j])); ++r) rolls.push_back(static_cast<int>(j));
        std::vector<double> waste(s.patterns.size(), 0.0);
        for (int j : rolls) waste[j] = waste_of(s, s.patterns[j]);
        std::stable_sort(rolls.begin(), rolls.end(), [&](int a, int b) { return waste[a] > waste[b]; });
        if (rolls.size() < 2) break;
        std::size_t wasteful = 0;
        while (wasteful < rolls.size() &&
               waste[rolls[wasteful]] > fit_slack * s.types[s.patterns[rolls[wasteful]].roll_type].width)
            ++wasteful;
        if (wasteful == 0) break;
        bool improved = false;
        // Each roll with waste in turn, with other rolls each time, until one set costs less.
        for (std::size_t turn = 0; !improved && tries < settings.repack_tries; ++turn) {
            const std::size_t anchor = turn % wasteful;
            // The anchor and others drawn at random, as many as keep the states within the limit.
            std::vector<std::size_t> chosen{anchor};
            std::vector<long long> pieces(s.problem.item_count + 1, 0);
            for (const piece_count& c : s.patterns[rolls[anchor]].pieces) pieces[c.type] += c.count;
            for (int draw = 0; draw < 4 * repack_rolls_limit && static_cast<int>(chosen.size()) < repack_rolls_limit; ++draw) {
                const std::size_t r = std::uniform_int_distribution<std::size_t>(0, rolls.size() - 1)(rng);
                if (std::find(chosen.begin(), chosen.end(), r) != chosen.end()) continue;
                std::vector<long long> more = pieces;
                for (const piece_count& c : s.patterns[rolls[r]].pieces) more[c.type] += c.count;
                double states = 1;
                for (int i = 1; i <= s.problem.item_count; ++i) states *= static_cast<double>(more[i] + 1);
                if (states > static_cast<double>(settings.repack_states)) continue;
                chosen.push_back(r);
                pieces = std::move(more);
            }
            ++tries;
            // The stock the rest of the plan leaves.
            std::vector<roll_type> types = s.types;
            std::vector<long long> used(types.size(), 0);
            double cost = 0;
            for (int j : rolls) ++used[s.patterns[j].roll_type];
            for (std::size_t c : chosen) {
                --used[s.patterns[rolls[c]].roll_type];
                cost += s.types[s.patterns[rolls[c]].roll_type].cost;
            }
            // A limited type's stock left, but no more rolls of it than the set has: each multiplies
            // the states by its count, and a set repacked in fewer rolls needs no more.
            for (std::size_t k = 0; k < types.size(); ++k)
                if (limited(types[k]))
                    types[k].count = std::min(types[k].count - used[k], static_cast<long long>(chosen.size()));
            problem_data sub = s.problem;
            for (int i = 1; i <= sub.item_count; ++i) sub.demands[i] = static_cast<int>(pieces[i]);
            if (exact_state_count(sub, types) > static_cast<double>(settings.repack_states)) continue;
            const exact_limits limits{settings.repack_states, settings.repack_nodes, settings.deadline};
            std::vector<pattern_rolls> repacked;
            double repacked_cost = 0;
            if (!exact_plan(sub, types, limits, repacked, repacked_cost) || !(repacked_cost < cost - tolerance)) continue;
            for (std::size_t c : chosen) best[rolls[c]] -= 1;
            if (!add_pattern_rolls(s, repacked, best)) return false;
            total = cost_of_rolls(s, best);
            improved = true;
        }
        if (!improved) break;
    }
    return true;
}
