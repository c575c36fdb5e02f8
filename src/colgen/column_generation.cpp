// Delayed column generation, then the integer phase or the best-plan search.
#include "colgen/column_generation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "search/best_plan.h"
#include "pricing/pricing.h"
#include "report/report.h"
#include "heuristics/first_fit.h"
#include "master/master_solve.h"
#include "setups/setups.h"

namespace {

// The pricing of one run: lp_solve's knapsack alone, or guided by the exact table, or (for the
// best-plan search, whose patterns need only be optimal) the table alone.
struct pricer {
    pricing_method method;
    bool table_only;
    long long knapsack_nodes;
    const deadline_point* deadline;
    guided_workspace guided;
    table_workspace table;

    pricing_result price(const problem_data& problem, const double* duals, std::vector<int>& counts) {
        if (method == pricing_method::plain)
            return price_pattern(problem, duals, counts, guided, knapsack_nodes, deadline);
        if (table_only) return price_pattern_table(problem, duals, counts, table, knapsack_nodes, deadline);
        return price_pattern_fast(problem, duals, counts, guided, knapsack_nodes);
    }
};

pricer make_pricer(const problem_data& problem, const colgen_options& options) {
    pricer p{options.pricing, options.best_plan, options.knapsack_nodes, run_deadline(options), {}, {}};
    if (options.pricing == pricing_method::fast && !options.stop_after_one) {
        if (options.best_plan)
            p.table = make_table_workspace(problem);
        else
            p.guided = make_guided_workspace(problem);
    }
    return p;
}

// The material of all pieces, in rolls: no relaxation is below it.
double material_rolls(const problem_data& problem) {
    double material = 0;
    for (int i = 1; i <= problem.item_count; ++i) material += problem.widths[i] * problem.demands[i];
    return material / problem.roll_width;
}

// Lower bound on any plan: the material of all pieces, in whole rolls.
double material_bound(const problem_data& problem) { return std::ceil(material_rolls(problem) - 1e-6); }

double value_of(const std::vector<int>& counts, const std::vector<double>& duals) {
    double value = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) value += counts[i] * duals[i + 1];
    return value;
}

// A best-plan run needs the relaxation's bound, and with pricing as cheap as the search makes it,
// instances of hundreds of types reach it only past the plain run's limit: it may price a number of
// columns proportional to the types.
int column_limit(const problem_data& problem, const colgen_options& options) {
    if (!options.best_plan) return options.column_limit;
    return std::max(options.column_limit, options.best_plan_columns_per_type * problem.item_count);
}

// The duals whose bound on the rolls is the best so far: for any duals y >= 0 whose knapsack optimum
// is v, no plan needs fewer than (demands . y) / v rolls.
struct bounding_duals {
    std::vector<double> duals;  // 1..n, empty until the first pricing
    double bound = -HUGE_VAL;

    void offer(const problem_data& problem, const double* y, double v) {
        if (!(v > 0)) return;
        double demanded = 0;
        for (int i = 1; i <= problem.item_count; ++i) demanded += problem.demands[i] * std::max(0.0, y[i]);
        const double b = demanded / v;
        if (b > bound) {
            bound = b;
            duals.assign(y, y + problem.item_count + 1);
        }
    }
};

// The model the run works on: the caller's, until a stalled master solve has it built anew.
struct master_model {
    lprec* lp;
    lp_handle rebuilt;
    std::vector<double> upper_bounds;  // of every column, as the model holds them; below 0: none
    double break_at;                   // the integer phase's early stop, as the run set it

    // Once lp_solve found a model infeasible for its columns' upper bounds, the model built anew
    // goes without them, and so does every column added to it later.
    bool bounded = true;

    pattern_set columns(const plan& result) const { return {result.patterns, upper_bounds}; }
    void adopt(lp_handle fresh, std::FILE* out) {
        rebuilt = std::move(fresh);
        lp = rebuilt.get();
        set_break_at_value(lp, break_at);
        route_solver_report(lp, out);
    }
    void adopt(master_solve& solved, std::FILE* out) {
        if (solved.unbounded) {
            bounded = false;
            upper_bounds.assign(upper_bounds.size(), -1.0);
        }
        adopt(std::move(solved.rebuilt), out);
    }
    // The bound of a column just added, as the model keeps it; false where lp_solve refused it.
    bool keep_bound(int column) {
        if (!bounded && !set_upbo(lp, column, get_infinite(lp))) return false;
        upper_bounds.push_back(bounded ? get_upbo(lp, column) : -1.0);
        return true;
    }
};

// Solves the master of a pass. A best-plan run, whose search needs only the patterns found so far,
// just bounds the solve; the plain run recovers a solve that stalls, and where that fails too, goes
// on to the integer phase over a model built anew. Sets stalled when pricing must end there, and
// late where the deadline ended the solve, refused where lp_solve refused a call.
int solve_pass_master(std::FILE* out, const problem_data& problem, master_model& model,
                      const colgen_options& options, plan& result, long long& master_work, bool& stalled,
                      bool& late, outcome& refused) {
    stalled = late = false;
    lprec* lp = model.lp;
    if (options.best_plan) {
        // A pass's solve starts from the last basis and mostly needs a handful of iterations; one
        // that takes many more is stalling, and the primal retry below is the cheaper way on. The
        // work of every solve counts against the run's budget.
        const deadline_point* deadline = run_deadline(options);
        const long long size = get_Nrows(lp) + get_Ncolumns(lp);
        const long long budget = 50LL * size + 10000;
        solve_stop stop = solve_stop::none;
        auto bounded_solve = [&](long long iterations) {
            const int status = solve_limited(lp, {iterations, 0, 0, deadline}, stop);
            master_work += static_cast<long long>(get_total_iter(lp)) * size;
            late = stop == solve_stop::deadline;
            return status;
        };
        int status = bounded_solve(5 * size + 10000);
        if (status == INFEASIBLE) {
            master_solve unbounded = solve_unbounded_master(problem, result.patterns, budget);
            refused = unbounded.refused;
            if (failed(refused)) return unbounded.status;
            if (unbounded.rebuilt) {
                model.adopt(unbounded, out);
                lp = model.lp;
                master_work += static_cast<long long>(get_total_iter(lp)) * size;
            }
            status = unbounded.status;
        }
        if (!solve_succeeded(status) && result.passes > 0 && !late) {
            // The dual simplex stalls on the degenerate masters of some large instances, and does so
            // again from the slack basis. The primal simplex from there gets through; the dual one
            // then only confirms its basis, so the duals priced are those every other pass prices.
            default_basis(lp);
            set_simplextype(lp, SIMPLEX_PRIMAL_PRIMAL);
            status = bounded_solve(budget);
            set_simplextype(lp, SIMPLEX_DUAL_PRIMAL);
            if (solve_succeeded(status) && !late) status = bounded_solve(budget);
        }
        stalled = !solve_succeeded(status) && result.passes > 0;
        return status;
    }
    const long long budget =
        master_iteration_budget(lp, options.master_iterations_per_size, options.master_iterations_base);
    const long long recovery_budget =
        master_iteration_budget(lp, options.recovery_iterations_per_size, options.recovery_iterations_base);
    master_solve solved = solve_master(problem, lp, result.patterns, model.upper_bounds, budget, recovery_budget);
    refused = solved.refused;
    if (failed(refused)) return solved.status;
    if (solved.rebuilt) model.adopt(solved, out);
    result.stalled_solves += solved.stalled ? 1 : 0;
    result.recovered_solves += solved.recovered ? 1 : 0;
    if (!solved.stalled || solved.recovered) return solved.status;
    if (solved.status == NOMEMORY || result.passes == 0) return solved.status;
    // The last try may have stopped the fresh model anywhere: the integer phase gets another one.
    lp_handle fresh = build_master_model(problem, model.columns(result), &refused);
    if (!fresh) return NOMEMORY;
    model.adopt(std::move(fresh), out);
    stalled = true;
    return solved.status;
}

// The duals of the master's last solve, entry i that of row i; a row without demand is priced at 0.
bool master_duals(const problem_data& problem, lprec* lp, std::vector<double>& duals) {
    double* lp_duals = nullptr;
    if (!get_ptr_dual_solution(lp, &lp_duals) || !lp_duals) return false;
    // A row without demand is satisfied whatever the plan, so a dual of 0 for it is as optimal as
    // lp_solve's; a positive one would price the same pattern of that type alone for ever.
    duals.assign(lp_duals, lp_duals + problem.item_count + 1);
    for (int i = 1; i <= problem.item_count; ++i)
        if (problem.demands[i] == 0) duals[i] = 0.0;
    return true;
}

// One pricing of a pass at the master's duals: sets the pattern's counts, what pricing returned
// with the value at the master's duals, and exact where that value is the pricing optimum (a
// best-plan run may take a pattern priced at smoothed duals instead). Fails only where the pricing
// at smoothed duals did; the caller looks at priced.
outcome price_pass(const problem_data& problem, const colgen_options& options, pricer& pricing,
                   bounding_duals& center, const std::vector<double>& duals, std::vector<double>& smoothed,
                   std::vector<int>& counts, pricing_result& priced, bool& exact) {
    const int n = problem.item_count;
    exact = true;
    if (options.best_plan) {
        // Smoothed duals first: three quarters those of the best bound so far, one the master's.
        // Column generation's tail crawls because the master's duals jump from pass to pass; a
        // pattern priced nearer the best-bounding duals that still pays at the master's is a
        // column that moves the bound, and the pass needs no second pricing.
        if (!center.duals.empty()) {
            for (int i = 1; i <= n; ++i) smoothed[i] = 0.75 * center.duals[i] + 0.25 * duals[i];
            const pricing_result at_smoothed = pricing.price(problem, smoothed.data(), counts);
            if (failed(knapsack_failure(at_smoothed))) return knapsack_failure(at_smoothed);
            if (at_smoothed.exact) center.offer(problem, smoothed.data(), at_smoothed.value);
            priced = at_smoothed;
            priced.value = value_of(counts, duals);
            exact = false;
        }
        if (exact || priced.value < 1.000001) {
            const double seconds = priced.seconds;
            priced = pricing.price(problem, duals.data(), counts);
            priced.seconds += seconds;
            exact = true;
        }
    } else {
        priced = pricing.price(problem, duals.data(), counts);
    }
    return {};
}

// The pricing loop: solve the master, price, add the pattern, until pricing ends one way or another.
// Sets the plan's relaxation, pricing value, passes, patterns and how pricing ended.
outcome generate_columns(std::FILE* out, const problem_data& problem, master_model& model,
                         const colgen_options& options, plan& result) {
    pricer pricing = make_pricer(problem, options);
    const int n = problem.item_count;
    std::vector<int> counts(n, 0);
    std::vector<double> duals;
    const int limit = column_limit(problem, options);
    bounding_duals center;
    std::vector<double> smoothed(n + 1, 0.0);
    long long master_work = 0;
    for (;;) {
        // lp_solve's simplex can cycle on the degenerate masters of some instances, so every solve
        // is bounded by a count of iterations, which (unlike a clock) gives the same run on any
        // machine.
        bool stalled = false, late = false;
        outcome refused;
        const int status =
            solve_pass_master(out, problem, model, options, result, master_work, stalled, late, refused);
        if (failed(refused)) return refused;
        if (late) {
            // Where the deadline ended the very first solve there is no relaxation: the material of
            // the pieces stands for it, a value no relaxation is below, unproven.
            if (result.passes == 0) result.relaxation = material_rolls(problem);
            result.ended = pricing_end::deadline;
            return {};
        }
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
        if (!master_duals(problem, lp, duals)) return solver_fault("get_ptr_dual_solution");

        const double z = result.relaxation;
        pricing_result priced;
        bool exact = true;  // priced at the master's own duals, so v is the pricing optimum
        double seconds = 0;
        bool repeated = false;
        for (;;) {
            const outcome refused_pricing =
                price_pass(problem, options, pricing, center, duals, smoothed, counts, priced, exact);
            if (failed(refused_pricing)) return refused_pricing;
            seconds += priced.seconds;
            if (failed(knapsack_failure(priced)) || (!priced.exact && past_deadline(pricing.deadline))) break;
            // A pattern worth adding that the master already holds is a column at its upper bound:
            // the duals of a bounded column need not price it out, and it would come back at every
            // pass. Without the bound (no optimal relaxation needs it) the master's duals do.
            const auto same = std::find(result.patterns.begin(), result.patterns.end(), pattern_of_counts(counts));
            if (same == result.patterns.end() || !(priced.value >= 1.000001)) break;
            const int column = static_cast<int>(same - result.patterns.begin()) + 1;
            // Priced again without its bound, it is lp_solve's rounding, not a pattern to add: the
            // relaxation stays unproven.
            repeated = model.upper_bounds[column - 1] < 0;
            if (repeated) break;
            // lp_solve's warm start from a basis whose column lost its bound can end in an accuracy
            // error, so the master is built anew without it and carries the run on.
            model.upper_bounds[column - 1] = -1.0;
            outcome unbuilt;
            lp_handle fresh = build_master_model(problem, model.columns(result), &unbuilt);
            if (!fresh) return unbuilt;
            model.adopt(std::move(fresh), out);
            bool late = false;
            const int again =
                solve_pass_master(out, problem, model, options, result, master_work, stalled, late, refused);
            if (failed(refused)) return refused;
            if (late) {
                result.ended = pricing_end::deadline;
                return {};
            }
            if (stalled) {
                result.ended = pricing_end::solve_limit;
                return {};
            }
            if (!solve_succeeded(again)) return solve_failed(again, "master LP");
            lp = model.lp;
            if (!master_duals(problem, lp, duals)) return solver_fault("get_ptr_dual_solution");
        }
        priced.seconds = seconds;
        report_knapsack_time(out, priced.seconds);
        if (failed(knapsack_failure(priced))) return knapsack_failure(priced);
        // A knapsack the deadline cut short: its pattern is not added, and pricing ends there.
        if (!priced.exact && past_deadline(pricing.deadline)) {
            result.ended = pricing_end::deadline;
            return {};
        }
        if (repeated) {
            result.ended = pricing_end::inexact;
            return {};
        }
        const double v = priced.value;
        result.pricing_value = v;
        // A knapsack search cut short by its budget bounds nothing: its pattern is added where it is
        // worth it, but pricing cannot end proven on it.
        if (exact && !priced.exact && v < 1.000001) {
            result.ended = pricing_end::inexact;
            return {};
        }
        if (exact && v < 1.000001) {
            result.ended = pricing_end::converged;
            return {};
        }
        // No plan needs fewer rolls than z / v (the pricing optimum bounds every reduced cost), nor
        // than the same bound of any duals priced before. Once the best of them rounds up to what z
        // does, the bound is proven and further patterns, which mostly crawl along a flat
        // relaxation, cannot change it: a best-plan run stops there.
        if (options.best_plan) {
            if (exact && priced.exact) center.offer(problem, duals.data(), v);
            result.dual_bound = std::max(0.0, center.bound);
            if (std::ceil(center.bound - 1e-6) >= std::ceil(z - 1e-6)) {
                result.ended = pricing_end::bound_proven;
                return {};
            }
        }
        pattern p = pattern_of_counts(counts);
        const int column = static_cast<int>(result.patterns.size()) + 1;
        report_priced_pattern(out, problem, column, p, status_length);
        const outcome added = add_pattern_column(problem, lp, column, p);
        if (failed(added)) return added;
        if (!model.keep_bound(column)) return solver_fault("set_upbo");
        result.patterns.push_back(std::move(p));
        ++result.passes;
        // Past the limit the relaxation is unproven: the plan is still made whole, but neither the
        // relaxed value nor the verdict may claim optimality.
        if (result.passes >= limit) {
            result.ended = pricing_end::column_limit;
            return {};
        }
        if (past_deadline(pricing.deadline)) {
            result.ended = pricing_end::deadline;
            return {};
        }
        if (options.best_plan && master_work >= options.best_plan_master_work) {
            result.ended = pricing_end::work_limit;
            return {};
        }
    }
}

// The best-plan search over the patterns found, within its own bounds: from the proven relaxation's
// bound, or else the material's or the best bound of the duals priced, which holds whether pricing
// converged or not; incumbent is a plan in hand the search must beat, or empty.
outcome search_over_patterns(std::FILE* out, const problem_data& problem, lprec* lp, const colgen_options& options,
                          bool branch_and_bound, std::vector<double> incumbent, plan& result) {
    best_plan_settings settings;
    settings.branch_and_bound = branch_and_bound;
    settings.announce = branch_and_bound;  // else "Solving for integer..." has been printed
    settings.price = !options.stop_after_one;
    settings.bound = relaxation_proven(result)
                         ? result.bound
                         : std::max(material_bound(problem), std::ceil(result.dual_bound - 1e-6));
    settings.deadline = search_deadline(options);
    settings.dive_work = options.best_plan_dive_work;
    settings.branch_work = options.best_plan_branch_work;
    settings.incumbent = std::move(incumbent);
    bounded_workspace workspace;
    if (settings.price && options.pricing == pricing_method::fast) workspace = make_bounded_workspace(problem);
    return search_best_plan(out, problem, lp, workspace, settings, result);
}

// A best-plan run's first whole-roll plan: first fit decreasing over the whole demand, its rolls
// added to the master as columns (printed as the search prints its own). It is the plan the run
// falls back on, and its columns, each a full roll of the widest pieces, spare column generation
// the hundreds of passes a one-cut start needs before its relaxation means anything. Fills rolls
// with the rolls per column.
outcome seed_first_fit(std::FILE* out, const problem_data& problem, master_model& model, plan& result,
                       std::vector<double>& rolls) {
    lprec* lp = model.lp;
    std::vector<long long> demand(problem.item_count + 1, 0);
    for (int i = 1; i <= problem.item_count; ++i) demand[i] = problem.demands[i];
    rolls.assign(result.patterns.size(), 0.0);
    pattern_index known = index_patterns(result.patterns);
    for (const roll_group& group : first_fit_rolls(problem, demand)) {
        const auto same = known.find(group.cut);
        int j = same == known.end() ? -1 : same->second;
        if (j < 0) {
            j = static_cast<int>(result.patterns.size());
            const outcome added = add_pattern_column(problem, lp, j + 1, group.cut);
            if (failed(added)) return added;
            model.upper_bounds.push_back(get_upbo(lp, j + 1));
            report_search_pattern(out, problem, j + 1, group.cut);
            result.patterns.push_back(group.cut);
            known.emplace(group.cut, j);
            rolls.push_back(0.0);
        }
        rolls[j] += static_cast<double>(group.rolls);
    }
    return {};
}

// The plain integer phase: every pattern integer, lp_solve's branch and bound to its own end (or to
// the early-stop value a "/1" run keeps) until a node stalls (or the guard on its nodes), its report in line
// with ours. Cut short, its best plan is the answer; without one, the best-plan search's, on a model
// built anew.
outcome integer_phase(std::FILE* out, const problem_data& problem, master_model& model,
                      const colgen_options& options, plan& result) {
    lprec* lp = model.lp;
    const int ncol = get_Ncolumns(lp);
    int status = NOTRUN;
    bool cut_short = false;
    const outcome refused = solve_integer_within_budget(out, lp, options, status, cut_short);
    if (failed(refused)) return refused;
    if (!solve_succeeded(status) && !cut_short) return solve_failed(status, "integer");
    if (!solve_succeeded(status)) {
        const double seconds = time_elapsed(lp);
        outcome unbuilt;
        lp_handle fresh = build_master_model(problem, model.columns(result), &unbuilt);
        if (!fresh) return unbuilt;
        model.adopt(std::move(fresh), out);
        // Its dives only: its branch and bound would be the one that was just cut short.
        const outcome searched = search_over_patterns(out, problem, model.lp, options, false, {}, result);
        if (failed(searched)) return searched;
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

outcome column_generation(std::FILE* out, const problem_data& problem, const pattern_set& start, lprec* lp,
                          const colgen_options& options, plan& result) {
    result = plan{};
    result.knife_limit = problem.max_pieces;
    result.patterns = start.patterns;
    // Without the early stop the integer phase runs to lp_solve's own end; with "/1" the value a
    // builder set (the random fill's roll count) stays in force.
    if (!options.stop_after_one) set_break_at_value(lp, get_infinite(lp));
    route_solver_report(lp, out);
    master_model model{lp, nullptr, start.upper_bounds, get_break_at_value(lp)};

    std::vector<double> first_fit;
    if (options.best_plan && !options.stop_after_one) {
        const outcome seeded = seed_first_fit(out, problem, model, result, first_fit);
        if (failed(seeded)) return seeded;
    }
    const outcome failure = generate_columns(out, problem, model, options, result);
    if (failed(failure)) return failure;
    report_relaxation(out, result, options.stop_after_one);
    result.bound = std::ceil(result.relaxation - 1e-6);

    if (!options.best_plan) {
        const outcome integer = integer_phase(out, problem, model, options, result);
        if (failed(integer)) return integer;
    } else {
        const outcome searched =
            search_over_patterns(out, problem, model.lp, options, true, std::move(first_fit), result);
        if (failed(searched)) return searched;
        report_integer_time(out, time_elapsed(model.lp));
        if (options.setups) {
            top_up_plan(problem, result);
            if (plan_fault(problem, result).empty()) {
                const outcome fewer = fewer_setups(out, problem, {roll_type{problem.roll_width, 1.0, -1}}, nullptr,
                                                   setup_settings_of(options), result);
                if (failed(fewer)) return fewer;
            }
        }
    }
    // lp_solve's tolerances are absolute: on instances at the edge of what it resolves its integer
    // answer can cut less than the demand. A few pieces short are made up with whole rolls; any other
    // unsound plan is an error, never a result.
    top_up_plan(problem, result);
    outcome checked;
    checked.error = plan_fault(problem, result);
    if (failed(checked)) return checked;
    report_plan(out, result, options.stop_after_one);
    return {};
}

const deadline_point* run_deadline(const colgen_options& options) {
    return options.best_plan ? search_deadline(options) : nullptr;
}

const deadline_point* search_deadline(const colgen_options& options) {
    return options.has_deadline ? &options.deadline : nullptr;
}

outcome solve_integer_within_budget(std::FILE* out, lprec* lp, const colgen_options& options, int& status,
                                    bool& cut_short) {
    report_integer_start(out);
    const int ncol = get_Ncolumns(lp);
    for (int j = 1; j <= ncol; ++j)
        if (!set_int(lp, j, TRUE)) return solver_fault("set_int");
    set_verbose(lp, 4);
    std::fflush(out);
    solve_limits limits;
    limits.nodes = options.integer_nodes;
    limits.stall_iterations = options.integer_stall_per_size * (get_Nrows(lp) + ncol) + options.integer_stall_base;
    solve_stop stop = solve_stop::none;
    status = solve_limited(lp, limits, stop);
    cut_short = stop != solve_stop::none;
    return {};
}
