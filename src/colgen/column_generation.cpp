// Delayed column generation, the integer phase and the final report.
#include "colgen/column_generation.h"

#include <cmath>
#include <vector>

#include "colgen/pricing.h"

namespace {

bool solved(int status) { return status == OPTIMAL || status == SUBOPTIMAL; }

// Prints the priced pattern after a carriage return, padded with spaces to the status line's length
// (status_length includes its line end) so that the pattern overwrites it on a terminal.
void print_priced_pattern(std::FILE* out, const problem_data& problem, int column,
                          const std::vector<int>& counts, int status_length) {
    int s = status_length;
    std::fputs("\r", out);
    s -= std::fprintf(out, "pat_%d:", column);
    for (int i = 1; i <= problem.item_count; ++i)
        if (counts[i - 1] != 0) s -= std::fprintf(out, " %g:%d", problem.widths[i] - problem.kerf, counts[i - 1]);
    if (s < 0) s = 0;
    std::fprintf(out, "%*.*s\n", s, s, "");
}

void add_priced_column(const problem_data& problem, lprec* lp, int column, const std::vector<int>& counts) {
    const int n = problem.item_count;
    std::vector<double> values(n + 1);
    std::vector<int> rows(n + 1);
    values[0] = 1.0;
    rows[0] = 0;
    int m = 1;
    double ub = 0.0;
    for (int i = 1; i <= n; ++i) {
        if (counts[i - 1] > 1e-6) {
            rows[m] = i;
            values[m] = counts[i - 1];
            ++m;
            double t = std::ceil(problem.demands[i] / static_cast<double>(counts[i - 1]));
            if (t > ub) ub = t;
        }
    }
    add_columnex(lp, m, values.data(), rows.data());
    char name[32];
    std::snprintf(name, sizeof name, "pat_%d", column);
    set_col_name(lp, column, name);
    set_upbo(lp, column, ub);
}

void print_report(std::FILE* out, lprec* lp, int ncol, int passes, double bound, bool stop_after_one,
                  bool proven_relaxation) {
    const double z = get_objective(lp);
    double* x = nullptr;
    get_ptr_variables(lp, &x);
    int used = 0;
    for (int j = 1; j <= ncol; ++j)
        if (x[j - 1] != 0) ++used;
    std::fprintf(out, "%ssolution: %g rolls, %d patterns, %d used, %d passes\n", stop_after_one ? "" : "optimal ",
                 z, ncol, used, passes);
    if (z - bound > 1e-6 || stop_after_one || !proven_relaxation)
        std::fprintf(out, "This may not be the most optimal solution\n");
    else
        std::fprintf(out, "This should be the most optimal solution\n");
    std::fprintf(out, "Rolls per used pattern:\n");
    for (int j = 1; j <= ncol; ++j)
        if (x[j - 1] != 0) std::fprintf(out, "pat_%d: %g\n", j, x[j - 1]);
    std::fprintf(out, "\n");
}

}  // namespace

const char* solve_status_name(int status) {
    switch (status) {
        case UNKNOWNERROR: return "UNKNOWNERROR";
        case DATAIGNORED: return "DATAIGNORED";
        case NOBFP: return "NOBFP";
        case NOMEMORY: return "NOMEMORY";
        case NOTRUN: return "NOTRUN";
        case OPTIMAL: return "OPTIMAL";
        case SUBOPTIMAL: return "SUBOPTIMAL";
        case INFEASIBLE: return "INFEASIBLE";
        case UNBOUNDED: return "UNBOUNDED";
        case DEGENERATE: return "DEGENERATE";
        case NUMFAILURE: return "NUMFAILURE";
        case USERABORT: return "USERABORT";
        case TIMEOUT: return "TIMEOUT";
        case PRESOLVED: return "PRESOLVED";
        case ACCURACYERROR: return "ACCURACYERROR";
        default: return "unknown status";
    }
}

colgen_result column_generation(std::FILE* out, const problem_data& problem, lprec* lp,
                                const colgen_options& options) {
    const int n = problem.item_count;
    colgen_result result;
    // Without the early stop the integer phase runs to lp_solve's own end; with "/1" the value a
    // builder set (the random fill's roll count) stays in force.
    if (!options.stop_after_one) set_break_at_value(lp, get_infinite(lp));

    int ncol = get_Ncolumns(lp);
    int passes = 0;
    double z = 0.0;
    double v = 0.0;
    const char* prefix = "";
    bool proven_relaxation = false;
    std::vector<int> counts(n, 0);
    pricing_workspace workspace;
    if (options.pricing == pricing_method::fast && !options.stop_after_one)
        workspace = make_pricing_workspace(problem);

    for (;;) {
        int status = solve(lp);
        if (!solved(status)) return {status, "master LP"};
        z = get_objective(lp);
        const int status_length =
            std::fprintf(out, "suboptimal solution: %g, time: %.0f\n", z, time_elapsed(lp));
        double* duals = nullptr;
        get_ptr_dual_solution(lp, &duals);

        if (options.stop_after_one) {
            prefix = "";
            break;
        }
        const pricing_result priced = options.pricing == pricing_method::fast
                                          ? price_pattern_fast(out, problem, duals, counts, workspace)
                                          : price_pattern(out, problem, duals, counts);
        if (!solved(priced.status)) return {priced.status, "pricing knapsack"};
        v = priced.value;
        if (v < 1.000001) {
            prefix = "optimal ";
            proven_relaxation = true;
            break;
        }
        ++ncol;
        print_priced_pattern(out, problem, ncol, counts, status_length);
        add_priced_column(problem, lp, ncol, counts);
        ++passes;
        // Past the limit the relaxation is unproven: the plan is still made whole, but neither the
        // relaxed value nor the verdict may claim optimality.
        if (passes >= options.column_limit) {
            prefix = "";
            break;
        }
    }

    std::fprintf(out, "\n%srelaxed solution = %g.", prefix, z);
    if (!options.stop_after_one) std::fprintf(out, " marginal cost = %g", v - 1);
    const double bound = std::ceil(z - 1e-6);
    std::fprintf(out, "\nSolving for integer...\n");
    for (int j = 1; j <= ncol; ++j) set_int(lp, j, TRUE);
    set_verbose(lp, 4);
    std::fflush(out);
    int status = solve(lp);
    if (!solved(status)) return {status, "integer"};
    std::fprintf(out, "time: %.f\n", time_elapsed(lp));

    print_report(out, lp, ncol, passes, bound, options.stop_after_one, proven_relaxation || options.stop_after_one);
    return result;
}
