// Delayed column generation, then the integer phase or the best-plan search.
#include "colgen/column_generation.h"

#include <cmath>
#include <vector>

#include "colgen/best_plan.h"
#include "colgen/pricing.h"
#include "colgen/report.h"

namespace {

// The pricing of one run: lp_solve's knapsack alone, or guided by the exact table, or (for the
// best-plan search, whose patterns need only be optimal) the table alone.
struct pricer {
    pricing_method method;
    bool table_only;
    guided_workspace guided;
    table_workspace table;

    pricing_result price(const problem_data& problem, const double* duals, std::vector<int>& counts) {
        if (method == pricing_method::plain) return price_pattern(problem, duals, counts);
        if (table_only) return price_pattern_table(problem, duals, counts, table);
        return price_pattern_fast(problem, duals, counts, guided);
    }
};

pricer make_pricer(const problem_data& problem, const colgen_options& options) {
    pricer p{options.pricing, options.best_plan, {}, {}};
    if (options.pricing == pricing_method::fast && !options.stop_after_one) {
        if (options.best_plan)
            p.table = make_table_workspace(problem);
        else
            p.guided = make_guided_workspace(problem);
    }
    return p;
}

// Lower bound on any plan: the material of all pieces, in rolls.
double material_bound(const problem_data& problem) {
    double material = 0;
    for (int i = 1; i <= problem.item_count; ++i) material += problem.widths[i] * problem.demands[i];
    return std::ceil(material / problem.roll_width - 1e-6);
}

colgen_result solve_failed(int status, const char* phase) {
    colgen_result failed;
    failed.status = status;
    failed.phase = phase;
    return failed;
}

// A call lp_solve refused: short of memory, in practice.
colgen_result solver_fault(const char* call) {
    colgen_result failed;
    failed.fault = std::string("lp_solve's ") + call + " failed";
    return failed;
}

double value_of(const std::vector<int>& counts, const std::vector<double>& duals) {
    double value = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) value += counts[i] * duals[i + 1];
    return value;
}

bool past(const colgen_options& options) {
    return options.has_deadline && std::chrono::steady_clock::now() >= options.deadline;
}

// The pricing loop: solve the master, price, add the pattern, until pricing ends one way or another.
// Sets the plan's relaxation, pricing value, passes, patterns and how pricing ended.
colgen_result generate_columns(std::FILE* out, const problem_data& problem, lprec* lp,
                               const colgen_options& options, plan& result) {
    pricer pricing = make_pricer(problem, options);
    std::vector<int> counts(problem.item_count, 0);
    std::vector<double> duals;
    for (;;) {
        // lp_solve's simplex can cycle on the degenerate masters of some instances: a best-plan run
        // bounds each solve by a count of iterations, which (unlike a clock) gives the same run on
        // any machine.
        const long long budget = 50LL * (get_Nrows(lp) + get_Ncolumns(lp)) + 10000;
        const int status = options.best_plan ? solve_within(lp, budget, 0) : solve(lp);
        if (!solve_succeeded(status)) {
            // The search needs only the patterns found so far; the relaxation stays unproven.
            if (options.best_plan && result.passes > 0) {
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
        double* lp_duals = nullptr;
        if (!get_ptr_dual_solution(lp, &lp_duals) || !lp_duals) return solver_fault("get_ptr_dual_solution");
        // A row without demand is satisfied whatever the plan, so a dual of 0 for it is as optimal as
        // lp_solve's; a positive one would price the same pattern of that type alone for ever.
        duals.assign(lp_duals, lp_duals + problem.item_count + 1);
        for (int i = 1; i <= problem.item_count; ++i)
            if (problem.demands[i] == 0) duals[i] = 0.0;

        const pricing_result priced = pricing.price(problem, duals.data(), counts);
        report_knapsack_time(out, priced.seconds);
        if (!solve_succeeded(priced.status)) return solve_failed(priced.status, "pricing knapsack");
        const double z = result.relaxation, v = priced.value;
        result.pricing_value = v;
        if (v < 1.000001) {
            result.ended = pricing_end::converged;
            return {};
        }
        // A pattern within the solver's tolerance of the roll but wider than it is cut down to fit.
        // v still bounds every pattern's value; what the cut-down one is worth says nothing of the
        // others, so where it is not worth adding, the relaxation stays unproven.
        if (fit_counts_to_roll(problem, duals.data(), counts) && value_of(counts, duals) < 1.000001) {
            result.ended = pricing_end::inexact;
            return {};
        }
        // No plan needs fewer rolls than z / v (the pricing optimum bounds every reduced cost). Once
        // that rounds up to what z does, the bound is proven and further patterns, which mostly crawl
        // along a flat relaxation, cannot change it: a best-plan run stops there.
        if (options.best_plan && std::ceil(z / v - 1e-6) >= std::ceil(z - 1e-6)) {
            result.ended = pricing_end::bound_proven;
            return {};
        }
        pattern p = pattern_of_counts(counts);
        const int column = static_cast<int>(result.patterns.size()) + 1;
        report_priced_pattern(out, problem, column, p, status_length);
        if (!add_pattern_column(problem, lp, column, p)) return solver_fault("add_columnex");
        result.patterns.push_back(std::move(p));
        ++result.passes;
        // Past the limit the relaxation is unproven: the plan is still made whole, but neither the
        // relaxed value nor the verdict may claim optimality.
        if (result.passes >= options.column_limit) {
            result.ended = pricing_end::column_limit;
            return {};
        }
        if (options.best_plan && past(options)) {
            result.ended = pricing_end::deadline;
            return {};
        }
    }
}

// The plain integer phase: every pattern integer, lp_solve's branch and bound to its own end (or to
// the early-stop value a "/1" run keeps), its report in line with ours.
colgen_result integer_phase(std::FILE* out, lprec* lp, plan& result) {
    report_integer_start(out);
    const int ncol = get_Ncolumns(lp);
    for (int j = 1; j <= ncol; ++j)
        if (!set_int(lp, j, TRUE)) return solver_fault("set_int");
    set_verbose(lp, 4);
    std::fflush(out);
    const int status = solve(lp);
    if (!solve_succeeded(status)) return solve_failed(status, "integer");
    report_integer_time(out, time_elapsed(lp));
    double* x = nullptr;
    if (!get_ptr_variables(lp, &x) || !x) return solver_fault("get_ptr_variables");
    result.rolls.assign(x, x + ncol);
    result.total_rolls = get_objective(lp);
    return {};
}

}  // namespace

colgen_result column_generation(std::FILE* out, const problem_data& problem, lprec* lp,
                                const colgen_options& options, plan& result) {
    result = plan{};
    if (!master_patterns(problem, lp, result.patterns)) return solver_fault("get_column");
    // Without the early stop the integer phase runs to lp_solve's own end; with "/1" the value a
    // builder set (the random fill's roll count) stays in force.
    if (!options.stop_after_one) set_break_at_value(lp, get_infinite(lp));
    route_solver_report(lp, out);

    const colgen_result failure = generate_columns(out, problem, lp, options, result);
    if (failure.phase) return failure;
    report_relaxation(out, result, options.stop_after_one);
    result.bound = std::ceil(result.relaxation - 1e-6);

    if (!options.best_plan) {
        const colgen_result integer = integer_phase(out, lp, result);
        if (integer.phase) return integer;
    } else {
        best_plan_settings settings;
        settings.price = !options.stop_after_one;
        // Only a proven relaxation bounds the plan; otherwise the material does.
        settings.bound = relaxation_proven(result) ? result.bound : material_bound(problem);
        settings.has_deadline = options.has_deadline;
        settings.deadline = options.deadline;
        bounded_workspace workspace;
        if (settings.price && options.pricing == pricing_method::fast) workspace = make_bounded_workspace(problem);
        search_best_plan(out, problem, lp, workspace, settings, result);
        report_integer_time(out, time_elapsed(lp));
    }
    // lp_solve's tolerances are absolute: on instances at the edge of what it resolves its integer
    // answer can cut less than the demand. Such a plan is an error, never a result.
    colgen_result checked;
    checked.fault = plan_fault(problem, result);
    if (!checked.fault.empty()) return checked;
    report_plan(out, result, options.stop_after_one);
    return {};
}
