// The merge heuristic of the set-up stage: two patterns into one, and rolls the rest make unneeded.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "search/exact_search.h"
#include "setups/setups.h"
#include "problem/limits.h"

namespace {

// Pieces of each type (1..n) the plan cuts.
std::vector<double> cover_of(const problem_data& problem, const cut_plan& plan) {
    std::vector<double> cover(problem.item_count + 1, 0.0);
    for (std::size_t j = 0; j < plan.patterns.size(); ++j)
        for (const piece_count& c : plan.patterns[j].pieces) cover[c.type] += static_cast<double>(plan.rolls[j]) * c.count;
    return cover;
}

// What the plan without the given patterns leaves of the demand: each type they cut, with the
// pieces still to cut (those at 0 included, so that a merged pattern may hold them), by type.
std::vector<piece_count> left_without(const problem_data& problem, const cut_plan& plan, const std::vector<double>& cover,
                                      const std::vector<std::size_t>& gone, std::vector<double>& scratch) {
    std::vector<piece_count> left;
    for (std::size_t j : gone)
        for (const piece_count& c : plan.patterns[j].pieces) scratch[c.type] += static_cast<double>(plan.rolls[j]) * c.count;
    for (std::size_t j : gone)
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

// The same without the types nothing is left of: what a recut of several patterns must still cut.
std::vector<piece_count> open_without(const problem_data& problem, const cut_plan& plan, const std::vector<double>& cover,
                                      const std::vector<std::size_t>& gone, std::vector<double>& scratch) {
    std::vector<piece_count> left = left_without(problem, plan, cover, gone, scratch);
    left.erase(std::remove_if(left.begin(), left.end(), [](const piece_count& c) { return c.count == 0; }), left.end());
    return left;
}

// The pattern of roll type k that cuts `left` in m rolls: ceil(left / m) pieces of each type, where
// that fits the roll and the knife limit. Empty pieces where it does not, or where it cuts nothing.
pattern spread_over(const problem_data& problem, const std::vector<roll_type>& types, int k,
                    const std::vector<piece_count>& left, long long m) {
    pattern p;
    p.roll_type = k;
    double used = 0;
    long long pieces = 0;
    for (const piece_count& c : left) {
        const long long count = (c.count + m - 1) / m;
        if (count == 0) continue;
        used += static_cast<double>(count) * problem.widths[c.type];
        pieces += count;
        p.pieces.push_back({c.type, static_cast<int>(count)});
    }
    const double width = types[k].width;
    if (p.pieces.empty() || used > width + fit_slack * width || !within_knife_limit(problem, pieces)) p.pieces.clear();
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
    if (material > static_cast<double>(most_rolls) * (width + fit_slack * width)) return 0;
    auto fits = [&](long long m) {
        work += static_cast<long long>(left.size());
        return !spread_over(problem, types, k, left, m).pieces.empty();
    };
    if (!fits(most_rolls)) return 0;
    long long low = std::max(1LL, static_cast<long long>(std::floor(material / (width + fit_slack * width))));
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

// The plan with the patterns `gone` replaced by `fresh` (a fresh pattern the plan already cuts
// adds its rolls to that one's).
cut_plan replaced(const cut_plan& plan, const std::vector<std::size_t>& gone, const cut_plan& fresh) {
    cut_plan result;
    for (std::size_t j = 0; j < plan.patterns.size(); ++j)
        if (std::find(gone.begin(), gone.end(), j) == gone.end()) {
            result.patterns.push_back(plan.patterns[j]);
            result.rolls.push_back(plan.rolls[j]);
        }
    for (std::size_t f = 0; f < fresh.patterns.size(); ++f) {
        auto same = std::find(result.patterns.begin(), result.patterns.end(), fresh.patterns[f]);
        if (same == result.patterns.end()) {
            result.patterns.push_back(fresh.patterns[f]);
            result.rolls.push_back(fresh.rolls[f]);
        } else {
            result.rolls[same - result.patterns.begin()] += fresh.rolls[f];
        }
    }
    return result;
}

// The most rolls of roll type k that the patterns `gone` may become and still improve the plan: as
// many as their cost pays for (plus one set-up, with a set-up cost), within the stock left.
long long rolls_allowed(const std::vector<roll_type>& types, const setup_goal& goal, const cut_plan& plan,
                        const std::vector<std::size_t>& gone, std::size_t k) {
    double cost = goal.setup_cost > 0 ? goal.setup_cost : 0.0;
    long long rolls = 0;
    for (std::size_t j : gone) {
        cost += static_cast<double>(plan.rolls[j]) * types[plan.patterns[j].roll_type].cost;
        rolls += plan.rolls[j];
    }
    long long most = types[k].cost > 0 ? static_cast<long long>(std::min(4e18, std::floor(cost / types[k].cost + noise_slack)))
                                       : rolls;
    if (limited(types[k])) {
        long long free = types[k].count;
        for (std::size_t j = 0; j < plan.patterns.size(); ++j)
            if (plan.patterns[j].roll_type == static_cast<int>(k) &&
                std::find(gone.begin(), gone.end(), j) == gone.end())
                free -= plan.rolls[j];
        most = std::min(most, free);
    }
    return most;
}

// Appends to fresh the fewest-rolls pattern of `open` on roll type k, within `most` rolls; false
// where none fits within them.
bool add_fewest_rolls_pattern(const problem_data& problem, const std::vector<roll_type>& types, std::size_t k,
                              const std::vector<piece_count>& open, long long most, cut_plan& fresh, long long& spent) {
    const long long m = fewest_rolls(problem, types, static_cast<int>(k), open, most, spent);
    if (m == 0) return false;
    fresh.patterns.push_back(spread_over(problem, types, static_cast<int>(k), open, m));
    fresh.rolls.push_back(m);
    return true;
}

// The plan with `gone` replaced by fresh becomes best where it improves on best (on the plan until
// one is found).
void offer_replacement(const std::vector<roll_type>& types, const setup_goal& goal, const cut_plan& plan,
                       const std::vector<std::size_t>& gone, const cut_plan& fresh, cut_plan& best, bool& found) {
    cut_plan candidate = replaced(plan, gone, fresh);
    if (improves(types, goal, candidate, found ? best : plan)) {
        best = std::move(candidate);
        found = true;
    }
}

// Replaces patterns a and b by one pattern where that improves the plan by the goal: the pattern
// of ceil(left / m) pieces in m rolls, the fewest m that fit, is the only candidate, since any
// pattern cut m times must hold at least that much. Returns whether it did.
bool merge_pair(const problem_data& problem, const std::vector<roll_type>& types, const setup_goal& goal,
                cut_plan& plan, const std::vector<double>& cover, std::size_t a, std::size_t b,
                std::vector<double>& scratch, long long& spent) {
    const std::vector<std::size_t> gone{a, b};
    const std::vector<piece_count> left = left_without(problem, plan, cover, gone, scratch);
    spent += static_cast<long long>(plan.patterns[a].pieces.size() + plan.patterns[b].pieces.size());
    cut_plan best;
    bool found = false;
    for (std::size_t k = 0; k < types.size(); ++k) {
        cut_plan fresh;
        if (add_fewest_rolls_pattern(problem, types, k, left, rolls_allowed(types, goal, plan, gone, k), fresh, spent))
            offer_replacement(types, goal, plan, gone, fresh, best, found);
    }
    if (found) plan = std::move(best);
    return found;
}

// The instance of what is left: its types renumbered 1..t in the order of `left`, their open pieces
// the demand; the roll width is the caller's to set.
problem_data instance_of_left(const problem_data& problem, const std::vector<piece_count>& left) {
    problem_data rest;
    rest.kerf = problem.kerf;
    rest.max_pieces = problem.max_pieces;
    rest.item_count = static_cast<int>(left.size());
    rest.widths.assign(1, 0.0);
    rest.demands.assign(1, 0);
    for (const piece_count& c : left) {
        rest.widths.push_back(problem.widths[c.type]);
        rest.demands.push_back(c.count);
    }
    return rest;
}

// Replaces patterns a, b and c by two of one roll type where that improves the plan by the goal:
// the first a maximal pattern of what they leave, cut m1 times, the second the fewest-rolls pattern
// of what the first leaves (as for a pair). Over every maximal first pattern (up to a limit) and
// every m1, so that it is exact within that limit. Returns whether it did.
bool merge_triple(const problem_data& problem, const std::vector<roll_type>& types, const setup_goal& goal,
                  const setup_settings& settings, cut_plan& plan, const std::vector<double>& cover,
                  const std::vector<std::size_t>& gone, std::vector<double>& scratch, long long& spent) {
    const std::vector<piece_count> left = open_without(problem, plan, cover, gone, scratch);
    if (left.empty()) return false;
    problem_data rest = instance_of_left(problem, left);
    cut_plan best;
    bool found = false;
    std::vector<piece_count> after(left.size());
    for (std::size_t k = 0; k < types.size(); ++k) {
        const long long most = rolls_allowed(types, goal, plan, gone, k);
        if (most < 2) continue;
        rest.roll_width = types[k].width;
        std::vector<pattern> firsts;
        maximal_patterns(rest, types, static_cast<int>(k), setup_triple_firsts, firsts);
        spent += static_cast<long long>(firsts.size() * left.size());
        for (const pattern& first : firsts) {
            // One triple may try hundreds of first patterns, each at hundreds of roll counts.
            if (setups_past_deadline(settings)) break;
            // Past `useful` rolls the first pattern cuts nothing still open.
            long long useful = 1;
            for (const piece_count& c : first.pieces)
                useful = std::max(useful, (static_cast<long long>(rest.demands[c.type]) + c.count - 1) / c.count);
            for (long long m1 = 1; m1 < most && m1 <= useful; ++m1) {
                for (std::size_t t = 0; t < left.size(); ++t) after[t] = left[t];
                for (const piece_count& c : first.pieces)
                    after[c.type - 1].count = static_cast<int>(std::max(0LL, after[c.type - 1].count - m1 * c.count));
                std::vector<piece_count> open;
                for (const piece_count& c : after)
                    if (c.count > 0) open.push_back(c);
                spent += static_cast<long long>(left.size());
                cut_plan fresh;
                pattern mapped = first;
                for (piece_count& c : mapped.pieces) c.type = left[c.type - 1].type;
                fresh.patterns.push_back(std::move(mapped));
                fresh.rolls.push_back(m1);
                if (!open.empty() && !add_fewest_rolls_pattern(problem, types, k, open, most - m1, fresh, spent))
                    continue;
                offer_replacement(types, goal, plan, gone, fresh, best, found);
            }
        }
    }
    if (found) plan = std::move(best);
    return found;
}

// Replaces the patterns `gone` (one roll type) by fewer, recut by the sequential heuristic from what
// they leave of the demand in at most the rolls the goal allows them, one try per aspiration.
// Returns whether it did.
bool merge_group(const problem_data& problem, const std::vector<roll_type>& types, const setup_goal& goal,
                 const setup_settings& settings, cut_plan& plan, const std::vector<double>& cover,
                 const std::vector<std::size_t>& gone, std::vector<double>& scratch, long long& spent) {
    const std::vector<piece_count> left = open_without(problem, plan, cover, gone, scratch);
    if (left.empty()) return false;
    problem_data rest = instance_of_left(problem, left);
    rest.roll_width = types[0].width;
    roll_type type = types[0];
    type.count = -1;  // rolls_allowed holds the stock
    const long long most = rolls_allowed(types, goal, plan, gone, 0);
    for (double aspiration : group_aspirations) {
        cut_plan recut;
        long long work = settings.group_work;
        const bool built = sequential_plan(rest, {type}, settings, most, aspiration, recut, work);
        spent += settings.group_work - work;
        if (!built || recut.patterns.size() >= gone.size()) continue;
        for (pattern& p : recut.patterns) {
            p.roll_type = 0;
            for (piece_count& c : p.pieces) c.type = left[c.type - 1].type;
        }
        cut_plan candidate = replaced(plan, gone, recut);
        if (improves(types, goal, candidate, plan)) {
            plan = std::move(candidate);
            return true;
        }
    }
    return false;
}

// The groups of up to `size` patterns around each anchor, fewest rolls first: each next member the
// pattern that shares the most piece types with the group so far (then the fewest rolls), so that
// the group's pieces can be recut together.
std::vector<std::size_t> group_around(const cut_plan& plan, std::size_t anchor, std::size_t size,
                                      std::vector<double>& scratch) {
    std::vector<std::size_t> group{anchor};
    for (const piece_count& c : plan.patterns[anchor].pieces) scratch[c.type] = 1;
    while (group.size() < size) {
        std::size_t best = plan.patterns.size();
        int best_shared = 0;
        for (std::size_t j = 0; j < plan.patterns.size(); ++j) {
            if (std::find(group.begin(), group.end(), j) != group.end()) continue;
            int shared = 0;
            for (const piece_count& c : plan.patterns[j].pieces) shared += scratch[c.type] > 0;
            if (shared > best_shared || (shared == best_shared && best < plan.patterns.size() && shared > 0 &&
                                         plan.rolls[j] < plan.rolls[best])) {
                best = j;
                best_shared = shared;
            }
        }
        if (best == plan.patterns.size()) break;
        group.push_back(best);
        for (const piece_count& c : plan.patterns[best].pieces) scratch[c.type] = 1;
    }
    for (std::size_t j : group)
        for (const piece_count& c : plan.patterns[j].pieces) scratch[c.type] = 0;
    std::sort(group.begin(), group.end());
    return group;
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
            spare = std::min(spare, std::floor((cover[c.type] - problem.demands[c.type]) / c.count + noise_slack));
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
                    const setup_settings& settings, cut_plan& plan, long long& work, bool settled) {
    drop_unneeded_rolls(problem, types, plan);
    std::vector<double> scratch(problem.item_count + 1, 0.0);
    // After each merge the sweep starts over: the merged pattern's rolls may cut more than the ones
    // it replaced did, and that can let a pair or triple refused before merge now. Pairs first,
    // being cheap; triples where no pair merges.
    long long group_work = settings.group_total_work;
    for (bool merged = true; merged && (work > 0 || group_work > 0) && !setups_past_deadline(settings);) {
        merged = false;
        const std::vector<double> cover = cover_of(problem, plan);
        const std::size_t count = plan.patterns.size();
        // A plan no pair or triple merges goes to the groups at once.
        const bool small = !settled;
        settled = false;
        for (std::size_t a = 0; small && a < count && !merged && work > 0; ++a)
            for (std::size_t b = a + 1; b < count && !merged && work > 0 && !setups_past_deadline(settings); ++b) {
                long long spent = 0;
                merged = merge_pair(problem, types, goal, plan, cover, a, b, scratch, spent);
                work -= spent;
            }
        for (std::size_t a = 0; small && a < count && !merged && work > 0; ++a)
            for (std::size_t b = a + 1; b < count && !merged && work > 0; ++b)
                for (std::size_t c = b + 1; c < count && !merged && work > 0 && !setups_past_deadline(settings); ++c) {
                    long long spent = 0;
                    merged = merge_triple(problem, types, goal, settings, plan, cover, {a, b, c}, scratch, spent);
                    work -= spent;
                }
        // Groups of four and more where no triple merges, one roll type only.
        for (std::size_t size = 4; size <= settings.group_size && size <= count && types.size() == 1 && !merged &&
                                   group_work > 0 && !setups_past_deadline(settings);
             ++size)
            for (std::size_t anchor = 0; anchor < count && !merged && group_work > 0 && !setups_past_deadline(settings);
                 ++anchor) {
                const std::vector<std::size_t> group = group_around(plan, anchor, size, scratch);
                if (group.size() < size) continue;
                long long spent = 0;
                merged = merge_group(problem, types, goal, settings, plan, cover, group, scratch, spent);
                group_work -= spent;
            }
        if (merged) drop_unneeded_rolls(problem, types, plan);
    }
}
