// Column generation with several roll types: the covering check, the pricing loop over every roll
// type, the integer phase, and the plan's verdict and check.
#include "colgen/multi_stock.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "report/report.h"
#include "colgen/stock_model.h"
#include "setups/setups.h"
#include "search/stock_search.h"

namespace {

bool holds(const roll_type& type, double width) { return width <= type.width + 1e-9 * type.width; }

// A width or an amount of it as the messages print it: the number as the report prints widths.
std::string amount(double x) { return cost_text(std::fabs(x) < 1e-9 ? 0.0 : x); }

// The demand duals of the master (rows 1..n), zero for rows without demand: such a row is satisfied
// whatever the plan, and a positive dual would price the same pattern of it for ever.
bool demand_duals(const problem_data& problem, lprec* lp, std::vector<double>& duals, std::vector<double>& all) {
    double* lp_duals = nullptr;
    if (!get_ptr_dual_solution(lp, &lp_duals) || !lp_duals) return false;
    all.assign(lp_duals, lp_duals + get_Nrows(lp) + 1);
    duals.assign(all.begin(), all.begin() + problem.item_count + 1);
    for (int i = 1; i <= problem.item_count; ++i)
        if (problem.demands[i] == 0) duals[i] = 0.0;
    return true;
}

// One-cut columns of roll type k: as many pieces of each type as fit, for the types that fit at all.
std::vector<pattern> one_cut_columns(const problem_data& problem, const std::vector<roll_type>& types, int k) {
    std::vector<pattern> columns;
    for (int i = 1; i <= problem.item_count; ++i) {
        if (!holds(types[k], problem.widths[i])) continue;
        pattern p;
        p.roll_type = k;
        double fit = std::min(2e9, std::floor(types[k].width / problem.widths[i]));
        if (problem.max_pieces > 0) fit = std::min(fit, static_cast<double>(problem.max_pieces));
        p.pieces.push_back({i, static_cast<int>(fit)});
        if (p.pieces[0].count < 1) continue;
        columns.push_back(std::move(p));
    }
    return columns;
}

// What the material bound says: for each item width t, the pieces at least t wide need rolls at
// least t wide; where all those are limited, their material must hold the pieces'.
std::string material_shortage(const problem_data& problem, const std::vector<roll_type>& types) {
    const int n = problem.item_count;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return problem.widths[a] > problem.widths[b]; });
    double need = 0;
    for (int i : order) {
        need += problem.widths[i] * problem.demands[i];
        if (problem.demands[i] == 0) continue;
        const double t = problem.widths[i];
        double have = 0, rolls = 0;
        bool unlimited = false;
        for (const roll_type& type : types) {
            if (!holds(type, t)) continue;
            if (!limited(type)) unlimited = true;
            have += type.width * static_cast<double>(std::max(0LL, type.count));
            rolls += static_cast<double>(std::max(0LL, type.count));
        }
        if (unlimited || need <= have + 1e-9 * need) continue;
        return "the stock cannot cover the demand: the pieces of width " + amount(t - problem.kerf) +
               " and wider need " + amount(need) + " of roll width (kerf included), the " + count_noun(rolls, "roll", "rolls") +
               " at least that wide " + (rolls == 1 ? "holds " : "hold ") + amount(have) + ": short by " + amount(need - have);
    }
    return "";
}

}  // namespace

bool limited(const roll_type& type) { return type.count >= 0; }

double roll_type_label(const problem_data& problem, const roll_type& type) {
    return type.written_width > 0 ? type.written_width : type.width - problem.kerf;
}

int narrowest_roll_for_all(const problem_data& problem, const std::vector<roll_type>& types) {
    int best = -1;
    for (std::size_t k = 0; k < types.size(); ++k) {
        bool all = true;
        for (int i = 1; i <= problem.item_count && all; ++i) all = holds(types[k], problem.widths[i]);
        if (all && (best < 0 || types[k].width < types[best].width)) best = static_cast<int>(k);
    }
    return best;
}

double cost_tolerance(double cost) { return 1e-9 * std::max(1.0, std::fabs(cost)); }

double common_cost_unit(const std::vector<roll_type>& types) {
    for (double scale = 1; scale <= 1e6; scale *= 10) {
        long long unit = 0;
        bool whole = true;
        for (const roll_type& type : types) {
            const double y = type.cost * scale;
            if (!(y < 1e12)) return 0.0;
            const long long c = std::llround(y);
            if (std::fabs(y - static_cast<double>(c)) > 1e-9 * std::max(1.0, y)) {
                whole = false;
                break;
            }
            unit = std::gcd(unit, c);
        }
        if (whole) return unit > 0 ? static_cast<double>(unit) / scale : 0.0;
    }
    return 0.0;
}

bool stock_plan_proven(const stock_plan& p) {
    if (!p.result.search_complete || p.result.ended == pricing_end::stopped_after_one) return false;
    if (p.search_exhaustive) return true;
    return relaxation_proven(p.result) && p.total_cost <= p.cost_bound + cost_tolerance(p.cost_bound);
}

std::string stock_plan_fault(const problem_data& problem, const stock_plan& p) {
    const plan& r = p.result;
    std::vector<double> cut(problem.item_count + 1, 0.0), used(p.types.size(), 0.0);
    for (std::size_t j = 0; j < r.patterns.size() && j < r.rolls.size(); ++j) {
        const double rolls = std::nearbyint(r.rolls[j]);
        const std::string name = "pattern " + std::to_string(j + 1);
        if (std::fabs(r.rolls[j] - rolls) > 1e-6 || rolls < 0)
            return "the integer solution cuts " + name + " a number of times that is not whole";
        if (rolls == 0) continue;
        if (!fits_roll_type(problem, p.types, r.patterns[j]))
            return "the integer solution uses " + name + ", wider than its roll";
        used[r.patterns[j].roll_type] += rolls;
        for (const piece_count& c : r.patterns[j].pieces) cut[c.type] += rolls * c.count;
    }
    for (std::size_t k = 0; k < p.types.size(); ++k)
        if (limited(p.types[k]) && used[k] > static_cast<double>(p.types[k].count))
            return "the integer solution cuts " + count_noun(used[k], "roll", "rolls") + " of width " +
                   amount(roll_type_label(problem, p.types[k])) + ", of which there are " +
                   std::to_string(p.types[k].count);
    for (int i = 1; i <= problem.item_count; ++i) {
        if (cut[i] >= problem.demands[i]) continue;
        return "the integer solution cuts " + count_text(cut[i]) + " of the " +
               count_noun(problem.demands[i], "piece", "pieces") + " of width " +
               width_text(problem.widths[i] - problem.kerf) + " demanded";
    }
    return "";
}

std::string stock_shortage(const problem_data& problem, const std::vector<roll_type>& types,
                           std::vector<pattern>& covering) {
    covering.clear();
    std::string material = material_shortage(problem, types);
    if (!material.empty()) return material;
    const int n = problem.item_count;
    bool all_unlimited = true;
    for (int i = 1; i <= n && all_unlimited; ++i) {
        if (problem.demands[i] == 0) continue;
        bool fits = false;
        for (const roll_type& type : types) fits = fits || (!limited(type) && holds(type, problem.widths[i]));
        all_unlimited = fits;
    }
    if (all_unlimited) return "";

    // The relaxation that cuts as much as the stock allows: patterns cost nothing, a piece left
    // uncut costs 1 (columns 1..n); what stays uncut at its optimum cannot be cut at all.
    stock_master master = build_stock_master(problem, types);
    if (!master.lp) return "";
    lprec* lp = master.lp.get();
    for (int i = 1; i <= n; ++i) {
        double values[] = {1.0, 1.0};
        int rows[] = {0, i};
        if (!add_columnex(lp, 2, values, rows)) return "";
    }
    std::vector<pattern> columns;
    for (std::size_t k = 0; k < types.size(); ++k)
        for (pattern& p : one_cut_columns(problem, types, static_cast<int>(k))) columns.push_back(std::move(p));
    for (const pattern& p : columns)
        if (failed(add_stock_column(problem, types, master, p, 0.0))) return "";

    stock_pricing pricing = make_stock_pricing(problem, types);
    std::vector<double> duals, all;
    std::vector<std::vector<int>> counts;
    std::vector<double> values;
    bool converged = false;
    for (int added = 0; added < 1000;) {
        const int status = solve_within(lp, 50LL * (get_Nrows(lp) + get_Ncolumns(lp)) + 10000, 0);
        if (!solve_succeeded(status) || !demand_duals(problem, lp, duals, all)) return "";
        double seconds = 0;
        const int priced = price_roll_types(problem, types, duals.data(), pricing, counts, values, seconds);
        if (!solve_succeeded(priced)) return "";
        bool any = false;
        for (std::size_t k = 0; k < types.size(); ++k) {
            const double stock_dual = master.stock_row[k] ? all[master.stock_row[k]] : 0.0;
            if (-values[k] - stock_dual >= -1e-9) continue;
            pattern p = pattern_of_counts(counts[k]);
            p.roll_type = static_cast<int>(k);
            if (failed(add_stock_column(problem, types, master, p, 0.0))) return "";
            columns.push_back(std::move(p));
            any = true;
            ++added;
        }
        if (!any) {
            // A knapsack out of its nodes proves nothing: no shortage is claimed on it.
            converged = priced == OPTIMAL;
            break;
        }
    }
    if (!converged) return "";
    double* x = nullptr;
    if (!get_ptr_variables(lp, &x) || !x) return "";
    std::string short_list;
    int short_types = 0;
    for (int i = 1; i <= n; ++i) {
        if (x[i - 1] <= 1e-6) continue;
        // What the relaxation leaves uncut may be part of a piece: the widths are what is short.
        short_list += (short_list.empty() ? "" : ", ") + width_text(problem.widths[i] - problem.kerf);
        ++short_types;
    }
    if (!short_list.empty())
        return "the stock cannot cover the demand: cut as well as its counts allow, even in the relaxation, it "
               "leaves pieces of " + std::string(short_types == 1 ? "width " : "widths ") + short_list + " uncut";
    for (std::size_t j = 0; j < columns.size(); ++j)
        if (x[n + j] > 1e-9) covering.push_back(columns[j]);
    return "";
}

namespace {

// The lower bound on any plan's cost where the relaxation is not proven: every piece's material at
// the lowest cost per width of the roll types that hold it.
double material_cost_bound(const problem_data& problem, const std::vector<roll_type>& types) {
    double bound = 0;
    for (int i = 1; i <= problem.item_count; ++i) {
        double cheapest = HUGE_VAL;
        for (const roll_type& type : types)
            if (holds(type, problem.widths[i])) cheapest = std::min(cheapest, type.cost / type.width);
        if (cheapest < HUGE_VAL) bound += cheapest * problem.widths[i] * problem.demands[i];
    }
    return bound;
}

// The relaxation's cost rounded up to the next multiple of the cost unit, where there is one.
double rounded_bound(double z, double unit) {
    if (!(unit > 0)) return z;
    return std::ceil(z / unit - 1e-6) * unit;
}

// The pricing loop: solve the master, price every roll type, add the most negative column of each
// below -1e-6 of its cost, until none is or pricing ends otherwise.
outcome generate_stock_columns(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                                     stock_master& master, const colgen_options& options, plan& result,
                                     std::vector<double>& labels) {
    lprec* lp = master.lp.get();
    stock_pricing pricing = make_stock_pricing(problem, types);
    std::vector<double> duals, all, values;
    std::vector<std::vector<int>> counts;
    const deadline_point* deadline = run_deadline(options);
    for (;;) {
        // The simplex can cycle on degenerate masters: each solve is bounded by a count of iterations,
        // which gives the same run on any machine.
        solve_stop stop = solve_stop::none;
        const int status = solve_limited(lp, {50LL * (get_Nrows(lp) + get_Ncolumns(lp)) + 10000, 0, 0, deadline}, stop);
        if (stop == solve_stop::deadline) {
            // Where the deadline ended the very first solve there is no relaxation: the material's
            // cost stands for it, a value no relaxation is below, unproven.
            if (result.passes == 0) result.relaxation = material_cost_bound(problem, types);
            result.ended = pricing_end::deadline;
            return {};
        }
        if (!solve_succeeded(status)) {
            if (result.passes > 0) {
                result.ended = pricing_end::solve_limit;
                return {};
            }
            return solve_failed(status, "master LP");
        }
        result.relaxation = get_objective(lp);
        const int status_length = report_status_line(out, result.relaxation, time_elapsed(lp));
        if (options.stop_after_one) {
            result.ended = pricing_end::stopped_after_one;
            return {};
        }
        if (!demand_duals(problem, lp, duals, all)) return solver_fault("get_ptr_dual_solution");
        double seconds = 0;
        const int priced = price_roll_types(problem, types, duals.data(), pricing, counts, values, seconds, deadline);
        report_knapsack_time(out, seconds);
        if (!solve_succeeded(priced)) return solve_failed(priced, "pricing knapsack");
        // A knapsack the deadline cut short: its patterns are not added, and pricing ends there.
        if (priced == SUBOPTIMAL && past_deadline(deadline)) {
            result.ended = pricing_end::deadline;
            return {};
        }

        // Reduced cost on roll type k: its cost, less the duals of the pieces, less the dual of its
        // stock row (not above 0, so a roll type that runs short costs more).
        double most_negative = 0;
        std::vector<pattern> added;
        for (std::size_t k = 0; k < types.size(); ++k) {
            const double stock_dual = master.stock_row[k] ? all[master.stock_row[k]] : 0.0;
            const double reduced = types[k].cost - values[k] - stock_dual;
            const double threshold = 1e-6 * (types[k].cost > 0 ? types[k].cost : 1e-3);
            most_negative = std::min(most_negative, reduced);
            if (!(reduced < -threshold)) continue;
            pattern p = pattern_of_counts(counts[k]);
            p.roll_type = static_cast<int>(k);
            if (p.pieces.empty() || std::find(result.patterns.begin(), result.patterns.end(), p) != result.patterns.end())
                continue;
            added.push_back(std::move(p));
        }
        // The report's marginal cost is the pricing value less 1: here the most negative reduced cost, negated.
        result.pricing_value = 1 - most_negative;
        if (added.empty()) {
            // A knapsack search cut short by its budget bounds nothing: pricing ends unproven.
            result.ended = priced == SUBOPTIMAL ? pricing_end::inexact : pricing_end::converged;
            return {};
        }
        for (pattern& p : added) {
            const int column = static_cast<int>(result.patterns.size()) + 1;
            report_priced_stock_pattern(out, problem, column, p, labels[p.roll_type], status_length);
            const outcome added = add_stock_column(problem, types, master, p);
            if (failed(added)) return added;
            result.patterns.push_back(std::move(p));
            ++result.passes;
        }
        if (result.passes >= options.column_limit) {
            result.ended = pricing_end::column_limit;
            return {};
        }
        if (past_deadline(deadline)) {
            result.ended = pricing_end::deadline;
            return {};
        }
    }
}

// The plain integer phase over every column, bounded as with one width; cut short, its best plan
// stands unproven, and without one it fails with USERABORT for the search to take over.
outcome stock_integer_phase(std::FILE* out, lprec* lp, const colgen_options& options, plan& result) {
    const int ncol = get_Ncolumns(lp);
    int status = NOTRUN;
    bool cut_short = false;
    const outcome refused = solve_integer_within_budget(out, lp, options, status, cut_short);
    if (failed(refused)) return refused;
    result.search_complete = !cut_short;
    if (!solve_succeeded(status)) return solve_failed(cut_short ? USERABORT : status, "integer");
    report_integer_time(out, time_elapsed(lp));
    double* x = nullptr;
    if (!get_ptr_variables(lp, &x) || !x) return solver_fault("get_ptr_variables");
    result.rolls.assign(x, x + ncol);
    return {};
}

}  // namespace

outcome multi_stock_generation(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                                     const std::vector<pattern>& start, int start_type,
                                     const std::vector<pattern>& covering, const colgen_options& options,
                                     stock_plan& result) {
    result = stock_plan{};
    result.result.knife_limit = problem.max_pieces;
    result.types = types;
    plan& r = result.result;
    std::vector<double> labels;
    for (const roll_type& type : types) labels.push_back(roll_type_label(problem, type));

    for (pattern p : start) {
        p.roll_type = start_type;
        r.patterns.push_back(std::move(p));
    }
    std::vector<pattern> extra;
    for (std::size_t k = 0; k < types.size(); ++k) {
        if (static_cast<int>(k) == start_type) continue;
        for (pattern& p : one_cut_columns(problem, types, static_cast<int>(k))) extra.push_back(std::move(p));
    }
    for (const pattern& p : covering)
        if (std::find(r.patterns.begin(), r.patterns.end(), p) == r.patterns.end() &&
            std::find(extra.begin(), extra.end(), p) == extra.end())
            extra.push_back(p);
    report_stock_columns(out, problem, extra, static_cast<int>(r.patterns.size()) + 1, labels);
    r.patterns.insert(r.patterns.end(), extra.begin(), extra.end());

    stock_master master = build_stock_master(problem, types);
    if (!master.lp) return master.refused;
    for (const pattern& p : r.patterns) {
        const outcome added = add_stock_column(problem, types, master, p);
        if (failed(added)) return added;
    }
    lprec* lp = master.lp.get();
    // As with one roll width, the plain integer phase ends at the first whole-roll plan lp_solve
    // finds: with fractional costs its branch and bound cannot close the gap to the relaxation and
    // would otherwise run on for minutes.
    if (!options.stop_after_one) set_break_at_value(lp, get_infinite(lp));
    route_solver_report(lp, out);

    const outcome failure = generate_stock_columns(out, problem, types, master, options, r, labels);
    if (failed(failure)) return failure;
    report_relaxation(out, r, options.stop_after_one);
    result.cost_unit = common_cost_unit(types);
    const double lower = relaxation_proven(r) ? r.relaxation : material_cost_bound(problem, types);
    result.cost_bound = rounded_bound(lower, result.cost_unit);
    r.bound = result.cost_bound;

    bool search = options.best_plan;
    if (!search) {
        const outcome integer = stock_integer_phase(out, lp, options, r);
        // Limited stock can leave the patterns found without a whole-roll plan where one exists, and
        // a branch and bound cut short by its budget may have found none yet: then the search looks
        // for one, with patterns of its own.
        const bool any_limited = std::any_of(types.begin(), types.end(), limited);
        if (failed(integer) && ((integer.status == INFEASIBLE && any_limited) || integer.status == USERABORT))
            search = true;
        else if (failed(integer))
            return integer;
    }
    if (search) {
        stock_search_settings settings;
        settings.bound = result.cost_bound;
        settings.unit = result.cost_unit;
        settings.deadline = search_deadline(options);
        settings.price = !options.stop_after_one;
        const outcome searched = search_stock_plan(out, problem, types, master, labels, settings, result);
        if (failed(searched)) return searched;
        report_integer_time(out, time_elapsed(lp));
    }
    r.rolls.resize(r.patterns.size(), 0.0);
    if (options.setups && search && stock_plan_fault(problem, result).empty()) {
        const outcome fewer = fewer_setups(out, problem, types, &labels, setup_settings_of(options), r);
        if (failed(fewer)) return fewer;
    }
    std::vector<double> by_type(types.size(), 0.0);
    r.total_rolls = 0;
    result.total_cost = 0;
    for (std::size_t j = 0; j < r.patterns.size(); ++j) {
        const double rolls = std::nearbyint(r.rolls[j]);
        by_type[r.patterns[j].roll_type] += rolls;
        r.total_rolls += rolls;
        result.total_cost += rolls * types[r.patterns[j].roll_type].cost;
    }
    outcome checked;
    checked.error = stock_plan_fault(problem, result);
    if (failed(checked)) return checked;
    report_stock_plan(out, r, result.total_cost, by_type, labels, stock_plan_proven(result), options.stop_after_one);
    return {};
}
