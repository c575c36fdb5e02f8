// Exhaustive solutions of tiny instances, for the tests' optimality claims.
#include "support/exhaustive.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

#include "master/solver.h"

// Solves tiny cutting instances by full enumeration, giving the tests a reference for the linear
// relaxation, the best trade of rolls against patterns, and the least cost over several roll types
// with limited stock. All three start from the same recursive list of patterns. The relaxation
// makes each pattern a column, while the other two recurse on the demand still open, take the
// first open type next and remember solved states. Patterns count types from 0, but demands and
// widths count from 1, so indices shift by one wherever they meet.
std::vector<std::vector<int>> fitting_patterns(const problem_data& problem) {
    return all_patterns(problem, problem.roll_width, std::vector<int>(problem.item_count + 1, INT_MAX));
}

// A covering program: one row per type asks for at least its demand, one column per pattern costs
// one roll, and fractional rolls are allowed. The result is therefore a lower bound on whole
// rolls. It returns -1 when the solver does not report an optimum.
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
        // Entry 0 is the objective coefficient; entries 1 to n are the rows.
        column[0] = 1.0;
        for (int i = 1; i <= n; ++i) column[i] = p[i - 1];
        add_column(lp.get(), column.data());
    }
    if (solve(lp.get()) != OPTIMAL) return -1.0;
    return get_objective(lp.get());
}

// Each step fixes one pattern together with its number of rolls, so a step adds exactly one set-up
// however many rolls it cuts. Surplus pieces are allowed, since making more of one pattern can
// save a set-up.
setup_optimum exhaustive_setups(const problem_data& problem, double setup_cost) {
    const int n = problem.item_count;
    const std::vector<std::vector<int>> patterns = fitting_patterns(problem);
    // Lexicographic without a set-up cost: rolls first, then patterns.
    auto value = [&](const setup_optimum& o) {
        // The weight 1e6 keeps rolls ahead of patterns as long as a plan has fewer than a million
        // patterns.
        return setup_cost > 0 ? o.rolls + setup_cost * o.patterns : o.rolls * 1e6 + o.patterns;
    };
    std::map<std::vector<int>, setup_optimum> memo;
    std::function<setup_optimum(const std::vector<int>&)> best_of = [&](const std::vector<int>& left) {
        const auto first = std::find_if(left.begin(), left.end(), [](int d) { return d > 0; });
        if (first == left.end()) return setup_optimum{};
        if (auto known = memo.find(left); known != memo.end()) return known->second;
        const std::size_t t = first - left.begin();
        // A quarter of the range leaves room to add rolls to this placeholder without overflow
        // when no pattern cuts type t.
        setup_optimum best{LLONG_MAX / 4, 0};
        bool found = false;
        for (const std::vector<int>& p : patterns) {
            bool only_open = p[t] > 0;
            int most = 0;  // past this many rolls the pattern cuts nothing still open
            for (int i = 0; i < n && only_open; ++i) {
                // Skipping patterns that cut a closed type loses nothing: the same pattern without
                // that piece also fits, is in the list and costs the same.
                if (p[i] > 0 && left[i] == 0) only_open = false;
                // Rounds up per type and keeps the largest: 3 pieces left at 2 a roll give (3 + 2
                // - 1) / 2 = 2 rolls.
                if (p[i] > 0) most = std::max(most, (left[i] + p[i] - 1) / p[i]);
            }
            if (!only_open) continue;
            for (int m = 1; m <= most; ++m) {
                std::vector<int> rest(n);
                for (int i = 0; i < n; ++i) rest[i] = std::max(0, left[i] - m * p[i]);
                const setup_optimum after = best_of(rest);
                const setup_optimum plan{after.rolls + m, after.patterns + 1};
                // Equal values go to the plan with fewer rolls. For 5, 5, 5 and 4 on a roll of 10
                // at a set-up cost of 1, two rolls in two patterns and three rolls in one both
                // come to 4, and the two rolls win.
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

namespace {

// Every pattern of the roll that cuts at most most[i] of type i and at least one of type `first`,
// types from i on, into out. The width is summed as a pattern's is everywhere else: count times
// width, type by type.
void patterns_with(const problem_data& p, double width, const std::vector<int>& most, int first, int i, double used,
                   std::vector<int>& counts, std::vector<std::vector<int>>& out) {
    const int n = p.item_count;
    if (i > n) {
        long long pieces = 0;
        for (int c : counts) pieces += c;
        // Within the knife limit ("/k:") where the instance has one.
        if (counts[first - 1] > 0 && (p.max_pieces <= 0 || pieces <= p.max_pieces)) out.push_back(counts);
        return;
    }
    // Counts rise from 0 until the width or most[i] stops them, so with most at INT_MAX the width
    // alone ends the loop, which needs positive widths.
    for (int c = 0; c <= most[i] && used + c * p.widths[i] <= pattern_capacity(width); ++c) {
        counts[i - 1] = c;
        patterns_with(p, width, most, first, i + 1, used + c * p.widths[i], counts, out);
    }
    counts[i - 1] = 0;
}

// Over what is left to cut and the stock left: some roll must cut a piece of the first open type,
// so only those rolls are tried.
struct solver {
    const problem_data& p;
    const std::vector<roll_type>& types;
    std::vector<std::vector<std::vector<int>>> patterns;  // per roll type, every pattern within the demand
    std::vector<long long> radix;                          // per type, then per roll type's stock
    std::unordered_map<long long, double> memo;            // by state

    // Packs a state into one number, with a digit per type and per stock. With demands 2 and 1 and
    // a stock of 3, the radices are 3, 2 and 5; residual 1 and 1 with 2 rolls left gives 1 + 1 * 3
    // + 3 * 6 = 22. Digits must stay below their radix, or two states would share a memo entry.
    long long index(const std::vector<int>& residual, const std::vector<int>& stock) const {
        long long at = 0, scale = 1;
        for (int i = 1; i <= p.item_count; ++i) {
            at += residual[i] * scale;
            scale *= radix[i - 1];
        }
        for (std::size_t k = 0; k < stock.size(); ++k) {
            at += (stock[k] + 1) * scale;  // -1 (unlimited) is digit 0
            scale *= radix[p.item_count + k];
        }
        return at;
    }

    // Cheapest cost of cutting exactly the residual from the stock. The result stays no_plan where
    // no roll in stock can cut the first open type.
    double solve(const std::vector<int>& residual, const std::vector<int>& stock) {
        int first = 0;
        for (int i = 1; i <= p.item_count && !first; ++i)
            if (residual[i] > 0) first = i;
        if (!first) return 0;
        const long long at = index(residual, stock);
        if (auto known = memo.find(at); known != memo.end()) return known->second;
        double best = no_plan;
        std::vector<int> rest(residual.size()), left;
        for (std::size_t k = 0; k < types.size(); ++k) {
            if (stock[k] == 0) continue;
            for (const std::vector<int>& c : patterns[k]) {
                if (c[first - 1] == 0) continue;
                bool within = true;
                // Only patterns within the residual are tried; a surplus piece could be dropped
                // from its roll at the same cost.
                for (int i = 1; i <= p.item_count && within; ++i) within = c[i - 1] <= residual[i];
                if (!within) continue;
                for (int i = 1; i <= p.item_count; ++i) rest[i] = residual[i] - c[i - 1];
                left = stock;
                // Unlimited stock stays at -1, and a stock of 0 was skipped above, so the count
                // never falls from 0 into the unlimited mark.
                if (left[k] > 0) --left[k];
                best = std::min(best, types[k].cost + solve(rest, left));
            }
        }
        memo[at] = best;
        return best;
    }
};

}  // namespace

double cheapest_plan(const problem_data& problem, const std::vector<roll_type>& types) {
    std::vector<int> stock;
    for (const roll_type& t : types) stock.push_back(limited(t) ? static_cast<int>(t.count) : -1);
    solver s{problem, types, {}, {}, {}};
    for (const roll_type& t : types) s.patterns.push_back(all_patterns(problem, t.width, problem.demands));
    // Types before stocks, the order in which index reads the radices. A residual runs from 0 to
    // the demand, hence the + 1; a stock runs from -1 to k, hence the + 2 below.
    for (int i = 1; i <= problem.item_count; ++i) s.radix.push_back(problem.demands[i] + 1LL);
    for (int k : stock) s.radix.push_back(k + 2LL);
    return s.solve(problem.demands, stock);
}

// Groups patterns by their lowest type: each pass closes the types before first and requires at
// least one piece of first, so every pattern appears once and the empty one never does. most is
// indexed from 1, like the demands.
std::vector<std::vector<int>> all_patterns(const problem_data& problem, double width, const std::vector<int>& most) {
    std::vector<std::vector<int>> out;
    for (int first = 1; first <= problem.item_count; ++first) {
        std::vector<int> counts(problem.item_count, 0);
        std::vector<int> bounded = most;
        for (int i = 1; i < first; ++i) bounded[i] = 0;
        patterns_with(problem, width, bounded, first, first, 0.0, counts, out);
    }
    return out;
}
