// The residual problems of the best-plan search.
#include "search/residual.h"

#include <algorithm>
#include <cmath>

#include "report/report.h"
#include "master/solver.h"
#include "problem/limits.h"

namespace {

bool has_stock(const search_state& s, int k) { return s.remaining[k] != 0; }

// A column fits the residual problem when it cuts no more pieces of any type than are still needed,
// so that no fixed roll cuts waste, and its roll type has rolls left.
bool fits_residual(const search_state& s, int j) {
    if (!has_stock(s, s.patterns[j].roll_type)) return false;
    for (const piece_count& c : s.patterns[j].pieces)
        if (c.count > s.residual[c.type]) return false;
    return true;
}

// A residual model's column entries, kept from column to column: the dives add every fitting
// pattern to every step's model, tens of thousands of columns a run.
struct column_entries {
    std::vector<double> values;
    std::vector<int> rows;
};

// The residual model's column: its roll type's cost, its pieces, 1 in its roll type's stock row.
bool add_model_column(lprec* model, const search_state& s, const std::vector<int>& stock_rows, int j,
                      column_entries& entries) {
    const int k = s.patterns[j].roll_type;
    entries.values.assign(1, s.types[k].cost);
    entries.rows.assign(1, 0);
    for (const piece_count& c : s.patterns[j].pieces) {
        entries.values.push_back(c.count);
        entries.rows.push_back(c.type);
    }
    if (stock_rows[k]) {
        entries.values.push_back(1.0);
        entries.rows.push_back(stock_rows[k]);
    }
    return add_columnex(model, static_cast<int>(entries.values.size()), entries.values.data(), entries.rows.data());
}

// Notes the call lp_solve refused; the status of a model it has no memory for.
int refuse(search_state& s, const char* call) {
    s.refused = solver_fault(call);
    return NOMEMORY;
}

int column_count(const search_state& s) { return static_cast<int>(s.patterns.size()); }

// Patterns one residual solve may price: enough for a residual of a few types to converge, few
// enough that hundreds of types do not re-run the whole column generation in every dive step.
int residual_column_limit(const search_state& s) { return residual_columns_base + s.problem.item_count / residual_types_per_column; }

// The roll type a single-type column of type i is cut from: the cheapest per width that holds it
// and has rolls left, on unlimited stock where some holds it (limited stock may not reach); -1 for
// none.
int single_type_roll(const search_state& s, int i) {
    const double w = s.problem.widths[i];
    bool unlimited_holds = false;
    for (const roll_type& t : s.types) unlimited_holds = unlimited_holds || (!limited(t) && fits_width(w, t.width));
    int best = -1;
    for (std::size_t k = 0; k < s.types.size(); ++k) {
        const roll_type& t = s.types[k];
        if (!has_stock(s, static_cast<int>(k)) || !fits_width(w, t.width) || (unlimited_holds && limited(t))) continue;
        if (best < 0 || t.cost / t.width < s.types[best].cost / s.types[best].width) best = static_cast<int>(k);
    }
    return best;
}


// Where the best pattern of roll type k at the duals y is excluded from a tree's node: every other
// pattern the node may price cuts fewer pieces of some type than it (a knapsack with that type's
// bound lowered, one per type it holds), or all of its pieces and more (worth at most its value and
// the room left at the best value per width of what still fits). Leaves in counts and priced the
// best of those knapsacks' patterns that is not held back (priced.value -HUGE_VAL and counts empty
// where none is), and in bounding the most any pattern the node allows may be worth. False where a
// knapsack failed (its status in priced).
template <typename held_back_test>
bool price_around(search_state& s, bounded_pricing& pricing, int k, const double* y, const pattern& excluded,
                  const held_back_test& held_back, std::vector<int>& counts, pricing_result& priced,
                  double& bounding, const deadline_point* deadline) {
    const problem_data& roll = pricing.rolls[k];
    const int n = roll.item_count;
    double used = 0, value = 0;
    for (const piece_count& c : excluded.pieces) {
        used += c.count * roll.widths[c.type];
        value += c.count * y[c.type];
    }
    const double room = pattern_capacity(roll.roll_width) - used;
    double per_width = -HUGE_VAL;
    for (int i = 1; i <= n; ++i) {
        long long cut = 0;
        for (const piece_count& c : excluded.pieces)
            if (c.type == i) cut = c.count;
        if (s.residual[i] > cut && roll.widths[i] <= room) per_width = std::max(per_width, std::max(0.0, y[i]) / roll.widths[i]);
    }
    bounding = per_width > -HUGE_VAL ? value + room * per_width : -HUGE_VAL;
    std::vector<long long> bounds = s.residual;
    std::vector<int> around;
    priced.value = -HUGE_VAL;
    counts.assign(n, 0);
    bool exact = true;
    for (const piece_count& c : excluded.pieces) {
        bounds[c.type] = c.count - 1;
        const pricing_result r = price_bounded_pattern(roll, y, bounds, around, pricing.workspaces[k], deadline);
        bounds[c.type] = s.residual[c.type];
        if (!solve_succeeded(r.status)) {
            priced.status = r.status;
            return false;
        }
        for (int i : pricing.too_wide[k]) around[i - 1] = 0;
        exact = exact && r.exact;
        bounding = std::max(bounding, r.value);
        pattern p = pattern_of_counts(around);
        p.roll_type = k;
        if (!p.pieces.empty() && !held_back(p) && r.value > priced.value) {
            priced.value = r.value;
            counts = around;
        }
    }
    priced.exact = exact;
    return true;
}
// The bound of a tree's node whose model holds every pattern its plans may cut: under the duals y and
// mu of its last solve, each column worth (y . a + mu) / cost; rho the most a column without an
// upper bound is worth, and every column with one, u rolls, lowering the bound by
// u * cost * (worth / rho - 1) where that is above 0 (a column bounded to no rolls, which only
// carries a basis over, lowers nothing). Every plan of the node then costs at least
// (open . y + stock left . mu) / rho less those: a bound that holds whatever lp_solve's solve
// returned. False where lp_solve has no duals to give.
bool bound_by_columns(const search_state& s, lprec* model, const std::vector<int>& columns,
                      const std::vector<int>& stock_rows, node_solve& node) {
    double* lp_duals = nullptr;
    if (!get_ptr_dual_solution(model, &lp_duals) || !lp_duals) return false;
    const int n = s.problem.item_count;
    auto y = [&](int i) { return std::max(0.0, lp_duals[i]); };
    auto mu = [&](int k) { return stock_rows[k] ? std::min(0.0, lp_duals[stock_rows[k]]) : 0.0; };
    auto worth = [&](int j) {
        const pattern& p = s.patterns[j];
        double value = 0;
        for (const piece_count& c : p.pieces) value += c.count * y(c.type);
        return pricing_ratio(s.types[p.roll_type], value, mu(p.roll_type));
    };
    const double infinite = get_infinite(model);
    auto upper = [&](std::size_t c) { return get_upbo(model, static_cast<int>(c) + 1); };
    double rho = 0;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c] >= 0 && upper(c) >= infinite) rho = std::max(rho, worth(columns[c]));
    if (!(rho > 0) || rho == HUGE_VAL) return true;
    double open = 0;
    for (int i = 1; i <= n; ++i) open += static_cast<double>(s.residual[i]) * y(i);
    for (std::size_t k = 0; k < s.types.size(); ++k)
        if (stock_rows[k]) open += static_cast<double>(s.remaining[k]) * mu(static_cast<int>(k));
    double bound = open / rho;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c] < 0 || upper(c) >= infinite || !(upper(c) > 0)) continue;
        const double over = worth(columns[c]) / rho - 1;
        if (over > 0) bound -= upper(c) * over * s.types[s.patterns[columns[c]].roll_type].cost;
    }
    node.bound = std::max(node.bound, bound);
    return true;
}

}  // namespace

bounded_pricing make_bounded_pricing(const problem_data& problem, const std::vector<roll_type>& types, bool fast) {
    bounded_pricing pricing;
    for (const roll_type& type : types) {
        pricing.too_wide.emplace_back();
        pricing.rolls.push_back(problem_on_roll(problem, type, &pricing.too_wide.back()));
        pricing.workspaces.push_back(fast ? make_bounded_workspace(pricing.rolls.back()) : bounded_workspace{});
    }
    return pricing;
}

search_state make_search_state(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                               const std::vector<double>& roll_labels, lprec* master, std::vector<pattern>& patterns) {
    const int n = problem.item_count;
    search_state s{out, problem, types, roll_labels, master, patterns, index_patterns(patterns), {}, {}, {}, true, false, 0, {}};
    s.fixed.assign(patterns.size(), 0);
    s.residual.assign(n + 1, 0);
    s.remaining.assign(types.size(), -1);
    return s;
}

bool price_gap_duals(search_state& s, bounded_pricing& pricing, gap_duals& d, const deadline_point* deadline) {
    const int n = s.problem.item_count;
    std::vector<int> counts;
    double rho = 0;
    for (std::size_t k = 0; k < s.types.size(); ++k) {
        if (!has_stock(s, static_cast<int>(k))) continue;
        pricing.masked = d.demand;
        for (int i : pricing.too_wide[k]) pricing.masked[i] = 0.0;
        const pricing_result priced =
            price_bounded_pattern(pricing.rolls[k], pricing.masked.data(), s.residual, counts, pricing.workspaces[k], deadline);
        if (!solve_succeeded(priced.status) || !priced.exact) return false;
        const double mu = k < d.stock.size() && s.remaining[k] >= 0 ? d.stock[k] : 0.0;
        rho = std::max(rho, pricing_ratio(s.types[k], priced.value, mu));
    }
    if (!(rho > 0) || rho == HUGE_VAL) return false;
    double open = 0;
    for (int i = 1; i <= n; ++i) open += static_cast<double>(s.residual[i]) * d.demand[i];
    for (std::size_t k = 0; k < s.types.size() && k < d.stock.size(); ++k)
        if (s.remaining[k] >= 0) open += static_cast<double>(s.remaining[k]) * d.stock[k];
    d.rho = rho;
    d.bound = open / rho;
    return true;
}

bool residual_left(const search_state& s) {
    for (int i = 1; i <= s.problem.item_count; ++i)
        if (s.residual[i] > 0) return true;
    return false;
}

double cost_of(const search_state& s, const std::vector<long long>& fixed) {
    double cost = 0;
    for (std::size_t j = 0; j < fixed.size(); ++j)
        cost += static_cast<double>(fixed[j]) * s.types[s.patterns[j].roll_type].cost;
    return cost;
}

double cost_of_rolls(const search_state& s, const std::vector<double>& rolls) {
    return rolls_cost(s.types, s.patterns, rolls);
}

long long rolls_allowed(const search_state& s, int j, long long wanted) {
    long long rolls = wanted;
    for (const piece_count& c : s.patterns[j].pieces) rolls = std::min(rolls, s.residual[c.type] / c.count);
    const long long left = s.remaining[s.patterns[j].roll_type];
    if (left >= 0) rolls = std::min(rolls, left);
    return rolls;
}

double slack(const best_plan_settings& settings) {
    return settings.unit > 0 ? settings.unit / 2 : cost_tolerance(settings.bound);
}

bool covers(const search_state& s, const std::vector<double>& rolls) {
    std::vector<double> cut(s.problem.item_count + 1, 0.0), used(s.types.size(), 0.0);
    for (std::size_t j = 0; j < rolls.size(); ++j) {
        if (rolls[j] < 0) return false;
        used[s.patterns[j].roll_type] += rolls[j];
        for (const piece_count& c : s.patterns[j].pieces) cut[c.type] += rolls[j] * c.count;
    }
    for (int i = 1; i <= s.problem.item_count; ++i)
        if (cut[i] < s.problem.demands[i]) return false;
    for (std::size_t k = 0; k < s.types.size(); ++k)
        if (limited(s.types[k]) && used[k] > static_cast<double>(s.types[k].count)) return false;
    return true;
}

bool dive_work_spent(const search_state& s, const best_plan_settings& settings) {
    return s.work >= settings.dive_work;
}

int search_column(search_state& s, const pattern& p) {
    const auto known = s.known.find(p);
    if (known != s.known.end()) return known->second;
    const int column = column_count(s) + 1;
    if (s.master) {
        s.refused = add_pattern_column(s.problem, s.types, s.master, column, p);
        if (failed(s.refused)) return -1;
        report_search_pattern(s.out, s.problem, column, p, s.roll_labels);
    }
    s.patterns.push_back(p);
    s.known.emplace(p, column - 1);
    s.fixed.push_back(0);
    return column - 1;
}

bool add_pattern_rolls(search_state& s, const std::vector<pattern_rolls>& plan, std::vector<double>& rolls) {
    for (const pattern_rolls& r : plan) {
        const int j = search_column(s, r.p);
        if (j < 0) return false;
        rolls.resize(s.patterns.size(), 0.0);
        rolls[j] += static_cast<double>(r.rolls);
    }
    return true;
}

void update_residual(search_state& s) {
    const int n = s.problem.item_count;
    for (int i = 1; i <= n; ++i) s.residual[i] = s.problem.demands[i];
    for (std::size_t k = 0; k < s.types.size(); ++k) s.remaining[k] = s.types[k].count;
    for (std::size_t j = 0; j < s.patterns.size(); ++j) {
        if (s.fixed[j] == 0) continue;
        for (const piece_count& c : s.patterns[j].pieces) s.residual[c.type] -= s.fixed[j] * c.count;
        const int k = s.patterns[j].roll_type;
        if (limited(s.types[k])) s.remaining[k] -= s.fixed[j];
    }
    for (int i = 1; i <= n; ++i) s.residual[i] = std::max(0LL, s.residual[i]);
}

// A fresh model each time: bounding the master's other columns to zero instead leaves lp_solve's
// dual simplex cycling on some instances.
int solve_residual(search_state& s, const best_plan_settings& settings, bounded_pricing& pricing,
                   const std::vector<int>& excluded, std::vector<double>& x, double& value, node_solve* node,
                   residual_basis* warm, double* lower) {
    const int n = s.problem.item_count;
    const int types = static_cast<int>(s.types.size());
    std::vector<int> columns;  // master column index (0-based) of each residual column; -1 for none
    // Types a tree's node has no column for: each gets a column that is no pattern, one piece at a
    // cost above any plan's, so that the relaxation is feasible and its duals priced. Such duals
    // bound as any others do; a relaxation that uses the column is no plan.
    std::vector<int> uncovered;
    // Every open type needs a fitting column that is not excluded (on unlimited stock where some
    // holds it), else the residual model is infeasible. The single-type column that gives it one is
    // added unless it is itself excluded: added again under a new number it would undo the
    // exclusion, and the dive would exclude and add it again at every undone step.
    // A tree's node bounds some columns' rolls in all: a column with none left is excluded, one with
    // some left is a column of the model up to them, never a column that must hold a type.
    auto rolls_left = [&](int j) {
        if (!node || !node->upper || j >= static_cast<int>(node->upper->size()) || (*node->upper)[j] < 0) return -1LL;
        return std::max(0LL, (*node->upper)[j] - s.fixed[j]);
    };
    auto is_excluded = [&](int j) {
        return rolls_left(j) == 0 || std::find(excluded.begin(), excluded.end(), j) != excluded.end();
    };
    // A pattern the model has excluded or bounded: priced again, it ends its roll type's pricing.
    auto held_back = [&](const pattern& p) {
        const auto known = s.known.find(p);
        return known != s.known.end() && (is_excluded(known->second) || rolls_left(known->second) > 0);
    };
    // Which types the fitting columns hold, on unlimited stock and on any.
    std::vector<char> held_unlimited(n + 1, 0), held_any(n + 1, 0);
    for (int j = 0; j < column_count(s); ++j) {
        if (!fits_residual(s, j) || is_excluded(j) || rolls_left(j) > 0) continue;
        const bool unlimited = !limited(s.types[s.patterns[j].roll_type]);
        for (const piece_count& c : s.patterns[j].pieces) {
            held_any[c.type] = 1;
            if (unlimited) held_unlimited[c.type] = 1;
        }
    }
    for (int i = 1; i <= n; ++i) {
        if (s.residual[i] <= 0) continue;
        const int k = single_type_roll(s, i);
        if (k < 0) continue;  // no stock left that holds it: the dive's first fit says so
        if (limited(s.types[k]) ? held_any[i] : held_unlimited[i]) continue;
        auto single_of = [&](int roll, long long pieces) {
            pattern single;
            single.roll_type = roll;
            single.pieces.push_back({i, static_cast<int>(std::min<double>(
                                            pieces, std::floor(s.types[roll].width / s.problem.widths[i])))});
            return single;
        };
        pattern single = single_of(k, s.residual[i]);
        // A tree's node has no plan only where no column holds the type at all: fewer pieces of it,
        // or pieces of it on another roll type with rolls left, still make one.
        for (int other = -1; node && held_back(single) && other < types; ++other) {
            const int roll = other < 0 ? k : other;
            if (!has_stock(s, roll) || !fits_width(s.problem.widths[i], s.types[roll].width)) continue;
            for (single = single_of(roll, s.residual[i]); single.pieces[0].count > 1 && held_back(single);)
                --single.pieces[0].count;
        }
        if (node && held_back(single)) {
            uncovered.push_back(i);
            continue;
        }
        if (held_back(single)) return INFEASIBLE;
        if (search_column(s, single) < 0) return NOMEMORY;
    }

    int rows = n;
    std::vector<int> stock_rows(types, 0);
    for (int k = 0; k < types; ++k)
        if (s.remaining[k] >= 0) stock_rows[k] = ++rows;
    column_entries entries;
    lp_handle model(make_lp(rows, 0));
    if (!model) return refuse(s, "make_lp");
    set_verbose(model.get(), 0);
    set_simplextype(model.get(), SIMPLEX_PRIMAL_PRIMAL);
    // A tree's node is a fresh model solved in a few iterations from its parent's basis, where
    // scaling the matrix took as long as the simplex did; its entries are piece counts and costs.
    if (node) set_scaling(model.get(), SCALE_NONE);
    for (int i = 1; i <= n; ++i) {
        if (!set_constr_type(model.get(), i, GE)) return refuse(s, "set_constr_type");
        const double raise = node && node->raise ? (*node->raise)[i] : 0.0;
        if (!set_rh(model.get(), i, static_cast<double>(s.residual[i]) + raise)) return refuse(s, "set_rh");
    }
    for (int k = 0; k < types; ++k) {
        if (!stock_rows[k]) continue;
        if (!set_constr_type(model.get(), stock_rows[k], LE)) return refuse(s, "set_constr_type");
        if (!set_rh(model.get(), stock_rows[k], static_cast<double>(s.remaining[k]))) return refuse(s, "set_rh");
    }
    for (int j = 0; j < column_count(s); ++j)
        if (fits_residual(s, j) && !is_excluded(j)) columns.push_back(j);
    // Room for every column at once, where lp_solve would otherwise grow its arrays column by column.
    if (!resize_lp(model.get(), rows, static_cast<int>(columns.size() + uncovered.size())))
        return refuse(s, "resize_lp");
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const int j = columns[c];
        if (!add_model_column(model.get(), s, stock_rows, j, entries)) return refuse(s, "add_columnex");
        const long long left = rolls_left(j);
        if (left > 0 && !set_upbo(model.get(), static_cast<int>(c) + 1, static_cast<double>(left)))
            return refuse(s, "set_upbo");
    }
    if (!uncovered.empty()) {
        double dearest = 0, pieces = 1;
        for (const roll_type& type : s.types) dearest = std::max(dearest, type.cost);
        for (int i = 1; i <= n; ++i) pieces += static_cast<double>(s.residual[i]);
        for (int i : uncovered) {
            double values[] = {std::max(dearest, 1.0) * pieces, 1.0};
            int rows_of[] = {0, i};
            if (!add_columnex(model.get(), 2, values, rows_of)) return refuse(s, "add_columnex");
            columns.push_back(-1);
        }
    }
    const int first_uncovered = static_cast<int>(columns.size()) - static_cast<int>(uncovered.size());
    // The rows are the same from step to step of a dive (the open types and the limited roll
    // types); the columns are not, so the basis is carried by master column. A tree's node takes
    // its parent's basis whole: a basic column the node excludes or no longer fits joins the model
    // bounded to no rolls, which leaves the node's relaxation as it is, and the dual simplex moves
    // it out. A dive's step gives such a column's place to the slack of a row it cuts, the one it
    // overcuts first (lp_solve's factorization puts slacks in for any columns that leave the basis
    // singular): in the dives, columns bounded to no rolls proved one plan fewer on limited stock
    // in bench/run stock and widened its median gap.
    if (warm && static_cast<int>(warm->size()) == rows) {
        std::vector<int> position(column_count(s), -1);
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c] >= 0) position[columns[c]] = static_cast<int>(c);
        std::vector<int> basis(rows + 1, 0);
        std::vector<char> basic_slack(rows + 1, 0);
        std::vector<int> missing;  // master columns of the basis the model lacks
        for (int r = 1; r <= rows; ++r) {
            const int v = (*warm)[r - 1];
            if (v > 0) {
                basis[r] = -v;
                basic_slack[v] = 1;
                continue;
            }
            const int j = -1 - v;
            if (j < column_count(s) && position[j] >= 0) {
                basis[r] = -(rows + 1 + position[j]);
            } else if (j < column_count(s) && node) {
                if (!add_model_column(model.get(), s, stock_rows, j, entries)) return refuse(s, "add_columnex");
                const int c = get_Ncolumns(model.get());
                if (!set_upbo(model.get(), c, 0.0)) return refuse(s, "set_upbo");
                columns.push_back(j);
                position[j] = c - 1;
                basis[r] = -(rows + c);
            } else {
                missing.push_back(j);
            }
        }
        int free_slack = 1;
        for (int r = 1, m = 0; r <= rows && m < static_cast<int>(missing.size()); ++r) {
            if (basis[r] != 0) continue;
            int slack_row = 0;
            const int j = missing[m++];
            if (j < column_count(s)) {
                for (const piece_count& c : s.patterns[j].pieces)
                    if (!basic_slack[c.type] && (slack_row == 0 || c.count > s.residual[c.type])) {
                        slack_row = c.type;
                        if (c.count > s.residual[c.type]) break;
                    }
            }
            while (slack_row == 0 && free_slack <= rows) {
                if (!basic_slack[free_slack]) slack_row = free_slack;
                ++free_slack;
            }
            basic_slack[slack_row] = 1;
            basis[r] = -slack_row;
        }
        // The last step's optimal basis stays dual feasible (the costs are the same) where the
        // fixed rolls leave it primal infeasible: the dual simplex takes it from there. A basis
        // lp_solve refuses leaves the solve as it was, from the slacks.
        if (set_basis(model.get(), basis.data(), FALSE)) set_simplextype(model.get(), SIMPLEX_DUAL_PRIMAL);
    }
    std::vector<std::vector<int>> counts(types);
    std::vector<double> duals;
    int priced_here = 0;
    // A dive's residual relaxation only guides it: its pricing ends once the bound cannot pass the
    // next multiple of the cost unit or, where that is finer than the cheapest roll's cost (several
    // roll widths), of that cost. With one width both are one roll. A tree's node keeps the unit.
    double cheapest = HUGE_VAL;
    for (const roll_type& t : s.types) cheapest = std::min(cheapest, t.cost);
    const double guide_unit = std::max(settings.unit, cheapest);
    for (;;) {
        const long long size = rows + get_Ncolumns(model.get());
        solve_stop stop = solve_stop::none;
        const long long iterations = search_iterations_per_size * size + search_iterations_base;
        const int status = solve_limited(model.get(), {iterations, 0, 0, settings.deadline}, stop);
        s.work += static_cast<long long>(get_total_iter(model.get())) * size;
        // A relaxation the deadline cut short has no solution to round, whatever lp_solve returned.
        if (stop == solve_stop::deadline) return USERABORT;
        if (!solve_succeeded(status)) return status;
        bool priced_one = false;
        if (s.complete && node) {
            if (!bound_by_columns(s, model.get(), columns, stock_rows, *node)) return refuse(s, "get_ptr_dual_solution");
        } else if (settings.price && s.pricing && !past_deadline(settings.deadline) && !dive_work_spent(s, settings)) {
            double* lp_duals = nullptr;
            if (!get_ptr_dual_solution(model.get(), &lp_duals) || !lp_duals) return refuse(s, "get_ptr_dual_solution");
            duals.assign(lp_duals, lp_duals + rows + 1);
            // The best pattern of every roll type with rolls left, and the most any of them is worth
            // per unit of its cost (its stock row's dual added): rho, the residual's pricing value.
            std::vector<double> worth(types, -HUGE_VAL);
            double rho = -HUGE_VAL;
            bool exact = true;
            for (int k = 0; k < types; ++k) {
                if (!has_stock(s, k)) continue;
                const double* y = duals.data();
                if (!pricing.too_wide[k].empty()) {
                    pricing.masked = duals;
                    for (int i : pricing.too_wide[k]) pricing.masked[i] = 0.0;
                    y = pricing.masked.data();
                }
                pricing_result priced =
                    price_bounded_pattern(pricing.rolls[k], y, s.residual, counts[k], pricing.workspaces[k],
                                          settings.deadline);
                if (!solve_succeeded(priced.status)) return priced.status;
                for (int i : pricing.too_wide[k]) counts[k][i - 1] = 0;
                if (!priced.exact) s.pricing = false;
                exact = exact && priced.exact;
                // Cut down to the roll where the solver's tolerance let the pattern exceed it; here
                // the relaxation only guides, so what the cut-down pattern is worth decides alone.
                if (fit_counts_to_roll(pricing.rolls[k], duals.data(), counts[k])) {
                    priced.value = 0;
                    for (int i = 1; i <= n; ++i) priced.value += duals[i] * counts[k][i - 1];
                }
                const double stock_dual = stock_rows[k] ? duals[stock_rows[k]] : 0.0;
                double bounding = priced.value;  // no pattern the node allows is worth more
                if (node) {
                    pattern p = pattern_of_counts(counts[k]);
                    p.roll_type = k;
                    const auto known = s.known.find(p);
                    if (known != s.known.end() && is_excluded(known->second)) {
                        if (!price_around(s, pricing, k, y, p, held_back, counts[k], priced, bounding,
                                          settings.deadline))
                            return priced.status;
                        exact = exact && priced.exact;
                    }
                }
                worth[k] = pricing_ratio(s.types[k], priced.value, stock_dual);
                rho = std::max(rho, pricing_ratio(s.types[k], bounding, stock_dual));
            }
            // As in the master: once z / rho rounds up to what z does, the residual's rounded bound
            // is proven and further patterns only crawl along it. And a count bounds the patterns
            // one residual solve may price, so that a dive's cost does not grow with the tail.
            const double z = get_objective(model.get());
            // Duals below 0 on a demand row (lp_solve's tolerances allow them) were priced as they
            // are, so they bound nothing.
            bool signed_right = true;
            for (int i = 1; i <= n; ++i) signed_right = signed_right && !(s.residual[i] > 0 && duals[i] < 0);
            if ((node || lower) && exact && signed_right && rho > 0) {
                double open = 0;
                for (int i = 1; i <= n; ++i) open += static_cast<double>(s.residual[i]) * std::max(0.0, duals[i]);
                for (int k = 0; k < types; ++k)
                    if (stock_rows[k]) open += static_cast<double>(s.remaining[k]) * std::min(0.0, duals[stock_rows[k]]);
                if (node && open / rho > node->bound) {
                    node->bound = open / rho;
                    node->duals.demand.assign(n + 1, 0.0);
                    for (int i = 1; i <= n; ++i) node->duals.demand[i] = std::max(0.0, duals[i]);
                    node->duals.stock.assign(types, 0.0);
                    for (int k = 0; k < types; ++k)
                        if (stock_rows[k]) node->duals.stock[k] = std::min(0.0, duals[stock_rows[k]]);
                    node->duals.rho = rho;
                    node->duals.bound = open / rho;
                }
                if (lower) *lower = std::max(*lower, open / rho);
            }
            const bool priced_out = node && node->priced_out;
            const bool proven = priced_out ? !(rho >= 1 + priced_out_slack) : bound_proven_at(z, rho, node ? settings.unit : guide_unit);
            // A tree's node is priced to its end (its bound is only as good as its pricing), the
            // iterations of each solve and the tree's count of nodes bounding it; a pattern its model
            // holds already ends that roll type's pricing there.
            for (int k = 0; k < types && !proven && (node || priced_here < residual_column_limit(s)); ++k) {
                if (!(worth[k] >= (priced_out ? 1 + priced_out_slack : pricing_threshold))) continue;
                pattern p = pattern_of_counts(counts[k]);
                p.roll_type = k;
                // An excluded pattern priced again ends its roll type's pricing: the relaxation is
                // only a guide here.
                if (held_back(p)) continue;
                if (node) {
                    const auto known = s.known.find(p);
                    if (known != s.known.end() &&
                        std::find(columns.begin(), columns.end(), known->second) != columns.end())
                        continue;
                }
                const int j = search_column(s, p);
                if (j < 0) return NOMEMORY;
                if (!add_model_column(model.get(), s, stock_rows, j, entries)) return refuse(s, "add_columnex");
                ++priced_here;
                columns.push_back(j);
                priced_one = true;
            }
        }
        if (priced_one) continue;
        double* values = nullptr;
        if (!get_ptr_variables(model.get(), &values) || !values) return refuse(s, "get_ptr_variables");
        value = get_objective(model.get());
        if (warm) {
            // A column that stands for an uncovered type is its row's slack turned round: the slack
            // of that row takes its place in the basis.
            std::vector<int> basis(rows + 1, 0);
            warm->clear();
            if (get_basis(model.get(), basis.data(), FALSE))
                for (int r = 1; r <= rows; ++r) {
                    const int v = std::abs(basis[r]);
                    if (v <= rows) warm->push_back(v);
                    else if (columns[v - rows - 1] >= 0) warm->push_back(-1 - columns[v - rows - 1]);
                    else warm->push_back(uncovered[v - rows - 1 - first_uncovered]);
                }
        }
        x.assign(column_count(s), 0.0);
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c] >= 0) x[columns[c]] = values[c];
        return status;
    }
}
