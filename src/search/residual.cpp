// The residual problems of the best-plan search.
#include "search/residual.h"

#include <algorithm>
#include <cmath>

#include "report/report.h"
#include "master/solver.h"

namespace {

// A column fits the residual problem when it cuts no more pieces of any type than are still needed,
// so that no fixed roll cuts waste.
bool fits_residual(const search_state& s, int j) {
    for (const piece_count& c : s.patterns[j].pieces)
        if (c.count > s.residual[c.type]) return false;
    return true;
}

// Notes the call lp_solve refused; the status of a model it has no memory for.
int refuse(search_state& s, const char* call) {
    s.refused = solver_fault(call);
    return NOMEMORY;
}

bool add_model_column(lprec* model, const pattern& p) {
    std::vector<double> values{1.0};
    std::vector<int> rows{0};
    for (const piece_count& c : p.pieces) {
        values.push_back(c.count);
        rows.push_back(c.type);
    }
    return add_columnex(model, static_cast<int>(values.size()), values.data(), rows.data());
}

int column_count(const search_state& s) { return static_cast<int>(s.patterns.size()); }

// Patterns one residual solve may price: enough for a residual of a few types to converge, few
// enough that hundreds of types do not re-run the whole column generation in every dive step.
int residual_column_limit(const search_state& s) { return 20 + s.problem.item_count / 10; }

}  // namespace

bool dive_work_spent(const search_state& s, const best_plan_settings& settings) {
    return s.work >= settings.dive_work;
}

bool add_search_column(search_state& s, pattern p) {
    const int column = column_count(s) + 1;
    s.refused = add_pattern_column(s.problem, s.master, column, p);
    if (failed(s.refused)) return false;
    report_search_pattern(s.out, s.problem, column, p);
    s.patterns.push_back(std::move(p));
    s.fixed.push_back(0);
    return true;
}

void update_residual(search_state& s) {
    const int n = s.problem.item_count;
    for (int i = 1; i <= n; ++i) s.residual[i] = s.problem.demands[i];
    for (std::size_t j = 0; j < s.patterns.size(); ++j) {
        if (s.fixed[j] == 0) continue;
        for (const piece_count& c : s.patterns[j].pieces) s.residual[c.type] -= s.fixed[j] * c.count;
    }
    for (int i = 1; i <= n; ++i) s.residual[i] = std::max(0LL, s.residual[i]);
}

// A fresh model each time: bounding the master's other columns to zero instead leaves lp_solve's
// dual simplex cycling on some instances.
int solve_residual(search_state& s, const best_plan_settings& settings, bounded_workspace& workspace,
                   const std::vector<int>& excluded, std::vector<double>& x, double& value) {
    const int n = s.problem.item_count;
    std::vector<int> columns;  // master column index (0-based) of each residual column
    // Every open type needs a fitting column that is not excluded, else the residual model is
    // infeasible. The single-type column that gives it one is added unless it is itself excluded:
    // added again under a new number it would undo the exclusion, and the dive would exclude and
    // add it again at every undone step.
    auto is_excluded = [&](int j) { return std::find(excluded.begin(), excluded.end(), j) != excluded.end(); };
    std::vector<bool> held(n + 1, false);
    for (int j = 0; j < column_count(s); ++j) {
        if (!fits_residual(s, j) || is_excluded(j)) continue;
        for (const piece_count& c : s.patterns[j].pieces) held[c.type] = true;
    }
    for (int i = 1; i <= n; ++i) {
        if (s.residual[i] <= 0 || held[i]) continue;
        const int count = static_cast<int>(
            std::min<double>(s.residual[i], std::floor(s.problem.roll_width / s.problem.widths[i])));
        const pattern single{{{i, count}}, 0};
        if (std::any_of(excluded.begin(), excluded.end(), [&](int j) { return s.patterns[j] == single; }))
            return INFEASIBLE;
        if (!add_search_column(s, single)) return NOMEMORY;
    }

    lp_handle model(make_lp(n, 0));
    if (!model) return refuse(s, "make_lp");
    set_verbose(model.get(), 0);
    set_simplextype(model.get(), SIMPLEX_PRIMAL_PRIMAL);
    for (int i = 1; i <= n; ++i) {
        if (!set_constr_type(model.get(), i, GE)) return refuse(s, "set_constr_type");
        if (!set_rh(model.get(), i, static_cast<double>(s.residual[i]))) return refuse(s, "set_rh");
    }
    for (int j = 0; j < column_count(s); ++j) {
        if (!fits_residual(s, j) || is_excluded(j)) continue;
        if (!add_model_column(model.get(), s.patterns[j])) return refuse(s, "add_columnex");
        columns.push_back(j);
    }
    std::vector<int> counts;
    int priced_here = 0;
    for (;;) {
        const long long size = n + get_Ncolumns(model.get());
        solve_stop stop = solve_stop::none;
        const int status = solve_limited(model.get(), {50LL * size + 10000, 0, 0, settings.deadline}, stop);
        s.work += static_cast<long long>(get_total_iter(model.get())) * size;
        // A relaxation the deadline cut short has no solution to round, whatever lp_solve returned.
        if (stop == solve_stop::deadline) return USERABORT;
        if (!solve_succeeded(status)) return status;
        bool priced_one = false;
        if (settings.price && s.pricing && !past_deadline(settings.deadline) && !dive_work_spent(s, settings)) {
            double* duals = nullptr;
            if (!get_ptr_dual_solution(model.get(), &duals) || !duals) return refuse(s, "get_ptr_dual_solution");
            pricing_result priced =
                price_bounded_pattern(s.problem, duals, s.residual, counts, workspace, settings.deadline);
            if (!solve_succeeded(priced.status)) return priced.status;
            if (!priced.exact) s.pricing = false;
            // Cut down to the roll where the solver's tolerance let the pattern exceed it; here the
            // relaxation only guides, so what the cut-down pattern is worth decides alone.
            if (fit_counts_to_roll(s.problem, duals, counts)) {
                priced.value = 0;
                for (int i = 1; i <= n; ++i) priced.value += duals[i] * counts[i - 1];
            }
            // An excluded pattern priced again ends the pricing: the relaxation is only a guide here.
            const pattern priced_pattern = pattern_of_counts(counts);
            bool known_excluded = false;
            for (int j : excluded) known_excluded = known_excluded || s.patterns[j] == priced_pattern;
            // As in the master: once z / v rounds up to what z does, the residual's rounded bound is
            // proven and further patterns only crawl along it. And a count bounds the patterns one
            // residual solve may price, so that a dive's cost does not grow with the tail.
            const double z = get_objective(model.get());
            const bool proven = std::ceil(z / priced.value - 1e-6) >= std::ceil(z - 1e-6);
            if (priced.value >= 1.000001 && !known_excluded && !proven && priced_here < residual_column_limit(s)) {
                ++priced_here;
                if (!add_search_column(s, priced_pattern)) return NOMEMORY;
                if (!add_model_column(model.get(), priced_pattern)) return refuse(s, "add_columnex");
                columns.push_back(column_count(s) - 1);
                priced_one = true;
            }
        }
        if (priced_one) continue;
        double* values = nullptr;
        if (!get_ptr_variables(model.get(), &values) || !values) return refuse(s, "get_ptr_variables");
        value = get_objective(model.get());
        x.assign(column_count(s), 0.0);
        for (std::size_t c = 0; c < columns.size(); ++c) x[columns[c]] = values[c];
        return status;
    }
}
