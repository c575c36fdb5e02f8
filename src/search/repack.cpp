// Repacking a plan a few rolls at a time.
#include "search/repack.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <unordered_map>

#include "search/exact_fill.h"
#include "search/exact_search.h"
#include "problem/limits.h"

namespace {

// The width a pattern leaves unused on its roll.
double waste_of(const search_state& s, const pattern& p) {
    double used = 0;
    for (const piece_count& c : p.pieces) used += c.count * s.problem.widths[c.type];
    return s.types[p.roll_type].width - used;
}

// The sum of the rolls' squared waste: at equal cost, the larger it is, the more the waste sits in
// few rolls, whose pieces another width may then hold with less.
double squared_waste(const search_state& s, const std::vector<const pattern*>& rolls) {
    double sum = 0;
    for (const pattern* p : rolls) {
        const double w = waste_of(s, *p);
        sum += w * w;
    }
    return sum;
}

// The pieces of the chosen rolls, 1..n.
std::vector<long long> pieces_of(const search_state& s, const std::vector<const pattern*>& chosen) {
    std::vector<long long> pieces(s.problem.item_count + 1, 0);
    for (const pattern* p : chosen)
        for (const piece_count& c : p->pieces) pieces[c.type] += c.count;
    return pieces;
}

// The cheapest repacking of the chosen rolls' pieces found, on the stock the others leave (left,
// per roll type; below 0 unlimited): exactly where the states allow it (no more rolls of a limited
// type than the set has: each multiplies the states by its count), else by exact fills at no more
// than the rolls' cost. False where neither found one.
bool repack_set(const search_state& s, const best_plan_settings& settings, const std::vector<const pattern*>& chosen,
                const std::vector<long long>& left, double cost, bool fills, std::vector<pattern_rolls>& repacked,
                double& repacked_cost) {
    const std::vector<long long> pieces = pieces_of(s, chosen);
    std::vector<roll_type> types = s.types;
    for (std::size_t k = 0; k < types.size(); ++k)
        if (limited(types[k])) types[k].count = std::min(left[k], static_cast<long long>(chosen.size()));
    problem_data sub = s.problem;
    for (int i = 1; i <= sub.item_count; ++i) sub.demands[i] = static_cast<int>(pieces[i]);
    repacked.clear();
    if (exact_state_count(sub, types) <= static_cast<double>(settings.repack_states)) {
        const exact_limits limits{settings.repack_states, settings.repack_nodes, settings.deadline};
        return exact_plan(sub, types, limits, repacked, repacked_cost) && repacked_cost < HUGE_VAL;
    }
    if (!fills) return false;
    const fill_limits limits{settings.repack_fill_work, exact_fill_alternatives, 1, exact_fill_table_words,
                             exact_fill_pieces, settings.deadline};
    return exact_fill_plan(s.problem, s.types, pieces, left, cost, limits, repacked, repacked_cost);
}

// Every roll of the plan (rolls per column of s.patterns), in column order.
std::vector<const pattern*> rolls_of(const search_state& s, const std::vector<double>& best) {
    std::vector<const pattern*> rolls;
    for (std::size_t j = 0; j < best.size(); ++j)
        for (long long r = 0; r < static_cast<long long>(std::llround(best[j])); ++r) rolls.push_back(&s.patterns[j]);
    return rolls;
}

// The repacking that only takes cheaper sets: each roll with waste in turn, with others drawn at
// random within the states, solved exactly; the first cheaper one replaces its rolls at once.
bool repack_cheaper(search_state& s, const best_plan_settings& settings, std::vector<double>& best, double& total) {
    std::mt19937 rng(1);
    const double tolerance = slack(settings);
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
            std::vector<long long> left(s.types.size(), -1);
            std::vector<long long> used(s.types.size(), 0);
            std::vector<const pattern*> set;
            double cost = 0;
            for (int j : rolls) ++used[s.patterns[j].roll_type];
            for (std::size_t c : chosen) {
                --used[s.patterns[rolls[c]].roll_type];
                cost += s.types[s.patterns[rolls[c]].roll_type].cost;
                set.push_back(&s.patterns[rolls[c]]);
            }
            for (std::size_t k = 0; k < s.types.size(); ++k)
                if (limited(s.types[k])) left[k] = s.types[k].count - used[k];
            std::vector<pattern_rolls> repacked;
            double repacked_cost = 0;
            if (!repack_set(s, settings, set, left, cost, false, repacked, repacked_cost) ||
                !(repacked_cost < cost - tolerance))
                continue;
            for (std::size_t c : chosen) best[rolls[c]] -= 1;
            if (!add_pattern_rolls(s, repacked, best)) return false;
            total = cost_of_rolls(s, best);
            improved = true;
        }
        if (!improved) break;
    }
    return true;
}

// The search over sets of rolls that also takes repackings of the same cost where they gather the
// waste (squared_waste grows): the plan is held as its rolls, a set drawn as one roll with waste
// and others at random, repacked exactly or by exact fills; the sets grow by a roll once
// repack_stuck_sets in a row changed nothing. Only a plan cheaper than the one it started from
// becomes columns, at the end: the moves at the same cost, thousands on a plan of 60 rolls, would
// each add and print patterns that no plan may use.
bool repack_on_plateaus(search_state& s, const best_plan_settings& settings, std::vector<double>& best,
                        double& total) {
    std::mt19937 rng(1);
    const double tolerance = slack(settings);
    // The repacked rolls' patterns are the search's own until the end.
    std::vector<std::vector<pattern>> owned;
    std::vector<const pattern*> rolls = rolls_of(s, best);
    double cost_now = total;
    int size = std::min(repack_rolls_limit, settings.repack_set_rolls);
    long long unchanged = 0;
    for (long long sets = 0; sets < settings.repack_moves && rolls.size() >= 2; ++sets) {
        if (cost_now <= std::max(settings.bound, settings.least_cost) + tolerance || past_deadline(settings.deadline)) break;
        std::vector<std::size_t> wasteful;
        for (std::size_t r = 0; r < rolls.size(); ++r)
            if (waste_of(s, *rolls[r]) > fit_slack * s.types[rolls[r]->roll_type].width) wasteful.push_back(r);
        if (wasteful.empty()) break;
        std::vector<std::size_t> chosen{wasteful[std::uniform_int_distribution<std::size_t>(0, wasteful.size() - 1)(rng)]};
        const std::size_t wanted = std::min(rolls.size(), static_cast<std::size_t>(size));
        while (chosen.size() < wanted) {
            const std::size_t r = std::uniform_int_distribution<std::size_t>(0, rolls.size() - 1)(rng);
            if (std::find(chosen.begin(), chosen.end(), r) == chosen.end()) chosen.push_back(r);
        }
        std::vector<long long> left(s.types.size(), -1);
        for (std::size_t k = 0; k < s.types.size(); ++k)
            if (limited(s.types[k])) left[k] = s.types[k].count;
        for (const pattern* p : rolls)
            if (limited(s.types[p->roll_type])) --left[p->roll_type];
        std::vector<const pattern*> set;
        double cost = 0;
        for (std::size_t c : chosen) {
            set.push_back(rolls[c]);
            cost += s.types[rolls[c]->roll_type].cost;
            if (limited(s.types[rolls[c]->roll_type])) ++left[rolls[c]->roll_type];
        }
        std::vector<pattern_rolls> repacked;
        double repacked_cost = 0;
        bool taken = repack_set(s, settings, set, left, cost, true, repacked, repacked_cost) &&
                     repacked_cost <= cost + tolerance;
        std::vector<pattern> cut;
        if (taken) {
            for (const pattern_rolls& r : repacked)
                for (long long n = 0; n < r.rolls; ++n) cut.push_back(r.p);
            std::vector<const pattern*> after;
            for (const pattern& p : cut) after.push_back(&p);
            // Strictly: taking repackings that keep the squared waste as it is, the walk drifted and
            // ended dearer on 16 of 29 plans, and proved none.
            const double gathered = squared_waste(s, after), before = squared_waste(s, set);
            taken = repacked_cost < cost - tolerance || gathered > before * (1 + fit_slack) + fit_slack;
        }
        if (!taken) {
            // A set of every roll is the same set each time, and repacks as it did: the search
            // ends with the first that changes nothing (on plans of fewer rolls than the largest
            // sets, the rest of the search was that set over and over).
            if (wanted == rolls.size()) break;
            if (++unchanged < settings.repack_stuck_sets) continue;
            // Stuck at the largest sets: the search ends.
            if (size >= settings.repack_set_rolls) break;
            ++size;
            unchanged = 0;
            continue;
        }
        unchanged = 0;
        std::sort(chosen.rbegin(), chosen.rend());
        for (std::size_t c : chosen) {
            rolls[c] = rolls.back();
            rolls.pop_back();
        }
        owned.push_back(std::move(cut));
        for (const pattern& p : owned.back()) rolls.push_back(&p);
        cost_now = 0;
        for (const pattern* p : rolls) cost_now += s.types[p->roll_type].cost;
    }
    if (!(cost_now < total - tolerance)) return true;
    // The rolls as patterns in the order they first appear among the plan's columns, then the new.
    std::unordered_map<pattern, long long, pattern_hash> count;
    for (const pattern* p : rolls) ++count[*p];
    std::vector<pattern_rolls> plan;
    for (const pattern& p : s.patterns) {
        const auto found = count.find(p);
        if (found == count.end()) continue;
        plan.push_back({p, found->second});
        count.erase(found);
    }
    for (const pattern* p : rolls) {
        const auto found = count.find(*p);
        if (found == count.end()) continue;
        plan.push_back({*p, found->second});
        count.erase(found);
    }
    std::vector<double> repacked(s.patterns.size(), 0.0);
    if (!add_pattern_rolls(s, plan, repacked)) return false;
    best = std::move(repacked);
    total = cost_of_rolls(s, best);
    return true;
}

}  // namespace

bool repack_rolls(search_state& s, const best_plan_settings& settings, bool plateaus, std::vector<double>& best,
                  double& total) {
    // Every roll is listed: plans of millions of rolls (demands in the billions) are left as they are.
    double plan_rolls = 0;
    for (double r : best) plan_rolls += r;
    if (!(plan_rolls <= static_cast<double>(repack_plan_rolls))) return true;
    return plateaus ? repack_on_plateaus(s, settings, best, total) : repack_cheaper(s, settings, best, total);
}
