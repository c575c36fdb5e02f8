// The sequential heuristic of the set-up stage: patterns of high frequency over the open demand, each
// taken only where the trim it leaves keeps the plan's roll count within reach, the last open pieces
// packed by a depth-first search.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "pricing/knapsack_search.h"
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

// The open pieces cut roll by roll, depth first, in at most the rolls left: each roll holds the
// widest open piece and, widest first, open pieces beside it until no other open piece fits (a plan
// with a roll that could take a piece from another roll still cuts everything with it moved), its
// trim within the spare width still left; states that failed once are not searched again.
struct tail_search {
    const problem_data& problem;
    double width;
    long long knives;
    long long node_limit;
    std::vector<int> order;        // open types, widest first
    std::vector<long long> left;   // by position in order
    std::vector<int> counts;       // the roll under construction, by position
    std::vector<std::vector<int>> rolls;  // the rolls of the current path
    struct state_hash {
        std::size_t operator()(const std::vector<long long>& v) const {
            std::size_t h = 1469598103934665603ULL;
            for (long long x : v) h = (h ^ static_cast<std::size_t>(x)) * 1099511628211ULL;
            return h;
        }
    };
    std::unordered_set<std::vector<long long>, state_hash> failed;
    long long nodes = 0;
    bool out_of_nodes = false;

    // Whether what is open fits in rolls_left rolls with spare width `spare` beside the pieces.
    bool pack(long long rolls_left, double spare) {
        std::size_t first = 0;
        while (first < order.size() && left[first] == 0) ++first;
        if (first == order.size()) return true;
        if (rolls_left == 0 || spare < -fit_slack * width * static_cast<double>(rolls_left)) return false;
        std::vector<long long> key = left;
        key.push_back(rolls_left);
        if (failed.count(key)) return false;
        counts.assign(order.size(), 0);
        counts[first] = 1;
        left[first] -= 1;
        const bool done = fill(first, first, problem.widths[order[first]], 1, rolls_left, spare);
        left[first] += 1;
        if (!done && !out_of_nodes) failed.insert(std::move(key));
        return done;
    }

    // Adds pieces of positions from `at` on to the roll, most first; at the end, where the roll is
    // maximal and its trim paid for, packs the rest.
    bool fill(std::size_t first, std::size_t at, double used, long long pieces, long long rolls_left, double spare) {
        if (++nodes > node_limit) {
            out_of_nodes = true;
            return false;
        }
        const bool full = knives > 0 && pieces >= knives;
        if (at == order.size() || full) {
            for (std::size_t t = 0; t < order.size() && !full; ++t)
                if (left[t] > 0 && fits_width(used + problem.widths[order[t]], width)) return false;
            const double trim = std::max(0.0, width - used);
            if (trim > spare + fit_slack * width) return false;
            rolls.push_back(counts);
            const std::vector<int> roll = counts;
            if (pack(rolls_left - 1, spare - trim)) return true;
            counts = roll;
            rolls.pop_back();
            return false;
        }
        const double w = problem.widths[order[at]];
        long long most = 0;  // beside the one piece of the first type the roll already holds
        while (most < left[at] && fits_width(used + static_cast<double>(most + 1) * w, width) &&
               (knives <= 0 || pieces + most < knives))
            ++most;
        const int base = at == first ? 1 : 0;
        for (long long c = most; c >= 0; --c) {
            counts[at] = base + static_cast<int>(c);
            left[at] -= c;
            const bool done = fill(first, at + 1, used + static_cast<double>(c) * w, pieces + c, rolls_left, spare);
            left[at] += c;
            counts[at] = base;
            if (done || out_of_nodes) return done;
        }
        return false;
    }
};

// The open pieces cut by the depth-first search in at most the rolls left, its rolls appended to
// plan. False where no packing exists or the search runs out of its nodes (counted in work).
bool finish_by_search(const problem_data& problem, const roll_type& type, long long nodes, const open_demand& open,
                      cut_plan& plan, long long& work) {
    tail_search s{problem, type.width, binding_knife_limit(problem), nodes, {}, {}, {}, {}, {}, 0, false};
    for (int i = 1; i <= problem.item_count; ++i)
        if (open.left[i] > 0) s.order.push_back(i);
    std::stable_sort(s.order.begin(), s.order.end(),
                     [&](int a, int b) { return problem.widths[a] > problem.widths[b]; });
    for (int i : s.order) s.left.push_back(open.left[i]);
    const double spare = static_cast<double>(open.rolls) * type.width - open.material;
    const bool packed = s.pack(open.rolls, spare);
    work -= s.nodes;
    if (!packed) return false;
    for (const std::vector<int>& roll : s.rolls) {
        pattern p;
        for (std::size_t t = 0; t < s.order.size(); ++t)
            if (roll[t] > 0) p.pieces.push_back({s.order[t], roll[t]});
        std::sort(p.pieces.begin(), p.pieces.end(),
                  [](const piece_count& a, const piece_count& b) { return a.type < b.type; });
        plan.patterns.push_back(std::move(p));
        plan.rolls.push_back(1);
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

// The product of the open demands plus one: how many states a search over them could meet.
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
    // A step is taken where the depth-first search still packs what it leaves in the rolls left, and
    // `tail` is then its packing, so that the steps so far and the tail are a plan at every step; where
    // no candidate passes and none did before, the first candidate is taken unchecked while the open
    // pieces are many. Once they are few, every step must pass and single rolls are left to the search.
    cut_plan tail;
    bool tail_known = false;
    auto finished = [&](const cut_plan& rest) {
        for (std::size_t j = 0; j < rest.patterns.size(); ++j) {
            result.patterns.push_back(rest.patterns[j]);
            result.rolls.push_back(rest.rolls[j]);
        }
        result = same_patterns_joined(result);
        return true;
    };
    while (work > 0 && !setups_past_deadline(settings)) {
        if (open_states(open) <= 1) return finished({});
        const bool few = open_states(open) <= static_cast<double>(settings.sequential_check_states);
        const long long check_nodes = few ? settings.tail_nodes : settings.sequential_check_nodes;
        const double spare = static_cast<double>(open.rolls) * type.width - open.material;
        if (spare < -fit_slack * type.width * static_cast<double>(open.rolls)) return false;
        // Each roll's share of the spare width, scaled: below 1 the first patterns leave more of it to
        // the last, whose pieces fit worse.
        const double allowed = aspiration * std::max(0.0, spare) / static_cast<double>(open.rolls) +
                               fit_slack * type.width;
        bool took = false;
        open_demand unchecked;
        cut_plan unchecked_plan;
        bool have_unchecked = false;
        for (long long m : frequencies(open)) {
            if (few && m == 1) break;  // the search packs the rest
            const open_demand before = open;
            if (!take_pattern(problem, type, settings, m, allowed, open, result, work)) continue;
            cut_plan rest;
            if (finish_by_search(problem, type, check_nodes, open, rest, work)) {
                tail = std::move(rest);
                tail_known = true;
                took = true;
                break;
            }
            if (!have_unchecked) {
                unchecked = open;
                unchecked_plan = result;
                have_unchecked = true;
            }
            open = before;
            result.patterns.pop_back();
            result.rolls.pop_back();
        }
        if (took) continue;
        if (tail_known) return finished(tail);
        if (have_unchecked && !few) {
            open = std::move(unchecked);
            result = std::move(unchecked_plan);
            continue;
        }
        // No pattern within the aspiration: the depth-first search packs the rest where it can within
        // its nodes, else the widest roll of what is open is cut, while the spare lasts, until the
        // open pieces are few.
        cut_plan rest;
        if (finish_by_search(problem, type, settings.tail_nodes, open, rest, work)) return finished(rest);
        if (few || !take_pattern(problem, type, settings, 1, std::max(0.0, spare) + fit_slack * type.width, open,
                                 result, work))
            return false;
    }
    return false;
}
