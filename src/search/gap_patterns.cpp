// The patterns within the gap: a depth-first search over the pieces of each type, widest first,
// cut off wherever the most the remaining types can add under some duals falls short of the least
// a pattern within the gap is worth under them.
#include "search/gap_patterns.h"

#include <algorithm>

#include "plan/plan.h"
#include "pricing/pricing.h"

namespace {

// Row t of the table, entry c: the most the positions t.. of the order can add within capacity c,
// each up to its bound, at worth[t] a piece; row m is 0. A bounded knapsack per row, its bound split
// into chunks of 1, 2, 4, ... pieces, each a 0-1 item.
std::vector<double> suffix_table(const std::vector<long long>& weight, const std::vector<double>& worth,
                                 const std::vector<long long>& bound, long long capacity) {
    const std::size_t m = weight.size(), width = static_cast<std::size_t>(capacity) + 1;
    std::vector<double> table((m + 1) * width, 0.0);
    for (std::size_t t = m; t-- > 0;) {
        double* row = &table[t * width];
        std::copy(row + width, row + 2 * width, row);
        if (!(worth[t] > 0)) continue;
        for (long long left = bound[t], size = 1; left > 0; size *= 2) {
            const long long chunk = std::min(size, left);
            left -= chunk;
            const long long w = chunk * weight[t];
            if (w > capacity) break;
            const double v = static_cast<double>(chunk) * worth[t];
            for (long long c = capacity; c >= w; --c) row[c] = std::max(row[c], row[c - w] + v);
        }
    }
    return table;
}

// One set of duals on one roll type: each position's worth, the table of what the positions after
// can add (empty where the cells allow none: the pattern found is tested alone), and the least a
// pattern within the gap is worth.
struct gap_test {
    std::vector<double> worth;
    std::vector<double> table;
    double least = 0;
};

// The search over one roll type: positions in the order, pieces of each from the most that fit down.
struct gap_search {
    std::vector<int> type;          // item type at each position
    std::vector<long long> weight;  // scaled widths
    std::vector<long long> bound;   // pieces at most
    std::vector<gap_test> tests;
    std::vector<double> values;     // the pattern's worth so far under each test's duals
    std::size_t width = 0;          // capacity + 1, a table row's length
    int roll_type = 0;
    const gap_limits* limits = nullptr;
    long long* nodes = nullptr;
    std::vector<pattern>* found = nullptr;
    std::vector<piece_count> path;
    bool stopped = false;

    void search(std::size_t t, long long room) {
        if (stopped) return;
        if (++*nodes > limits->nodes || ((*nodes & 4095) == 0 && past_deadline(limits->deadline))) {
            stopped = true;
            return;
        }
        for (std::size_t d = 0; d < tests.size(); ++d)
            if (!tests[d].table.empty() && values[d] + tests[d].table[t * width + room] < tests[d].least) return;
        if (t == type.size()) {
            if (path.empty()) return;
            for (std::size_t d = 0; d < tests.size(); ++d)
                if (values[d] < tests[d].least) return;
            if (static_cast<long long>(found->size()) >= limits->patterns) {
                stopped = true;
                return;
            }
            pattern p;
            p.pieces = path;
            std::sort(p.pieces.begin(), p.pieces.end(),
                      [](const piece_count& a, const piece_count& b) { return a.type < b.type; });
            p.roll_type = roll_type;
            found->push_back(std::move(p));
            return;
        }
        for (long long q = std::min(bound[t], room / weight[t]); q >= 0 && !stopped; --q) {
            if (q > 0) path.push_back({type[t], static_cast<int>(q)});
            for (std::size_t d = 0; d < tests.size(); ++d) values[d] += static_cast<double>(q) * tests[d].worth[t];
            search(t + 1, room - q * weight[t]);
            for (std::size_t d = 0; d < tests.size(); ++d) values[d] -= static_cast<double>(q) * tests[d].worth[t];
            if (q > 0) path.pop_back();
        }
    }
};

// The material's duals: a piece worth its width at the least cost per width of any roll type with
// rolls, no pattern worth more than its roll's cost.
gap_duals material_duals(const problem_data& problem, const std::vector<roll_type>& types) {
    gap_duals material;
    double per_width = HUGE_VAL;
    for (const roll_type& t : types)
        if (t.count != 0 && t.width > 0) per_width = std::min(per_width, t.cost / t.width);
    if (!(per_width > 0 && per_width < HUGE_VAL)) return material;
    material.demand.assign(problem.item_count + 1, 0.0);
    material.bound = 0;
    for (int i = 1; i <= problem.item_count; ++i) {
        material.demand[i] = problem.widths[i] * per_width;
        material.bound += problem.demands[i] * material.demand[i];
    }
    material.stock.assign(types.size(), 0.0);
    material.rho = 1;
    return material;
}

// A roll type's searched types, demanded and fitting, in the widths of the scale its tables use
// (unusable where none within the cells makes them whole).
struct roll_layout {
    scaled_widths scaled;
    std::vector<int> types;
    double table_cells() const {
        return static_cast<double>(types.size() + 1) * (static_cast<double>(scaled.capacity) + 1);
    }
};

roll_layout lay_out(const problem_data& problem, const roll_type& rt, long long cells) {
    std::vector<int> too_wide;
    const problem_data roll = problem_on_roll(problem, rt, &too_wide);
    roll_layout layout;
    layout.scaled = scale_widths(roll, cells);
    for (int i = 1; i <= problem.item_count; ++i)
        if (problem.demands[i] > 0 && std::find(too_wide.begin(), too_wide.end(), i) == too_wide.end())
            layout.types.push_back(i);
    return layout;
}

}  // namespace

bool gap_tables_fit(const problem_data& problem, const std::vector<roll_type>& types, bool with_duals,
                    long long cells) {
    if (has_demand_ranges(problem) || binding_knife_limit(problem) > 0) return false;
    const double tables = with_duals ? 2 : 1;
    for (const roll_type& rt : types) {
        if (rt.count == 0) continue;
        const roll_layout layout = lay_out(problem, rt, cells);
        if (!layout.scaled.usable || tables * layout.table_cells() > static_cast<double>(cells)) return false;
    }
    return true;
}

bool patterns_within_gap(const problem_data& problem, const std::vector<roll_type>& types,
                         const std::vector<gap_duals>& duals, double target, const gap_limits& limits,
                         std::vector<pattern>& patterns) {
    patterns.clear();
    if (has_demand_ranges(problem) || binding_knife_limit(problem) > 0) return false;
    std::vector<gap_duals> all{material_duals(problem, types)};
    all.insert(all.end(), duals.begin(), duals.end());
    // Each bound as its sums give it, give or take their rounding: a bound a hair above the target
    // (a perfect packing's, computed as 132.00000000000011) may be the target itself.
    std::vector<double> gaps;
    for (const gap_duals& d : all) {
        if (d.demand.empty()) continue;
        if (!(d.rho > 0) || d.rho == HUGE_VAL || !(d.bound > -HUGE_VAL)) return false;
        gaps.push_back(target - d.bound + reduced_cost_slack * std::max(1.0, std::fabs(d.bound)));
        if (!(gaps.back() >= 0)) return true;  // no plan costs so little: none cuts any pattern
    }
    long long nodes = 0;
    for (std::size_t k = 0; k < types.size(); ++k) {
        const roll_type& rt = types[k];
        if (rt.count == 0) continue;
        const roll_layout layout = lay_out(problem, rt, limits.cells);
        const scaled_widths& scaled = layout.scaled;
        if (!scaled.usable) return false;
        gap_search g;
        g.type = layout.types;
        std::stable_sort(g.type.begin(), g.type.end(),
                         [&](int a, int b) { return scaled.weights[a] > scaled.weights[b]; });
        g.width = static_cast<std::size_t>(scaled.capacity) + 1;
        for (int i : g.type) {
            g.weight.push_back(scaled.weights[i]);
            g.bound.push_back(problem.demands[i]);
        }
        const double table_cells = layout.table_cells();
        std::size_t next = 0;  // the gap of each set of duals with any, in order
        std::size_t tables = 0;
        for (const gap_duals& d : all) {
            if (d.demand.empty()) continue;
            // Reduced cost cost - (y . a + mu) / rho at most the gap; the margin only widens the set.
            gap_test test;
            const double mu = k < d.stock.size() ? std::min(0.0, d.stock[k]) : 0.0;
            const double least = d.rho * (rt.cost - gaps[next++]) - mu;
            test.least = least - reduced_cost_slack * std::max(1.0, std::fabs(least));
            for (int i : g.type) test.worth.push_back(std::max(0.0, d.demand[i]));
            // The material's and the first duals' tables bound the search; the others' only where
            // the cells allow them, else those duals test each pattern found.
            if (static_cast<double>(tables + 1) * table_cells <= static_cast<double>(limits.cells)) {
                test.table = suffix_table(g.weight, test.worth, g.bound, scaled.capacity);
                ++tables;
            } else if (tables < 2) {
                return false;
            }
            g.tests.push_back(std::move(test));
        }
        g.values.assign(g.tests.size(), 0.0);
        g.roll_type = static_cast<int>(k);
        g.limits = &limits;
        g.nodes = &nodes;
        g.found = &patterns;
        g.search(0, scaled.capacity);
        if (g.stopped) {
            patterns.clear();
            return false;
        }
    }
    return true;
}
