// The exact search of small instances.
#include "search/exact_search.h"

#include <algorithm>
#include <cmath>

#include "problem/limits.h"

namespace {

// Some roll of any plan cuts a piece of the first type still open; cut down to what is open and
// grown by pieces of open types while they fit, it leaves no more to cut and costs the same. So the
// cheapest plan of a state is found among the rolls that cut the first open type and are maximal
// within what is open: far fewer than all patterns.
struct search {
    const problem_data& problem;
    const std::vector<roll_type>& types;
    const exact_limits& limits;
    std::vector<int> open_types;   // types with demand, in order: the state's digits
    std::vector<long long> radix;  // per digit: demand + 1, then per limited roll type: count + 1
    std::vector<int> limited_types;
    std::vector<double> memo;      // cost of each state; NaN where not yet known
    long long nodes = 0;
    bool gave_up = false;
    int depth = 0;  // rolls of the plan cost_of is in

    long long index(const std::vector<int>& left, const std::vector<int>& stock) const {
        long long at = 0, scale = 1;
        for (std::size_t d = 0; d < left.size(); ++d) {
            at += left[d] * scale;
            scale *= radix[d];
        }
        for (std::size_t s = 0; s < stock.size(); ++s) {
            at += stock[s] * scale;
            scale *= radix[left.size() + s];
        }
        return at;
    }

    // Calls visit(counts) for every pattern of roll type k (counts per open type) that cuts at least
    // one of the first open type `first` and no more of any than `left`, maximal within it.
    template <class Visit>
    void patterns(int k, const std::vector<int>& left, int first, Visit&& visit) {
        const double width = types[k].width;
        std::vector<int> counts(left.size(), 0);
        auto fits = [&](double used) { return fits_width(used, width); };
        // Under a knife limit ("/k:") a pattern of that many pieces is maximal too.
        const long long knives = problem.max_pieces;
        auto walk = [&](auto&& self, std::size_t d, double used, long long pieces) -> void {
            if (gave_up) return;
            if (d == left.size()) {
                if (counts[first] == 0) return;
                const bool full = knives > 0 && pieces >= knives;
                for (std::size_t t = 0; t < left.size() && !full; ++t)
                    if (counts[t] < left[t] && fits(used + problem.widths[open_types[t]])) return;
                visit(counts);
                return;
            }
            const double w = problem.widths[open_types[d]];
            int most = 0;
            if (static_cast<int>(d) >= first)
                while (most < left[d] && fits(used + (most + 1) * w) && (knives <= 0 || pieces + most < knives)) ++most;
            for (int c = most; c >= 0; --c) {
                counts[d] = c;
                self(self, d + 1, used + c * w, pieces + c);
            }
            counts[d] = 0;
        };
        walk(walk, 0, 0.0, 0LL);
    }

    double cost_of(const std::vector<int>& left, const std::vector<int>& stock) {
        int first = -1;
        for (std::size_t d = 0; d < left.size() && first < 0; ++d)
            if (left[d] > 0) first = static_cast<int>(d);
        if (first < 0) return 0.0;
        double& known = memo[index(left, stock)];
        if (!std::isnan(known)) return known;
        if (depth >= exact_depth) {
            gave_up = true;
            return HUGE_VAL;
        }
        ++depth;
        double best = HUGE_VAL;
        for (std::size_t k = 0; k < types.size() && !gave_up; ++k) {
            const auto slot = std::find(limited_types.begin(), limited_types.end(), static_cast<int>(k));
            const std::size_t s = slot - limited_types.begin();
            if (slot != limited_types.end() && stock[s] == 0) continue;
            patterns(static_cast<int>(k), left, first, [&](const std::vector<int>& counts) {
                if (++nodes > limits.nodes ||
                    (nodes % clock_check_nodes == 0 && past_deadline(limits.deadline))) {
                    gave_up = true;
                    return;
                }
                std::vector<int> rest = left, after = stock;
                for (std::size_t d = 0; d < left.size(); ++d) rest[d] -= counts[d];
                if (slot != limited_types.end()) --after[s];
                best = std::min(best, types[k].cost + cost_of(rest, after));
            });
        }
        --depth;
        known = best;
        return best;
    }
};

long long pieces_of(const problem_data& problem) {
    long long pieces = 0;
    for (int i = 1; i <= problem.item_count; ++i) pieces += problem.demands[i];
    return pieces;
}

// More rolls in stock than pieces to cut is as good as that many, and keeps the states few.
long long stock_digit(const roll_type& type, long long pieces) { return std::min(type.count, pieces); }

}  // namespace

bool maximal_patterns(const problem_data& problem, const std::vector<roll_type>& types, int k, std::size_t limit,
                      std::vector<pattern>& patterns, const deadline_point* deadline, long long node_limit) {
    const int n = problem.item_count;
    const double width = types[k].width;
    std::vector<int> counts(n, 0);
    bool within = true;
    long long nodes = 0;
    // Depth first over the types, most pieces first; a pattern is kept where no piece of a type
    // still below its demand fits what is left. Most branches end in patterns that are not maximal:
    // they are counted, and the clock is read every 4096 of them.
    // Under a knife limit ("/k:") a pattern of that many pieces is maximal too.
    const long long knives = problem.max_pieces;
    auto visit = [&](auto&& self, int i, double room, long long pieces) -> void {
        if (!within) return;
        if (++nodes > node_limit || (nodes % clock_check_nodes == 0 && past_deadline(deadline))) {
            within = false;
            return;
        }
        if (i > n) {
            const bool full = knives > 0 && pieces >= knives;
            for (int t = 1; t <= n && !full; ++t)
                if (counts[t - 1] < problem.demands[t] && fits_width(width - room + problem.widths[t], width)) return;
            pattern p = pattern_of_counts(counts);
            if (p.pieces.empty()) return;
            p.roll_type = k;
            if (patterns.size() >= limit) {
                within = false;
                return;
            }
            patterns.push_back(std::move(p));
            return;
        }
        long long most = std::min<long long>(
            problem.demands[i], static_cast<long long>(std::floor((room + fit_slack * width) / problem.widths[i])));
        if (knives > 0) most = std::min(most, knives - pieces);
        for (long long c = most; c >= 0 && within; --c) {
            counts[i - 1] = static_cast<int>(c);
            self(self, i + 1, room - c * problem.widths[i], pieces + c);
        }
        counts[i - 1] = 0;
    };
    visit(visit, 1, width, 0);
    return within;
}

double exact_state_count(const problem_data& problem, const std::vector<roll_type>& types) {
    double states = 1;
    for (int i = 1; i <= problem.item_count; ++i) states *= problem.demands[i] + 1.0;
    const long long pieces = pieces_of(problem);
    for (const roll_type& type : types)
        if (limited(type)) states *= static_cast<double>(stock_digit(type, pieces)) + 1.0;
    return states;
}

bool exact_plan(const problem_data& problem, const std::vector<roll_type>& types, const exact_limits& limits,
                std::vector<pattern_rolls>& plan, double& cost) {
    plan.clear();
    const double states = exact_state_count(problem, types);
    if (!(states <= static_cast<double>(limits.states))) return false;
    search s{problem, types, limits, {}, {}, {}, {}, 0, false, 0};
    std::vector<int> left, stock;
    for (int i = 1; i <= problem.item_count; ++i) {
        if (problem.demands[i] == 0) continue;
        s.open_types.push_back(i);
        s.radix.push_back(problem.demands[i] + 1LL);
        left.push_back(problem.demands[i]);
    }
    const long long pieces = pieces_of(problem);
    for (std::size_t k = 0; k < types.size(); ++k) {
        if (!limited(types[k])) continue;
        const long long count = stock_digit(types[k], pieces);
        s.limited_types.push_back(static_cast<int>(k));
        s.radix.push_back(count + 1);
        stock.push_back(static_cast<int>(count));
    }
    s.memo.assign(static_cast<std::size_t>(states), std::nan(""));
    cost = s.cost_of(left, stock);
    if (s.gave_up) return false;
    if (!(cost < HUGE_VAL)) return true;
    // The plan: from the first state on, a roll whose rest costs what the state does, each time.
    while (true) {
        int first = -1;
        for (std::size_t d = 0; d < left.size() && first < 0; ++d)
            if (left[d] > 0) first = static_cast<int>(d);
        if (first < 0) break;
        const double here = s.cost_of(left, stock);
        bool stepped = false;
        for (std::size_t k = 0; k < types.size() && !stepped; ++k) {
            const auto slot = std::find(s.limited_types.begin(), s.limited_types.end(), static_cast<int>(k));
            const std::size_t at = slot - s.limited_types.begin();
            if (slot != s.limited_types.end() && stock[at] == 0) continue;
            std::vector<int> chosen;
            s.patterns(static_cast<int>(k), left, first, [&](const std::vector<int>& counts) {
                if (!chosen.empty()) return;
                std::vector<int> rest = left, after = stock;
                for (std::size_t d = 0; d < left.size(); ++d) rest[d] -= counts[d];
                if (slot != s.limited_types.end()) --after[at];
                const double value = types[k].cost + s.cost_of(rest, after);
                if (std::fabs(value - here) <= fit_slack * std::max(1.0, std::fabs(here))) chosen = counts;
            });
            if (chosen.empty()) continue;
            pattern p;
            p.roll_type = static_cast<int>(k);
            for (std::size_t d = 0; d < chosen.size(); ++d) {
                if (chosen[d] > 0) p.pieces.push_back({s.open_types[d], chosen[d]});
                left[d] -= chosen[d];
            }
            if (slot != s.limited_types.end()) --stock[at];
            auto same = std::find_if(plan.begin(), plan.end(), [&](const pattern_rolls& r) { return r.p == p; });
            if (same == plan.end())
                plan.push_back({p, 1});
            else
                ++same->rolls;
            stepped = true;
        }
        if (!stepped) return false;  // the memo said so; cannot happen
    }
    return true;
}
