// The merge heuristic of the set-up stage: two patterns into one, and rolls the rest make unneeded.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "colgen/stock_model.h"
#include "setups/setups.h"

namespace {

// Pieces of each type (1..n) the plan cuts.
std::vector<double> cover_of(const problem_data& problem, const cut_plan& plan) {
    std::vector<double> cover(problem.item_count + 1, 0.0);
    for (std::size_t j = 0; j < plan.patterns.size(); ++j)
        for (const piece_count& c : plan.patterns[j].pieces) cover[c.type] += static_cast<double>(plan.rolls[j]) * c.count;
    return cover;
}

std::vector<long long> rolls_by_type(const std::vector<roll_type>& types, const cut_plan& plan) {
    std::vector<long long> used(types.size(), 0);
    for (std::size_t j = 0; j < plan.patterns.size(); ++j) used[plan.patterns[j].roll_type] += plan.rolls[j];
    return used;
}

// What the plan without patterns a and b leaves of a demand: the types of the two, each with the
// pieces still to cut (those at 0 included, so that the merged pattern may hold them).
std::vector<piece_count> left_by_pair(const problem_data& problem, const cut_plan& plan, const std::vector<double>& cover,
                                      std::size_t a, std::size_t b, std::vector<double>& scratch) {
    std::vector<piece_count> left;
    for (std::size_t j : {a, b})
        for (const piece_count& c : plan.patterns[j].pieces) scratch[c.type] += static_cast<double>(plan.rolls[j]) * c.count;
    for (std::size_t j : {a, b})
        for (const piece_count& c : plan.patterns[j].pieces) {
            if (scratch[c.type] < 0) continue;  // already taken
            const double others = cover[c.type] - scratch[c.type];
            const double open = std::max(0.0, problem.demands[c.type] - others);
            left.push_back({c.type, static_cast<int>(std::min(open, 2e9))});
            scratch[c.type] = -1;
        }
    for (const piece_count& c : left) scratch[c.type] = 0;
    std::sort(left.begin(), left.end(), [](const piece_count& x, const piece_count& y) { return x.type < y.type; });
    return left;
}

// The pattern of roll type k that cuts `left` in m rolls: ceil(left / m) pieces of each type, where
// that fits the roll. Empty pieces where it does not, or where it cuts nothing.
pattern spread_over(const problem_data& problem, const std::vector<roll_type>& types, int k,
                    const std::vector<piece_count>& left, long long m) {
    pattern p;
    p.roll_type = k;
    double used = 0;
    for (const piece_count& c : left) {
        const long long count = (c.count + m - 1) / m;
        if (count == 0) continue;
        used += static_cast<double>(count) * problem.widths[c.type];
        p.pieces.push_back({c.type, static_cast<int>(count)});
    }
    const double width = types[k].width;
    if (p.pieces.empty() || used > width + 1e-9 * width) p.pieces.clear();
    return p;
}

// The fewest rolls, at most most_rolls, in which one pattern of roll type k cuts `left`; 0 where
// none does. The width ceil(left / m) takes shrinks as m grows, so the search halves the range.
long long fewest_rolls(const problem_data& problem, const std::vector<roll_type>& types, int k,
                       const std::vector<piece_count>& left, long long most_rolls, long long& work) {
    if (most_rolls < 1) return 0;
    double material = 0;
    for (const piece_count& c : left) material += static_cast<double>(c.count) * problem.widths[c.type];
    const double width = types[k].width;
    if (material > static_cast<double>(most_rolls) * (width + 1e-9 * width)) return 0;
    auto fits = [&](long long m) {
        work += static_cast<long long>(left.size());
        return !spread_over(problem, types, k, left, m).pieces.empty();
    };
    if (!fits(most_rolls)) return 0;
    long long low = std::max(1LL, static_cast<long long>(std::floor(material / (width + 1e-9 * width))));
    if (low > most_rolls) low = most_rolls;
    long long high = most_rolls;  // fits
    if (fits(low)) return low;
    while (high - low > 1) {
        const long long mid = low + (high - low) / 2;
        if (fits(mid))
            high = mid;
        else
            low = mid;
    }
    return high;
}

// Replaces patterns a and b by one pattern where that improves the plan by the goal. Returns
// whether it did.
bool merge_pair(const problem_data& problem, const std::vector<roll_type>& types, const setup_goal& goal,
                cut_plan& plan, const std::vector<double>& cover, std::size_t a, std::size_t b,
                std::vector<double>& scratch, long long& spent) {
    const std::vector<piece_count> left = left_by_pair(problem, plan, cover, a, b, scratch);
    spent += static_cast<long long>(plan.patterns[a].pieces.size() + plan.patterns[b].pieces.size());
    const double pair_cost = static_cast<double>(plan.rolls[a]) * types[plan.patterns[a].roll_type].cost +
                             static_cast<double>(plan.rolls[b]) * types[plan.patterns[b].roll_type].cost;
    const std::vector<long long> used = rolls_by_type(types, plan);
    cut_plan best;
    bool found = false;
    for (std::size_t k = 0; k < types.size(); ++k) {
        const double cost = types[k].cost;
        // The rolls whose cost still improves the plan: no more than the pair's cost, or less than
        // the pair's cost plus one set-up.
        double budget = pair_cost + (goal.setup_cost > 0 ? goal.setup_cost : 0.0);
        long long most = cost > 0 ? static_cast<long long>(std::min(4e18, std::floor(budget / cost + 1e-9)))
                                  : plan.rolls[a] + plan.rolls[b];
        if (limited(types[k])) {
            long long free = types[k].count - used[k];
            for (std::size_t j : {a, b})
                if (plan.patterns[j].roll_type == static_cast<int>(k)) free += plan.rolls[j];
            most = std::min(most, free);
        }
        const long long m = fewest_rolls(problem, types, static_cast<int>(k), left, most, spent);
        if (m == 0) continue;
        cut_plan candidate;
        pattern merged = spread_over(problem, types, static_cast<int>(k), left, m);
        bool joined = false;
        for (std::size_t j = 0; j < plan.patterns.size(); ++j) {
            if (j == a || j == b) continue;
            if (plan.patterns[j] == merged) {
                candidate.patterns.push_back(plan.patterns[j]);
                candidate.rolls.push_back(plan.rolls[j] + m);
                joined = true;
                continue;
            }
            candidate.patterns.push_back(plan.patterns[j]);
            candidate.rolls.push_back(plan.rolls[j]);
        }
        if (!joined) {
            candidate.patterns.push_back(std::move(merged));
            candidate.rolls.push_back(m);
        }
        if (improves(types, goal, candidate, found ? best : plan)) {
            best = std::move(candidate);
            found = true;
        }
    }
    if (found) plan = std::move(best);
    return found;
}

}  // namespace

void drop_unneeded_rolls(const problem_data& problem, const std::vector<roll_type>& types, cut_plan& plan) {
    std::vector<double> cover = cover_of(problem, plan);
    std::vector<std::size_t> order(plan.patterns.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return types[plan.patterns[x].roll_type].cost > types[plan.patterns[y].roll_type].cost;
    });
    for (std::size_t j : order) {
        double spare = static_cast<double>(plan.rolls[j]);
        for (const piece_count& c : plan.patterns[j].pieces)
            spare = std::min(spare, std::floor((cover[c.type] - problem.demands[c.type]) / c.count + 1e-9));
        if (!(spare >= 1)) continue;
        const long long taken = static_cast<long long>(spare);
        plan.rolls[j] -= taken;
        for (const piece_count& c : plan.patterns[j].pieces) cover[c.type] -= static_cast<double>(taken) * c.count;
    }
    cut_plan kept;
    for (std::size_t j = 0; j < plan.patterns.size(); ++j)
        if (plan.rolls[j] > 0) {
            kept.patterns.push_back(std::move(plan.patterns[j]));
            kept.rolls.push_back(plan.rolls[j]);
        }
    plan = std::move(kept);
}

void merge_patterns(const problem_data& problem, const std::vector<roll_type>& types, const setup_goal& goal,
                    const setup_settings& settings, cut_plan& plan, long long& work) {
    drop_unneeded_rolls(problem, types, plan);
    std::vector<double> scratch(problem.item_count + 1, 0.0);
    // After each merge the sweep starts over: the merged pattern's rolls may cut more than the pair
    // did, and that can let a pair refused before merge now.
    bool merged = true;
    while (merged && work > 0 && !setups_past_deadline(settings)) {
        merged = false;
        const std::vector<double> cover = cover_of(problem, plan);
        for (std::size_t a = 0; a < plan.patterns.size() && !merged && work > 0; ++a)
            for (std::size_t b = a + 1; b < plan.patterns.size() && !merged && work > 0; ++b) {
                long long spent = 0;
                merged = merge_pair(problem, types, goal, plan, cover, a, b, scratch, spent);
                work -= spent;
            }
        if (merged) drop_unneeded_rolls(problem, types, plan);
    }
}
