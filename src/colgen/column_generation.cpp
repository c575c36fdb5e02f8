// Delayed column generation, then the integer phase or the best-plan search.
#include "colgen/column_generation.h"

#include <cmath>
#include <vector>

#include "colgen/best_plan.h"
#include "colgen/pricing.h"
#include "colgen/report.h"
#include "master/master_solve.h"

namespace {

// The pricing of one run: lp_solve's knapsack alone, or guided by the exact table, or (for the
// best-plan search, whose patterns need only be optimal) the table alone.
struct pricer {
    pricing_method method;
    bool table_only;
    long long knapsack_nodes;
    guided_workspace guided;
    table_workspace table;

    pricing_result price(const problem_data& problem, const double* duals, std::vector<int>& counts) {
        if (method == pricing_method::plain || (table_only && !table.scaled.usable))
            return price_pattern(problem, duals, counts, knapsack_nodes);
        if (table_only) return price_pattern_table(problem, duals, counts, table);
        return price_pattern_fast(problem, duals, counts, guided, knapsack_nodes);
    }
};

pricer make_pricer(const problem_data& problem, const colgen_options& options) {
    pricer p{options.pricing, options.best_plan, options.knapsack_nodes, {}, {}};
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

double value_of(const std::vector<int>& counts, const std::vector<double>& duals) {
    double value = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) value += counts[i] * duals[i + 1];
    return value;
}

bool past(const colgen_options& options) {
    return options.has_deadline && std::chrono::steady_clock::now() >= options.deadline;
}

// The model the run works on: the caller's, until a stalled master solve has it built anew.
struct master_model {
    lprec* lp;
    lp_handle rebuilt;
    std::vector<double> upper_bounds;  // of every column, as the model was given them; below 0: none
    double break_at;                   // the integer phase's early stop, as the run set it

    pattern_set columns(const plan& result) const { return {result.patterns, upper_bounds}; }
    void adopt(lp_handle fresh, std::FILE* out) {
        rebuilt = std::move(fresh);
        lp = rebuilt.get();
        set_break_at_value(lp, break_at);
        route_solver_report(lp, out);
    }
};

// Solves the master of a pass. A best-plan run, whose search needs only the patterns found so far,
// just bounds the solve; the plain run recovers a solve that stalls, and where that fails too, goes
// on to the integer phase over a model built anew. Sets stalled when pricing must end there.
int solve_pass_master(std::FILE* out, const problem_data& problem, master_model& model,
                      const colgen_options& options, plan& result, bool& stalled) {
    stalled = false;
    lprec* lp = model.lp;
    if (options.best_plan) {
        const int status = solve_within(lp, 50LL * (get_Nrows(lp) + get_Ncolumns(lp)) + 10000, 0);
        stalled = !solve_succeeded(status) && result.passes > 0;
        return status;
    }
    const long long budget =
        master_iteration_budget(lp, options.master_iterations_per_size, options.master_iterations_base);
    const long long recovery_budget =
        master_iteration_budget(lp, options.recovery_iterations_per_size, options.recovery_iterations_base);
    master_solve solved = solve_master(problem, lp, model.columns(result), budget, recovery_budget);
    if (solved.rebuilt) model.adopt(std::move(solved.rebuilt), out);
    result.stalled_solves += solved.stalled ? 1 : 0;
    result.recovered_solves += solved.recovered ? 1 : 0;
    if (!solved.stalled || solved.recovered) return solved.status;
    if (solved.status == NOMEMORY || result.passes == 0) return solved.status;
    // The last try may have stopped the fresh model anywhere: the integer phase gets another one.
    lp_handle fresh = build_master_model(problem, model.columns(result));
    if (!fresh) return NOMEMORY;
    model.adopt(std::move(fresh), out);
    stalled = true;
    return solved.status;
}

// The pricing loop: solve the master, price, add the pattern, until pricing ends one way or another.
// Sets the plan's relaxation, pricing value, passes, patterns and how pricing ended.
colgen_result generate_columns(std::FILE* out, const problem_data& problem, master_model& model,
                               const colgen_options& options, plan& result) {
    pricer pricing = make_pricer(problem, options);
    std::vector<int> counts(problem.item_count, 0);
    std::vector<double> duals;
    for (;;) {
        // lp_solve's simplex can cycle on the degenerate masters of some instances, so every solve
        // is bounded by a count of iterations, which (unlike a clock) gives the same run on any
        // machine.
        bool stalled = false;
        const int status = solve_pass_master(out, problem, model, options, result, stalled);
        if (stalled) {
            result.ended = pricing_end::solve_limit;
            return {};
        }
        if (!solve_succeeded(status)) return solve_failed(status, "master LP");
        lprec* lp = model.lp;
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
        // A knapsack search cut short by its budget bounds nothing: its pattern is added where it is
        // worth it, but pricing cannot end proven on it.
        if (!priced.exact && v < 1.000001) {
            result.ended = pricing_end::inexact;
            return {};
        }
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
        if (options.best_plan && priced.exact && std::ceil(z / v - 1e-6) >= std::ceil(z - 1e-6)) {
            result.ended = pricing_end::bound_proven;
            return {};
        }
        pattern p = pattern_of_counts(counts);
        const int column = static_cast<int>(result.patterns.size()) + 1;
        report_priced_pattern(out, problem, column, p, status_length);
        if (!add_pattern_column(problem, lp, column, p)) return solver_fault("add_columnex");
        model.upper_bounds.push_back(get_upbo(lp, column));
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

// The best-plan search over the patterns found, within its own bounds: from the proven relaxation's
// bound, or else the material's.
void search_over_patterns(std::FILE* out, const problem_data& problem, lprec* lp, const colgen_options& options,
                          bool branch_and_bound, plan& result) {
    best_plan_settings settings;
    settings.branch_and_bound = branch_and_bound;
    settings.announce = branch_and_bound;  // else "Solving for integer..." has been printed
    settings.price = !options.stop_after_one;
    settings.bound = relaxation_proven(result) ? result.bound : material_bound(problem);
    settings.has_deadline = options.has_deadline;
    settings.deadline = options.deadline;
    bounded_workspace workspace;
    if (settings.price && options.pricing == pricing_method::fast) workspace = make_bounded_workspace(problem);
    search_best_plan(out, problem, lp, workspace, settings, result);
}

// The plain integer phase: every pattern integer, lp_solve's branch and bound to its own end (or to
// the early-stop value a "/1" run keeps) within a budget of nodes and iterations, its report in line
// with ours. Cut short, its best plan is the answer; without one, the best-plan search's, on a model
// built anew.
colgen_result integer_phase(std::FILE* out, const problem_data& problem, master_model& model,
                            const colgen_options& options, plan& result) {
    lprec* lp = model.lp;
    report_integer_start(out);
    const int ncol = get_Ncolumns(lp);
    for (int j = 1; j <= ncol; ++j)
        if (!set_int(lp, j, TRUE)) return solver_fault("set_int");
    set_verbose(lp, 4);
    std::fflush(out);
    const long long iterations =
        options.integer_iterations_per_size * (get_Nrows(lp) + ncol) + options.integer_iterations_base;
    bool cut_short = false;
    const int status = solve_within(lp, iterations, options.integer_nodes, cut_short);
    if (!solve_succeeded(status) && !cut_short) return solve_failed(status, "integer");
    if (!solve_succeeded(status)) {
        const double seconds = time_elapsed(lp);
        lp_handle fresh = build_master_model(problem, model.columns(result));
        if (!fresh) return solver_fault("make_lp");
        model.adopt(std::move(fresh), out);
        // Its dives only: its branch and bound would be the one that was just cut short.
        search_over_patterns(out, problem, model.lp, options, false, result);
        report_integer_time(out, seconds);
        result.search_complete = false;
        return {};
    }
    report_integer_time(out, time_elapsed(lp));
    double* x = nullptr;
    if (!get_ptr_variables(lp, &x) || !x) return solver_fault("get_ptr_variables");
    result.rolls.assign(x, x + ncol);
    result.total_rolls = get_objective(lp);
    result.search_complete = !cut_short;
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
    master_model model{lp, nullptr, {}, get_break_at_value(lp)};
    for (int j = 1; j <= get_Ncolumns(lp); ++j) {
        const double bound = get_upbo(lp, j);
        model.upper_bounds.push_back(bound >= get_infinite(lp) ? -1.0 : bound);
    }

    const colgen_result failure = generate_columns(out, problem, model, options, result);
    if (failure.phase) return failure;
    report_relaxation(out, result, options.stop_after_one);
    result.bound = std::ceil(result.relaxation - 1e-6);

    if (!options.best_plan) {
        const colgen_result integer = integer_phase(out, problem, model, options, result);
        if (integer.phase) return integer;
    } else {
        search_over_patterns(out, problem, lp, options, true, result);
        report_integer_time(out, time_elapsed(lp));
    }
    // lp_solve's tolerances are absolute: on instances at the edge of what it resolves its integer
    // answer can cut less than the demand. A few pieces short are made up with whole rolls; any other
    // unsound plan is an error, never a result.
    top_up_plan(problem, result);
    colgen_result checked;
    checked.fault = plan_fault(problem, result);
    if (!checked.fault.empty()) return checked;
    report_plan(out, result, options.stop_after_one);
    return {};
}

colgen_result solve_failed(int status, const char* phase) {
    colgen_result failed;
    failed.status = status;
    failed.phase = phase;
    return failed;
}

colgen_result solver_fault(const char* call) {
    colgen_result failed;
    failed.fault = std::string("lp_solve's ") + call + " failed";
    return failed;
}
