// Several roll types: the covering check and the master with every roll type's starting columns.
#include "colgen/stock.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "report/report.h"
#include "problem/limits.h"

namespace {

// A width or an amount of it as the messages print it: the number as the report prints widths.
std::string amount(double x) { return cost_text(std::fabs(x) < noise_slack ? 0.0 : x); }

// One-cut columns of roll type k: as many pieces of each type as fit, for the types that fit at all.
std::vector<pattern> one_cut_columns(const problem_data& problem, const std::vector<roll_type>& types, int k) {
    std::vector<pattern> columns;
    for (int i = 1; i <= problem.item_count; ++i) {
        if (!fits_width(problem.widths[i], types[k].width)) continue;
        pattern p;
        p.roll_type = k;
        // The cap of 2e9 keeps the cast to int below in range. A roll 100 wide and an item 30 wide
        // give floor(3.33) = 3 pieces.
        double fit = std::min(2e9, std::floor(types[k].width / problem.widths[i]));
        if (problem.max_pieces > 0) fit = std::min(fit, static_cast<double>(problem.max_pieces));
        p.pieces.push_back({i, static_cast<int>(fit)});
        // The floor is 0 where the item is even slightly wider than the roll, whatever slack
        // fits_width grants; such a column would serve no demand row.
        if (p.pieces[0].count < 1) continue;
        columns.push_back(std::move(p));
    }
    return columns;
}

pattern_set bounded(const problem_data& problem, const std::vector<pattern>& patterns) {
    // upper_bounds grows in the order of patterns, so entry j bounds pattern j; stock_master_model
    // relies on this when it joins two sets.
    pattern_set set{patterns, {}};
    for (const pattern& p : patterns) set.upper_bounds.push_back(pattern_upper_bound(problem, p));
    return set;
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
        // With the widest first, need is the material of this item and those sorted before it:
        // widths 60 and 40 with demands 2 and 3 give 120, then 240.
        need += problem.widths[i] * problem.demands[i];
        // An item without demand leaves need as it was, and a narrower width admits no fewer
        // rolls, so the check has nothing new to find here.
        if (problem.demands[i] == 0) continue;
        const double t = problem.widths[i];
        double have = 0, rolls = 0;
        bool unlimited = false;
        for (const roll_type& type : types) {
            if (!fits_width(t, type.width)) continue;
            if (!limited(type)) unlimited = true;
            // A negative count adds nothing instead of lowering the sum.
            have += type.width * static_cast<double>(std::max(0LL, type.count));
            rolls += static_cast<double>(std::max(0LL, type.count));
        }
        // One unlimited type that is wide enough settles this width. Otherwise a need of 240
        // against two rolls of 100 is short by 40. The slack is relative to need, so rounding in
        // the sums does not pass for a shortage.
        if (unlimited || need <= have + fit_slack * need) continue;
        return "the stock cannot cover the demand: the pieces of width " + amount(t - problem.kerf) +
               " and wider need " + amount(need) + " of roll width (kerf included), the " +
               count_noun(rolls, "roll", "rolls") + " at least that wide " + (rolls == 1 ? "holds " : "hold ") +
               amount(have) + ": short by " + amount(need - have);
    }
    return "";
}

}  // namespace

std::string cost_range_fault(const std::vector<roll_type>& types) {
    double cheapest = HUGE_VAL, dearest = 0;
    for (const roll_type& type : types) {
        // Written as a negation so that a NaN cost is skipped along with zero and negative ones.
        if (!(type.cost > 0)) continue;
        cheapest = std::min(cheapest, type.cost);
        dearest = std::max(dearest, type.cost);
    }
    // With no cost above 0 this compares 0 with infinity and reports nothing. The comparison is
    // strict: costs of 1 and 10^9 pass, 1 and 2*10^9 do not.
    if (!(dearest > max_cost_range * cheapest)) return "";
    return "the roll types' costs span " + cost_text(cheapest) + " to " + cost_text(dearest) +
           ", more than the factor of 10^9 keldrun resolves";
}

int narrowest_roll_for_all(const problem_data& problem, const std::vector<roll_type>& types) {
    int best = -1;
    for (std::size_t k = 0; k < types.size(); ++k) {
        bool all = true;
        for (int i = 1; i <= problem.item_count && all; ++i) all = fits_width(problem.widths[i], types[k].width);
        // The strict comparison keeps the first listed of equally wide roll types.
        if (all && (best < 0 || types[k].width < types[best].width)) best = static_cast<int>(k);
    }
    return best;
}

outcome stock_shortage(const problem_data& problem, const std::vector<roll_type>& types,
                             std::string& shortage, std::vector<pattern>& covering) {
    // Cleared before the early returns, so the caller never sees columns of a former call.
    covering.clear();
    shortage = material_shortage(problem, types);
    if (!shortage.empty()) return {};
    const int n = problem.item_count;
    // Stays true while each demanded item fits some unlimited roll type. Then enough rolls can be
    // cut for any demand and the relaxation below is not needed.
    bool all_unlimited = true;
    for (int i = 1; i <= n && all_unlimited; ++i) {
        if (problem.demands[i] == 0) continue;
        bool fits = false;
        for (const roll_type& type : types) fits = fits || (!limited(type) && fits_width(problem.widths[i], type.width));
        all_unlimited = fits;
    }
    if (all_unlimited) return {};

    // The relaxation that cuts as much as the stock allows: patterns cost nothing, a piece left
    // uncut costs 1 (columns 1..n); what stays uncut at its optimum cannot be cut at all.
    std::vector<roll_type> free = types;
    for (roll_type& type : free) type.cost = 0.0;
    outcome refused;
    lp_handle model = build_master_model(problem, {}, free, &refused);
    if (!model) return refused;
    lprec* lp = model.get();
    // These columns must come before the patterns: the code below reads x[i - 1] as what stays
    // uncut of type i and x[n + j] as the use of columns[j]. Entry 0 is the objective row, entry i
    // the demand row, so demand can be met before any pattern exists.
    for (int i = 1; i <= n; ++i) {
        double values[] = {1.0, 1.0};
        int rows[] = {0, i};
        if (!add_columnex(lp, 2, values, rows)) return solver_fault("add_columnex");
    }
    // Kept in step with the model: columns[j] is the model's column n + 1 + j, so a pattern is
    // appended here exactly when it is added there.
    std::vector<pattern> columns;
    for (std::size_t k = 0; k < types.size(); ++k)
        for (pattern& p : one_cut_columns(problem, types, static_cast<int>(k))) columns.push_back(std::move(p));
    for (const pattern& p : columns) {
        const outcome added = add_pattern_column(problem, free, lp, get_Ncolumns(lp) + 1, p);
        if (failed(added)) return added;
    }

    colgen_options options;
    options.best_plan = true;  // the table alone: any optimal pattern will do
    roll_pricer pricing = make_roll_pricer(problem, types, options);
    std::vector<double> duals;
    std::vector<int> counts;
    bool converged = false;
    // The limit is tested between passes, so the last pass may exceed it by a few columns. Leaving
    // the loop this way keeps converged false.
    for (int added = 0; added < shortage_column_limit;) {
        const long long size = get_Nrows(lp) + get_Ncolumns(lp);
        const int status = solve_within(lp, search_iterations_per_size * size + search_iterations_base, 0);
        if (!solve_succeeded(status)) return solve_failed(status, "covering LP");
        double* lp_duals = nullptr;
        if (!get_ptr_dual_solution(lp, &lp_duals) || !lp_duals) return solver_fault("get_ptr_dual_solution");
        // Copied because the entries are edited below; with entry 0 kept, an index is the row's
        // number.
        duals.assign(lp_duals, lp_duals + get_Nrows(lp) + 1);
        for (int i = 1; i <= n; ++i)
            if (problem.demands[i] == 0) duals[i] = 0.0;
        bool any = false, exact = true;
        for (std::size_t k = 0; k < types.size(); ++k) {
            // Row 0 stands for no stock row. A scarce roll's charge arrives as a negative dual,
            // hence the sum below: pieces worth 1.0 and a dual of -0.4 leave 0.6, and the pattern
            // enters.
            const int row = stock_row(types, n, static_cast<int>(k));
            // A limited type with no rolls in stock could not use a new column, so it is not
            // priced.
            if (row && types[k].count == 0) continue;
            const pricing_result priced = price_roll(pricing, static_cast<int>(k), duals.data(), counts);
            if (failed(knapsack_failure(priced))) return knapsack_failure(priced);
            exact = exact && priced.exact;
            // A pattern pays where its pieces are worth more than its roll's stock row charges.
            if (priced.value + (row ? duals[row] : 0.0) <= noise_slack) continue;
            pattern p = pattern_of_counts(counts);
            p.roll_type = static_cast<int>(k);
            // A pattern already in the model cannot improve it. Skipping it leaves any unset, so
            // rounding in the duals cannot keep the loop going on the same column.
            if (p.pieces.empty() || std::find(columns.begin(), columns.end(), p) != columns.end()) continue;
            const outcome column = add_pattern_column(problem, free, lp, get_Ncolumns(lp) + 1, p);
            if (failed(column)) return column;
            columns.push_back(std::move(p));
            any = true;
            ++added;
        }
        if (!any) {
            // A knapsack out of its nodes proves nothing: no shortage is claimed on it.
            converged = exact;
            break;
        }
    }
    // Reached with an empty shortage and an empty covering: here an empty message means that none
    // was proven.
    if (!converged) return {};
    // The last pass added no column, so the solution read here still belongs to the model as it
    // stands.
    double* x = nullptr;
    if (!get_ptr_variables(lp, &x) || !x) return solver_fault("get_ptr_variables");
    std::string short_list;
    int short_types = 0;
    for (int i = 1; i <= n; ++i) {
        if (x[i - 1] <= whole_slack) continue;
        // What the relaxation leaves uncut may be part of a piece: the widths are what is short.
        short_list += (short_list.empty() ? "" : ", ") + width_text(problem.widths[i] - problem.kerf);
        ++short_types;
    }
    // covering stays empty beside a message; it is filled only when nothing is left uncut.
    if (!short_list.empty()) {
        shortage = "the stock cannot cover the demand: cut as well as its counts allow, even in the relaxation, "
                   "it leaves pieces of " + std::string(short_types == 1 ? "width " : "widths ") + short_list +
                   " uncut";
        return {};
    }
    for (std::size_t j = 0; j < columns.size(); ++j)
        if (x[n + j] > noise_slack) covering.push_back(columns[j]);
    return {};
}

lp_handle stock_master_model(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                             const pattern_set& start, int start_type, const std::vector<pattern>& covering,
                             pattern_set& set, outcome& refused) {
    std::vector<pattern> columns;
    std::vector<double> upper_bounds = start.upper_bounds;
    for (pattern p : start.patterns) {
        // The starting patterns are relabelled on a copy, so start keeps the roll type they came
        // with.
        p.roll_type = start_type;
        columns.push_back(std::move(p));
    }
    std::vector<pattern> extra;
    for (std::size_t k = 0; k < types.size(); ++k) {
        // The starting patterns already serve start_type, so its one-cut columns are left out.
        if (static_cast<int>(k) == start_type) continue;
        for (pattern& p : one_cut_columns(problem, types, static_cast<int>(k))) extra.push_back(std::move(p));
    }
    // Tested against both lists, and extra grows as it goes, so a pattern repeated within covering
    // is dropped too.
    for (const pattern& p : covering)
        if (std::find(columns.begin(), columns.end(), p) == columns.end() &&
            std::find(extra.begin(), extra.end(), p) == extra.end())
            extra.push_back(p);
    std::vector<double> labels;
    for (const roll_type& type : types) labels.push_back(roll_type_label(problem, type));
    // Must run before the lists are joined, as the numbering starts after the starting patterns:
    // with 5 of them the first extra is listed as 6.
    report_stock_columns(out, problem, extra, static_cast<int>(columns.size()) + 1, labels);
    // Bounds are computed for the added patterns alone; the starting ones keep those that came
    // with start. Both lists are then appended in the same order, so patterns and bounds stay
    // aligned.
    const pattern_set others = bounded(problem, extra);
    columns.insert(columns.end(), extra.begin(), extra.end());
    upper_bounds.insert(upper_bounds.end(), others.upper_bounds.begin(), others.upper_bounds.end());
    set = {columns, upper_bounds};
    return build_master_model(problem, set, types, &refused);
}
