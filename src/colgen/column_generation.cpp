// Delayed column generation, the integer phase and the final report.
#include "colgen/column_generation.h"

#include <cmath>
#include <vector>

#include "colgen/best_plan.h"
#include "colgen/pricing.h"
#include "master/master.h"

namespace {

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

// Lower bound on any plan: the material of all pieces, in rolls.
double material_bound(const problem_data& problem) {
    double material = 0;
    for (int i = 1; i <= problem.item_count; ++i) material += problem.widths[i] * problem.demands[i];
    return std::ceil(material / problem.roll_width - 1e-6);
}

void print_report(std::FILE* out, double z, const double* x, int ncol, int passes, double bound, bool stop_after_one,
                  bool proven_relaxation) {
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
        workspace = make_pricing_workspace(problem, options.best_plan);

    for (;;) {
        // lp_solve's simplex can cycle on the degenerate masters of some instances: a best-plan run
        // bounds each solve by a count of iterations, which (unlike a clock) gives the same run on
        // any machine.
        const long long budget = 50LL * (get_Nrows(lp) + get_Ncolumns(lp)) + 10000;
        int status = options.best_plan ? solve_within(lp, budget, 0) : solve(lp);
        if (!solve_succeeded(status)) {
            // The search needs only the patterns found so far; the relaxation stays unproven.
            if (options.best_plan && passes > 0) {
                prefix = "";
                break;
            }
            return {status, "master LP"};
        }
        z = get_objective(lp);
        const int status_length =
            std::fprintf(out, "suboptimal solution: %g, time: %.0f\n", z, time_elapsed(lp));
        double* duals = nullptr;
        get_ptr_dual_solution(lp, &duals);

        if (options.stop_after_one) {
            prefix = "";
            break;
        }
        // A best-plan run needs optimal patterns only, not lp_solve's choice among equal ones.
        const pricing_result priced =
            options.pricing == pricing_method::plain ? price_pattern(out, problem, duals, counts)
            : options.best_plan                       ? price_pattern_table(out, problem, duals, counts, workspace)
                                                      : price_pattern_fast(out, problem, duals, counts, workspace);
        if (!solve_succeeded(priced.status)) return {priced.status, "pricing knapsack"};
        v = priced.value;
        if (v < 1.000001) {
            prefix = "optimal ";
            proven_relaxation = true;
            break;
        }
        // No plan needs fewer rolls than z / v (the pricing optimum bounds every reduced cost). Once
        // that rounds up to what z does, the bound is proven and further patterns, which mostly crawl
        // along a flat relaxation, cannot change it: a best-plan run stops there.
        if (options.best_plan && std::ceil(z / v - 1e-6) >= std::ceil(z - 1e-6)) {
            prefix = "";
            proven_relaxation = true;
            break;
        }
        ++ncol;
        print_priced_pattern(out, problem, ncol, counts, status_length);
        add_pattern_column(problem, lp, ncol, counts);
        ++passes;
        // Past the limit the relaxation is unproven: the plan is still made whole, but neither the
        // relaxed value nor the verdict may claim optimality. A best-plan run's deadline ends it so too.
        if (passes >= options.column_limit ||
            (options.best_plan && options.has_deadline && std::chrono::steady_clock::now() >= options.deadline)) {
            prefix = "";
            break;
        }
    }

    std::fprintf(out, "\n%srelaxed solution = %g.", prefix, z);
    if (!options.stop_after_one) std::fprintf(out, " marginal cost = %g", v - 1);
    const double bound = std::ceil(z - 1e-6);
    if (options.best_plan) {
        std::fprintf(out, "\n");
        best_plan_settings settings;
        settings.price = !options.stop_after_one;
        // Only a converged relaxation bounds the plan; otherwise the material does.
        settings.bound = proven_relaxation ? bound : material_bound(problem);
        settings.has_deadline = options.has_deadline;
        settings.deadline = options.deadline;
        if (settings.price && !workspace.usable && options.pricing == pricing_method::fast)
            workspace = make_pricing_workspace(problem, true);
        // Every solve of the search is bounded and a failed one only ends a dive early, so the
        // search always ends with a plan.
        const best_plan plan = search_best_plan(out, problem, lp, ncol, workspace, settings);
        std::fprintf(out, "time: %.f\n", time_elapsed(lp));
        print_report(out, plan.total, plan.rolls.data(), ncol, passes, bound, options.stop_after_one,
                     proven_relaxation);
        return result;
    }

    std::fprintf(out, "\nSolving for integer...\n");
    for (int j = 1; j <= ncol; ++j) set_int(lp, j, TRUE);
    set_verbose(lp, 4);
    std::fflush(out);
    int status = solve(lp);
    if (!solve_succeeded(status)) return {status, "integer"};
    std::fprintf(out, "time: %.f\n", time_elapsed(lp));

    double* x = nullptr;
    get_ptr_variables(lp, &x);
    print_report(out, get_objective(lp), x, ncol, passes, bound, options.stop_after_one, proven_relaxation);
    return result;
}
