// The sequential heuristic of the set-up stage: patterns of high frequency over the open demand, each
// taken only where the trim it leaves keeps the plan's roll count within reach, the last open pieces
// cut by the exact search.
#include <algorithm>
#include <cmath>

#include "pricing/knapsack_search.h"
#include "search/exact_search.h"
#include "setups/setups.h"
#include "problem/limits.h"

namespace {

// The pieces still to cut once some rolls are fixed, and the rolls still allowed.
struct open_demand {
    std::vector<long long> left;  // 1..n
    long long rolls = 0;
    double material = 0;  // sum of width times left
};

// Pieces wider than half the roll: no two share a roll, so each open one needs a roll of its own.
long long wide_pieces(const problem_data& problem, const std::vector<long long>& left, double width) {
    long long wide = 0;
    for (int i = 1; i <= problem.item_count; ++i)
        if (left[i] > 0 && 2 * problem.widths[i] > pattern_capacity(width)) wide += left[i];
    return wide;
}

// The open demand cut by the exact search in at most `open.rolls` rolls, its patterns appended to
// plan. False where it needs more, or where the search gives up within its limits.
bool finish_exactly(const problem_data& problem, const roll_type& type, const setup_settings& settings,
                    const open_demand& open, cut_plan& plan) {
    problem_data rest;
    rest.roll_width = type.width;
    rest.kerf = problem.kerf;
    rest.max_pieces = problem.max_pieces;
    rest.widths.assign(1, 0.0);
    rest.demands.assign(1, 0);
    std::vector<int> original{0};
    for (int i = 1; i <= problem.item_count; ++i)
        if (open.left[i] > 0) {
            rest.widths.push_back(problem.widths[i]);
            rest.demands.push_back(static_cast<int>(open.left[i]));
            original.push_back(i);
        }
    rest.item_count = static_cast<int>(original.size()) - 1;
    if (rest.item_count == 0) return true;
    roll_type unlimited = type;
    unlimited.cost = 1.0;
    unlimited.count = -1;
    const exact_limits limits{settings.sequential_exact_states, settings.sequential_exact_nodes,
                              settings.has_deadline ? &settings.deadline : nullptr};
    std::vector<pattern_rolls> found;
    double rolls = 0;
    if (!exact_plan(rest, {unlimited}, limits, found, rolls) || !(rolls <= static_cast<double>(open.rolls) + 0.5))
        return false;
    for (pattern_rolls& r : found) {
        for (piece_count& c : r.p.pieces) c.type = original[c.type];
        r.p.roll_type = 0;
        plan.patterns.push_back(std::move(r.p));
        plan.rolls.push_back(r.rolls);
    }
    return true;
}

// Cuts as many of the open pieces as a pattern cut m times can without over-production: the widest
// such pattern the search finds within its nodes, where its trim is at most `allowed` a roll and the
// pieces wider than half a roll still have rolls enough. Returns whether it took one.
bool take_pattern(const problem_data& problem, const roll_type& type, const setup_settings& settings, long long m,
                  double allowed, open_demand& open, cut_plan& plan, long long& work) {
    const int n = problem.item_count;
    std::vector<long long> bounds(n + 1, 0);
    double reach = 0;
    for (int i = 1; i <= n; ++i) {
        bounds[i] = open.left[i] / m;
        reach += static_cast<double>(bounds[i]) * problem.widths[i];
    }
    // The pieces in reach cannot fill the roll to within the trim allowed.
    if (reach < type.width - allowed) return false;
    const knapsack_search_result found =
        search_knapsack(problem.widths.data(), problem.widths, type.width, &bounds, false,
                        settings.sequential_knapsack_nodes, settings.has_deadline ? &settings.deadline : nullptr,
                        binding_knife_limit(problem));
    work -= found.nodes + n;
    if (!(found.best > 0) || type.width - found.best > allowed) return false;
    pattern p;
    for (int i = 1; i <= n; ++i)
        if (found.counts[i - 1] > 0) p.pieces.push_back({i, found.counts[i - 1]});
    open_demand after = open;
    for (const piece_count& c : p.pieces) after.left[c.type] -= m * c.count;
    after.rolls -= m;
    after.material -= static_cast<double>(m) * found.best;
    if (wide_pieces(problem, after.left, type.width) > after.rolls) return false;
    open = std::move(after);
    plan.patterns.push_back(std::move(p));
    plan.rolls.push_back(m);
    return true;
}

// The product of the open demands plus one: the states of the exact search over them.
double open_states(const open_demand& open) {
    double states = 1;
    for (std::size_t i = 1; i < open.left.size(); ++i) states *= static_cast<double>(open.left[i] + 1);
    return states;
}

// The distinct open demands, highest first, then 1: the frequencies at which a pattern cuts a type
// whole.
std::vector<long long> frequencies(const open_demand& open) {
    std::vector<long long> m;
    for (std::size_t i = 1; i < open.left.size(); ++i)
        if (open.left[i] > 0 && open.left[i] <= open.rolls) m.push_back(open.left[i]);
    m.push_back(1);  // the last resort: one roll of the widest pattern
    std::sort(m.begin(), m.end(), [](long long a, long long b) { return a > b; });
    m.erase(std::unique(m.begin(), m.end()), m.end());
    return m;
}

// The plan with the rolls of equal patterns added up under the first of them.
cut_plan same_patterns_joined(const cut_plan& plan) {
    cut_plan joined;
    for (std::size_t j = 0; j < plan.patterns.size(); ++j) {
        const auto same = std::find(joined.patterns.begin(), joined.patterns.end(), plan.patterns[j]);
        if (same != joined.patterns.end()) {
            joined.rolls[same - joined.patterns.begin()] += plan.rolls[j];
            continue;
        }
        joined.patterns.push_back(plan.patterns[j]);
        joined.rolls.push_back(plan.rolls[j]);
    }
    return joined;
}

}  // namespace

bool sequential_plan(const problem_data& problem, const std::vector<roll_type>& types, const setup_settings& settings,
                     long long rolls, double aspiration, cut_plan& result, long long& work) {
    result = cut_plan{};
    if (types.size() != 1 || (limited(types[0]) && types[0].count < rolls)) return false;
    const roll_type& type = types[0];
    open_demand open;
    open.left.assign(problem.item_count + 1, 0);
    open.rolls = rolls;
    for (int i = 1; i <= problem.item_count; ++i) {
        open.left[i] = problem.demands[i];
        open.material += problem.widths[i] * problem.demands[i];
    }
    if (wide_pieces(problem, open.left, type.width) > open.rolls) return false;
    // Once the open pieces are few enough for the exact search, a pattern is taken only where the
    // exact search still cuts what it leaves in the rolls left; `tail` is its plan of the last check.
    cut_plan tail;
    bool tail_known = false;
    while (work > 0 && !setups_past_deadline(settings)) {
        if (open_states(open) <= 1) {
            result = same_patterns_joined(result);
            return true;
        }
        const bool few = open_states(open) <= static_cast<double>(settings.sequential_exact_states);
        const double spare = static_cast<double>(open.rolls) * type.width - open.material;
        if (spare < -fit_slack * type.width * static_cast<double>(open.rolls)) return false;
        // Each roll's share of the spare width, scaled: below 1 the first patterns leave more of it to
        // the last, whose pieces fit worse.
        const double allowed = aspiration * std::max(0.0, spare) / static_cast<double>(open.rolls) +
                               fit_slack * type.width;
        bool took = false;
        for (long long m : frequencies(open)) {
            if (few && m == 1) break;  // the exact search cuts the rest
            const open_demand before = open;
            if (!take_pattern(problem, type, settings, m, allowed, open, result, work)) continue;
            if (open_states(open) <= static_cast<double>(settings.sequential_exact_states)) {
                cut_plan rest;
                work -= static_cast<long long>(open_states(open));
                if (!finish_exactly(problem, type, settings, open, rest)) {
                    open = before;
                    result.patterns.pop_back();
                    result.rolls.pop_back();
                    continue;
                }
                tail = std::move(rest);
                tail_known = true;
            }
            took = true;
            break;
        }
        if (took) continue;
        // No pattern within the aspiration: the widest roll of what is open, while the spare lasts,
        // until the exact search can take over.
        if (!few) {
            if (take_pattern(problem, type, settings, 1, std::max(0.0, spare) + fit_slack * type.width, open, result, work))
                continue;
            return false;
        }
        if (!tail_known) {
            work -= static_cast<long long>(open_states(open));
            if (!finish_exactly(problem, type, settings, open, tail)) return false;
        }
        for (std::size_t j = 0; j < tail.patterns.size(); ++j) {
            result.patterns.push_back(tail.patterns[j]);
            result.rolls.push_back(tail.rolls[j]);
        }
        result = same_patterns_joined(result);
        return true;
    }
    return false;
}
