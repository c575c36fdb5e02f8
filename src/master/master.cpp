// Master model layout, pattern listing and the one-cut starting model.
#include "master/master.h"

#include <cmath>
#include <cstdio>

double pattern_upper_bound(const problem_data& problem, const std::vector<double>& column) {
    double ub = 0.0;
    for (int i = 1; i <= problem.item_count; ++i) {
        if (column[i] > 1e-6) {
            // Already whole, so truncating it to an integer would change nothing; kept as a real so
            // that no quotient, however large, can overflow an integer type.
            double t = std::ceil(problem.demands[i] / column[i]);
            if (t > ub) ub = t;
        }
    }
    return ub;
}

lp_handle build_master_model(const problem_data& problem, const pattern_set& patterns) {
    const int n = problem.item_count;
    lp_handle lp(make_lp(n, 0));
    set_verbose(lp.get(), 0);
    char name[32];
    for (std::size_t j = 0; j < patterns.columns.size(); ++j) {
        const int col = static_cast<int>(j) + 1;
        add_column(lp.get(), const_cast<double*>(patterns.columns[j].data()));
        std::snprintf(name, sizeof name, "pat_%d", col);
        set_col_name(lp.get(), col, name);
        if (patterns.upper_bounds[j] >= 0.0) set_upbo(lp.get(), col, patterns.upper_bounds[j]);
    }
    for (int i = 1; i <= n; ++i) {
        set_constr_type(lp.get(), i, GE);
        set_rh(lp.get(), i, problem.demands[i]);
    }
    return lp;
}

void add_pattern_column(const problem_data& problem, lprec* lp, int column, const std::vector<int>& counts) {
    const int n = problem.item_count;
    std::vector<double> values(n + 1);
    std::vector<int> rows(n + 1);
    values[0] = 1.0;
    rows[0] = 0;
    std::vector<double> dense(n + 1, 0.0);
    int m = 1;
    for (int i = 1; i <= n; ++i) {
        dense[i] = counts[i - 1];
        if (counts[i - 1] > 1e-6) {
            rows[m] = i;
            values[m] = counts[i - 1];
            ++m;
        }
    }
    const double ub = pattern_upper_bound(problem, dense);
    add_columnex(lp, m, values.data(), rows.data());
    char name[32];
    std::snprintf(name, sizeof name, "pat_%d", column);
    set_col_name(lp, column, name);
    set_upbo(lp, column, ub);
}

namespace {

struct solve_budget {
    long long iterations;
    long long nodes;
};

int over_budget(lprec* lp, void* handle) {
    const solve_budget& budget = *static_cast<solve_budget*>(handle);
    return (budget.iterations > 0 && get_total_iter(lp) >= budget.iterations) ||
                   (budget.nodes > 0 && get_total_nodes(lp) >= budget.nodes)
               ? TRUE
               : FALSE;
}

}  // namespace

int solve_within(lprec* lp, long long iterations, long long nodes) {
    solve_budget budget{iterations, nodes};
    put_abortfunc(lp, over_budget, &budget);
    const int status = solve(lp);
    put_abortfunc(lp, nullptr, nullptr);
    return status;
}

bool solve_succeeded(int status) { return status == OPTIMAL || status == SUBOPTIMAL; }

void print_patterns(std::FILE* out, const problem_data& problem, lprec* lp) {
    const int m = get_Ncolumns(lp);
    std::vector<double> column(get_Nrows(lp) + 1);
    for (int j = 1; j <= m; ++j) {
        get_column(lp, j, column.data());
        std::fprintf(out, "pat_%d:", j);
        for (int i = 1; i <= problem.item_count; ++i)
            if (column[i] > 1e-6) std::fprintf(out, " %g:%.0f", problem.widths[i] - problem.kerf, column[i]);
        std::fprintf(out, "\n");
    }
}

pattern_set one_cut_patterns(const problem_data& problem) {
    const int n = problem.item_count;
    pattern_set patterns;
    for (int j = 1; j <= n; ++j) {
        std::vector<double> column(n + 1, 0.0);
        column[0] = 1.0;
        column[j] = std::floor(problem.roll_width / problem.widths[j]);
        patterns.upper_bounds.push_back(pattern_upper_bound(problem, column));
        patterns.columns.push_back(std::move(column));
    }
    return patterns;
}

lp_handle list_starting_model(std::FILE* out, const problem_data& problem, const pattern_set& patterns) {
    lp_handle lp = build_master_model(problem, patterns);
    print_patterns(out, problem, lp.get());
    std::fprintf(out, "\n");
    return lp;
}

lp_handle one_cut_model(std::FILE* out, const problem_data& problem) {
    std::fprintf(out, "1 cut starting model\n");
    return list_starting_model(out, problem, one_cut_patterns(problem));
}
