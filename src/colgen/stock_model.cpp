// The master with several roll types and the pricing of every roll type in one pass.
#include "colgen/stock_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Above these the table costs more than lp_solve's knapsacks it replaces.
constexpr long long max_capacity = 4000000;
constexpr long long max_work = 250000000;  // item types times capacity
constexpr long long max_bounded_cells = 60000000;  // chunks times capacity, one byte each

// Gives x * scale as a whole number in w, or false. The range test comes before the rounding and,
// being negated, rejects NaN too. At scale 1 a width of 12.5 rounds to 13 and misses by 0.5; at
// scale 10 it is 125. w may be set even where the result is false.
bool whole_at(double x, double scale, long long& w) {
    const double y = x * scale;
    if (!(y >= 1 && y <= static_cast<double>(max_capacity))) return false;
    w = std::llround(y);
    return std::fabs(y - static_cast<double>(w)) <= 1e-9 * y;
}

// The finest power of ten at which the items and every roll type are whole, if any.
bool scale_all(const problem_data& problem, const std::vector<roll_type>& types, stock_pricing& s) {
    const int n = problem.item_count;
    // Scales are tried upwards, so the smallest that fits is taken and the table stays as short as
    // it can. Items of 12.5 and 40 on a roll of 100 fail at 1 and become 125, 400 and 1000 at 10.
    for (double scale = 1; scale <= 10000; scale *= 10) {
        std::vector<long long> capacities(types.size(), 0), weights(n + 1, 0);
        bool all = true;
        for (std::size_t k = 0; k < types.size() && all; ++k) all = whole_at(types[k].width, scale, capacities[k]);
        for (int i = 1; i <= n && all; ++i) all = whole_at(problem.widths[i], scale, weights[i]);
        if (!all) continue;
        const long long widest = *std::max_element(capacities.begin(), capacities.end());
        // A larger scale would only make the table bigger, so the search ends here. 100 item types
        // on a capacity of 3,000,000 make 300,000,000 steps, over the limit. s is untouched on
        // this path.
        if (widest * n > max_work) return false;
        s.capacity = widest;
        s.capacities = std::move(capacities);
        s.weights = std::move(weights);
        return true;
    }
    return false;
}

// False where the deadline passed before every type was taken: the table then holds the best
// patterns of the types before.
bool run_table(const double* duals, int n, stock_pricing& s, const deadline_point* deadline) {
    // Starting from 0 at each capacity makes value[c] the best of patterns that use at most c, not
    // exactly c. That is why a narrower roll can read its own entry.
    std::fill(s.value.begin(), s.value.end(), 0.0);
    std::fill(s.choice.begin(), s.choice.end(), 0);
    for (int i = 1; i <= n; ++i) {
        // Tested between item types, never inside the sweep, so an early stop leaves a table that
        // is complete for the items already taken.
        if (past_deadline(deadline)) return false;
        const long long w = s.weights[i];
        const double v = duals[i];
        // A piece worth nothing never enters a pattern, and skipping it saves a whole sweep.
        if (!(v > 0)) continue;
        // Going upwards, value[c - w] may already contain this item, which lets it be cut
        // repeatedly: a weight of 3 worth 2 gives 2 at capacity 3 and 4 at capacity 6.
        for (long long c = w; c <= s.capacity; ++c) {
            const double with = s.value[c - w] + v;
            if (with > s.value[c]) {
                s.value[c] = with;
                s.choice[c] = i;
            }
        }
    }
    return true;
}

outcome name_column(lprec* lp, int column) {
    char name[32];
    std::snprintf(name, sizeof name, "pat_%d", column);
    if (!set_col_name(lp, column, name)) return solver_fault("set_col_name");
    return {};
}

}  // namespace

problem_data problem_on_roll(const problem_data& problem, const roll_type& type) {
    problem_data on = problem;
    on.roll_width = type.width;
    return on;
}

bool fits_roll_type(const problem_data& problem, const std::vector<roll_type>& types, const pattern& p) {
    // Checked first because roll_type indexes types below.
    if (p.roll_type < 0 || p.roll_type >= static_cast<int>(types.size())) return false;
    double used = 0;
    long long pieces = 0;
    for (const piece_count& c : p.pieces) {
        used += c.count * problem.widths[c.type];
        pieces += c.count;
    }
    if (!within_knife_limit(problem, pieces)) return false;
    const double width = types[p.roll_type].width;
    // The slack is relative, 0.000001 on a roll of 1000, and absorbs rounding in the summed
    // widths.
    return used <= width + 1e-9 * width;
}

stock_master build_stock_master(const problem_data& problem, const std::vector<roll_type>& types) {
    const int n = problem.item_count;
    stock_master master;
    master.stock_row.assign(types.size(), 0);
    int rows = n;
    for (std::size_t k = 0; k < types.size(); ++k)
        if (limited(types[k])) master.stock_row[k] = ++rows;
    master.lp.reset(make_lp(rows, 0));
    if (!master.lp) {
        master.refused = solver_fault("make_lp");
        return master;
    }
    lprec* lp = master.lp.get();
    set_verbose(lp, 0);
    // Stops at the first refusal, so refused names the call that failed and no later one replaces
    // it.
    for (int row = 1; row <= rows && !failed(master.refused); ++row) {
        const bool demand = row <= n;
        double rh = demand ? problem.demands[row] : 0.0;
        // Matches nothing on a demand row, since the stock rows are numbered above n and the
        // unlimited types hold 0.
        for (std::size_t k = 0; k < types.size(); ++k)
            if (master.stock_row[k] == row) rh = static_cast<double>(types[k].count);
        if (!set_constr_type(lp, row, demand ? GE : LE))
            master.refused = solver_fault("set_constr_type");
        else if (!set_rh(lp, row, rh))
            master.refused = solver_fault("set_rh");
    }
    // Dropping the half-built model keeps the rule that a refusal comes with an empty handle.
    if (failed(master.refused)) master.lp.reset();
    return master;
}

outcome add_stock_column(const problem_data&, const std::vector<roll_type>& types, stock_master& master,
                         const pattern& p, double cost_scale) {
    // values and rows run in parallel, starting with the cost in row 0. Cost 5, two pieces of type
    // 1 and one of type 3, with stock row 4, give rows 0, 1, 3, 4 and values 5, 2, 1, 1.
    std::vector<double> values{types[p.roll_type].cost * cost_scale};
    std::vector<int> rows{0};
    for (const piece_count& c : p.pieces) {
        values.push_back(c.count);
        rows.push_back(c.type);
    }
    if (master.stock_row[p.roll_type]) {
        values.push_back(1.0);
        rows.push_back(master.stock_row[p.roll_type]);
    }
    lprec* lp = master.lp.get();
    if (!add_columnex(lp, static_cast<int>(values.size()), values.data(), rows.data()))
        return solver_fault("add_columnex");
    // No upper bound: a bound that binds hides the column's reduced cost from pricing, which could
    // then stop above the relaxation's true value and claim it as a bound.
    return name_column(lp, get_Ncolumns(lp));
}

std::vector<int> dense_counts(const pattern& p, int n) {
    std::vector<int> counts(n, 0);
    // Assigned, not added, so the pattern must name each type at most once.
    for (const piece_count& c : p.pieces) counts[c.type - 1] = c.count;
    return counts;
}

stock_pricing make_stock_pricing(const problem_data& problem, const std::vector<roll_type>& types) {
    stock_pricing s;
    // The table knows no count of pieces: under a knife limit lp_solve's knapsack prices each roll
    // type, with the limit as one more row.
    bool knives = false;
    // One roll type with a binding limit is enough to give up the table for all of them, as they
    // share it.
    for (const roll_type& type : types) knives = knives || binding_knife_limit(problem_on_roll(problem, type)) > 0;
    s.table = !knives && scale_all(problem, types, s);
    if (s.table) {
        s.value.resize(s.capacity + 1);
        s.choice.resize(s.capacity + 1);
    } else {
        // Built here only when there is no table; price_roll_types_bounded builds them later if
        // its own table would be too large.
        for (const roll_type& type : types) s.rolls.push_back(problem_on_roll(problem, type));
    }
    return s;
}

int price_roll_types(const problem_data& problem, const std::vector<roll_type>& types, const double* duals,
                     stock_pricing& s, std::vector<std::vector<int>>& counts, std::vector<double>& values,
                     double& seconds, const deadline_point* deadline) {
    const int n = problem.item_count;
    counts.assign(types.size(), std::vector<int>(n, 0));
    values.assign(types.size(), 0.0);
    if (s.table) {
        const auto start = std::chrono::steady_clock::now();
        const bool complete = run_table(duals, n, s, deadline);
        for (std::size_t k = 0; k < types.size(); ++k) {
            // Walks back from the roll's own capacity, taking off the last item each time. Weights
            // 4 and 3 worth 5 and 3 at capacity 10: item 2 leaves 7, item 2 leaves 4, item 1
            // leaves 0, so the counts are 1 and 2 and the value is 11.
            for (long long c = s.capacities[k]; c > 0;) {
                const int i = s.choice[c];
                if (i == 0) break;
                ++counts[k][i - 1];
                c -= s.weights[i];
            }
            values[k] = s.value[s.capacities[k]];
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // After an early stop the patterns still fit their rolls, but better ones may exist, so
        // the values are no bounds.
        return complete ? OPTIMAL : SUBOPTIMAL;
    }
    int status = OPTIMAL;
    bool exact = true;
    for (std::size_t k = 0; k < types.size(); ++k) {
        const pricing_result priced =
            price_pattern_lp(s.rolls[k], duals, counts[k], nullptr, nullptr, lp_knapsack_nodes, deadline);
        seconds += priced.seconds;
        status = priced.status;
        exact = exact && priced.exact;
        // The types after a failed one keep their zero counts and values.
        if (!solve_succeeded(status)) return status;
        if (!priced.exact && past_deadline(deadline)) return SUBOPTIMAL;
        // lp_solve's tolerance can let a pattern exceed its roll by a hair: cut it down to fit.
        fit_counts_to_roll(s.rolls[k], duals, counts[k]);
        double value = 0;
        // Summed afresh from the counts, because the cut above may have removed pieces the
        // solver's value included.
        for (int i = 0; i < n; ++i) value += counts[k][i] * duals[i + 1];
        values[k] = value;
    }
    if (!exact) return SUBOPTIMAL;
    // With each knapsack exact, a SUBOPTIMAL from the last solve must not reach the caller, to
    // whom it means an unproven pattern.
    return status == SUBOPTIMAL ? OPTIMAL : status;
}

int price_roll_types_bounded(const problem_data& problem, const std::vector<roll_type>& types, const double* duals,
                             const std::vector<long long>& bounds, const std::vector<bool>& wanted,
                             stock_pricing& s, std::vector<std::vector<int>>& counts, std::vector<double>& values,
                             const deadline_point* deadline) {
    const int n = problem.item_count;
    counts.assign(types.size(), std::vector<int>(n, 0));
    values.assign(types.size(), 0.0);
    // Each bound split into chunks of 1, 2, 4, ... pieces, so that every count up to it is a sum
    // of distinct chunks: a 0/1 knapsack over the chunks.
    struct chunk {
        int type;
        long long pieces;
    };
    std::vector<chunk> chunks;
    long long widest = 0;
    // The table reaches only as far as the widest roll type asked for.
    for (std::size_t k = 0; k < types.size(); ++k)
        if (wanted[k] && s.table) widest = std::max(widest, s.capacities[k]);
    for (int i = 1; i <= n && s.table; ++i) {
        if (!(duals[i] > 0) || bounds[i] <= 0) continue;
        // More pieces than the widest roll holds would only add chunks. A bound of 100 with weight
        // 30 and capacity 400 becomes 13, split into 1, 2, 4 and 6; the last chunk is the
        // remainder, so no sum exceeds 13.
        long long left = std::min(bounds[i], widest / s.weights[i]);
        for (long long size = 1; left > 0; size *= 2) {
            const long long take = std::min(size, left);
            chunks.push_back({i, take});
            left -= take;
        }
    }
    // The extra cell per chunk is capacity 0. The size is tested before the two tables are
    // allocated.
    if (s.table && static_cast<long long>(chunks.size()) * (widest + 1) <= max_bounded_cells) {
        std::vector<double> value(widest + 1, 0.0);
        std::vector<unsigned char> taken(chunks.size() * (widest + 1), 0);
        bool complete = true;
        for (std::size_t t = 0; t < chunks.size(); ++t) {
            if (past_deadline(deadline)) {
                complete = false;
                break;
            }
            const long long w = chunks[t].pieces * s.weights[chunks[t].type];
            const double v = chunks[t].pieces * duals[chunks[t].type];
            // Going downwards, value[c - w] does not yet contain this chunk, so it is used at most
            // once. Upwards, as in run_table, it could repeat and break the bound.
            for (long long c = widest; c >= w; --c)
                if (value[c - w] + v > value[c]) {
                    value[c] = value[c - w] + v;
                    taken[t * (widest + 1) + c] = 1;
                }
        }
        for (std::size_t k = 0; k < types.size(); ++k) {
            if (!wanted[k]) continue;
            long long c = s.capacities[k];
            values[k] = value[c];
            // Chunks are undone last to first, as taken records the choice at the time chunk t was
            // swept. Chunks not reached before the deadline have zero rows and are passed over.
            for (std::size_t t = chunks.size(); t-- > 0;)
                if (taken[t * (widest + 1) + c]) {
                    counts[k][chunks[t].type - 1] += static_cast<int>(chunks[t].pieces);
                    c -= chunks[t].pieces * s.weights[chunks[t].type];
                }
        }
        return complete ? OPTIMAL : SUBOPTIMAL;
    }
    // Filled on first need and kept in s, so later calls reuse them.
    if (s.rolls.empty())
        for (const roll_type& type : types) s.rolls.push_back(problem_on_roll(problem, type));
    bool exact = true;
    for (std::size_t k = 0; k < types.size(); ++k) {
        if (!wanted[k]) continue;
        const pricing_result priced =
            price_pattern_lp(s.rolls[k], duals, counts[k], &bounds, nullptr, lp_knapsack_nodes, deadline);
        if (!solve_succeeded(priced.status)) return priced.status;
        exact = exact && priced.exact;
        // The counts are trimmed to the roll before the value is summed, so the two agree.
        fit_counts_to_roll(s.rolls[k], duals, counts[k]);
        double value = 0;
        for (int i = 0; i < n; ++i) value += counts[k][i] * duals[i + 1];
        values[k] = value;
    }
    return exact ? OPTIMAL : SUBOPTIMAL;
}
