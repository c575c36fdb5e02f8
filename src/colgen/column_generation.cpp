// Delayed column generation over every roll type, then the integer phase or the best-plan search.
#include "colgen/column_generation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "heuristics/first_fit.h"
#include "master/master_solve.h"
#include "pricing/pricing.h"
#include "report/report.h"
#include "search/best_plan.h"
#include "problem/limits.h"

namespace {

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

// The dual of roll type k's stock row, 0 where it has none.
double stock_dual(const std::vector<roll_type>& types, int n, int k, const double* duals) {
    const int row = stock_row(types, n, k);
    return row ? duals[row] : 0.0;
}

// The duals whose bound on the cost is the best so far: for any duals y >= 0 on the demand rows and
// at most 0 on the stock rows whose pricing value is rho, no plan costs less than (demands . y +
// counts . stock duals) / rho.
struct bounding_duals {
    std::vector<double> duals;  // every row, empty until the first pricing
    double bound = -HUGE_VAL;

    void offer(const problem_data& problem, const std::vector<roll_type>& types, const double* y, double rho) {
        if (!(rho > 0)) return;
        const int n = problem.item_count;
        double demanded = 0;
        for (int i = 1; i <= n; ++i) demanded += problem.demands[i] * std::max(0.0, y[i]);
        int rows = n;
        for (std::size_t k = 0; k < types.size(); ++k)
            if (const int row = stock_row(types, n, static_cast<int>(k))) {
                demanded += static_cast<double>(types[k].count) * std::min(0.0, y[row]);
                rows = row;
            }
        const double b = demanded / rho;
        if (b > bound) {
            bound = b;
            duals.assign(y, y + rows + 1);
        }
    }
};

// The model the run works on: the caller's, until a stalled master solve has it built anew.
struct master_model {
    lprec* lp;
    lp_handle rebuilt;
    std::vector<double> upper_bounds;  // of every column, as the model was given them; below 0: none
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

// What a run holds beside its model and its plan.
struct engine {
    std::FILE* out;
    const problem_data& problem;
    const std::vector<roll_type>& types;
    const colgen_options& options;
    std::vector<double> roll_labels;  // empty where pattern lines name no roll width
    double unit;                      // the costs' common unit
};

// Solves the master of a pass. A best-plan run, whose search needs only the patterns found so far,
// just bounds the solve; the plain run recovers a solve that stalls, and where that fails too, goes
// on to the integer phase over a model built anew. Sets stalled when pricing must end there, and
// late where the deadline ended the solve, refused where lp_solve refused a call.
int solve_pass_master(const engine& e, master_model& model, plan& result, long long& master_work, bool& stalled,
                      bool& late, outcome& refused) {
    stalled = late = false;
    lprec* lp = model.lp;
    if (e.options.best_plan) {
        // A pass's solve starts from the last basis and mostly needs a handful of iterations; one
        // that takes many more is stalling, and the primal retry below is the cheaper way on. The
        // work of every solve counts against the run's budget.
        const deadline_point* deadline = run_deadline(e.options);
        const long long size = get_Nrows(lp) + get_Ncolumns(lp);
        const long long budget = search_iterations_per_size * size + search_iterations_base;
        solve_stop stop = solve_stop::none;
        auto bounded_solve = [&](long long iterations) {
            const int status = solve_limited(lp, {iterations, 0, 0, deadline}, stop);
            master_work += static_cast<long long>(get_total_iter(lp)) * size;
            late = stop == solve_stop::deadline;
            return status;
        };
        long long first_try = warm_iterations_per_size * size + search_iterations_base;
        if (e.types.size() > 1) first_try = std::min(first_try, several_types_warm_iterations);
        int status = bounded_solve(first_try);
        if (status == INFEASIBLE) {
            master_solve unbounded = solve_unbounded_master(e.problem, e.types, result.patterns, budget);
            refused = unbounded.refused;
            if (failed(refused)) return unbounded.status;
            if (unbounded.rebuilt) {
                model.adopt(unbounded, e.out);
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
    const colgen_options& options = e.options;
    const long long budget =
        master_iteration_budget(lp, options.master_iterations_per_size, options.master_iterations_base);
    const long long recovery_budget =
        master_iteration_budget(lp, options.recovery_iterations_per_size, options.recovery_iterations_base);
    master_solve solved =
        solve_master(e.problem, e.types, lp, result.patterns, model.upper_bounds, budget, recovery_budget);
    refused = solved.refused;
    if (failed(refused)) return solved.status;
    if (solved.rebuilt) model.adopt(solved, e.out);
    result.stalled_solves += solved.stalled ? 1 : 0;
    result.recovered_solves += solved.recovered ? 1 : 0;
    if (!solved.stalled || solved.recovered) return solved.status;
    if (solved.status == NOMEMORY || result.passes == 0) return solved.status;
    // The last try may have stopped the fresh model anywhere: the integer phase gets another one.
    lp_handle fresh = build_master_model(e.problem, model.columns(result), e.types, &refused);
    if (!fresh) return NOMEMORY;
    model.adopt(std::move(fresh), e.out);
    stalled = true;
    return solved.status;
}

// One pass's pricing over every roll type: the best pattern of each, its value at the master's
// duals, and what it is worth per unit of its roll type's cost.
struct priced_types {
    std::vector<std::vector<int>> counts;
    std::vector<double> worth;  // pricing_ratio at the master's duals
    double seconds = 0.0;
    bool exact = true;          // every knapsack's answer is its optimum
    outcome failure;            // a knapsack that failed

    double rho() const { return worth.empty() ? 0.0 : *std::max_element(worth.begin(), worth.end()); }
    bool any_at_least(double threshold) const {
        return std::any_of(worth.begin(), worth.end(), [&](double w) { return w >= threshold; });
    }
};

// Prices every roll type at the duals y, valuing each pattern at the master's duals.
void price_types(const engine& e, roll_pricer& pricing, const double* y, const std::vector<double>& duals,
                 priced_types& priced) {
    const int n = e.problem.item_count;
    const std::size_t types = e.types.size();
    priced.counts.resize(types);
    priced.worth.assign(types, -HUGE_VAL);
    priced.exact = true;
    priced.failure = {};
    for (std::size_t k = 0; k < types; ++k) {
        const pricing_result r = price_roll(pricing, static_cast<int>(k), y, priced.counts[k]);
        priced.seconds += r.seconds;
        priced.failure = knapsack_failure(r);
        if (failed(priced.failure)) return;
        priced.exact = priced.exact && r.exact;
        const double value = y == duals.data() ? r.value : value_of(priced.counts[k], duals);
        priced.worth[k] = pricing_ratio(e.types[k], value, stock_dual(e.types, n, static_cast<int>(k), duals.data()));
    }
}

// The duals of the master's last solve, every row; a row without demand is priced at 0.
bool master_duals(const problem_data& problem, lprec* lp, std::vector<double>& duals) {
    double* lp_duals = nullptr;
    if (!get_ptr_dual_solution(lp, &lp_duals) || !lp_duals) return false;
    // A row without demand is satisfied whatever the plan, so a dual of 0 for it is as optimal as
    // lp_solve's; a positive one would price the same pattern of that type alone for ever.
    duals.assign(lp_duals, lp_duals + get_Nrows(lp) + 1);
    for (int i = 1; i <= problem.item_count; ++i)
        if (problem.demands[i] == 0) duals[i] = 0.0;
    return true;
}

// One pricing of a pass over every roll type: the pattern of each, what it is worth at the master's
// duals, and exact where those are the pricing optima (a best-plan run may take patterns priced at
// smoothed duals instead). False where the pricing at smoothed duals failed (priced.failure): the
// pass ends there.
bool price_pass(const engine& e, roll_pricer& pricing, bounding_duals& center, const std::vector<double>& duals,
                std::vector<double>& smoothed, priced_types& priced, bool& exact) {
    const int n = e.problem.item_count;
    exact = true;
    priced.seconds = 0;
    if (e.options.best_plan && !center.duals.empty()) {
        // Smoothed duals first: a share (dual_smoothing) those of the best bound so far, the rest the
        // master's.
        // Column generation's tail crawls because the master's duals jump from pass to pass; a
        // pattern priced nearer the best-bounding duals that still pays at the master's is a
        // column that moves the bound, and the pass needs no second pricing.
        smoothed.assign(duals.size(), 0.0);
        for (std::size_t i = 1; i < duals.size(); ++i) smoothed[i] = dual_smoothing * center.duals[i] + (1 - dual_smoothing) * duals[i];
        price_types(e, pricing, smoothed.data(), smoothed, priced);
        if (failed(priced.failure)) return false;
        if (priced.exact) center.offer(e.problem, e.types, smoothed.data(), priced.rho());
        for (std::size_t k = 0; k < e.types.size(); ++k)
            priced.worth[k] = pricing_ratio(e.types[k], value_of(priced.counts[k], duals),
                                            stock_dual(e.types, n, static_cast<int>(k), duals.data()));
        exact = false;
    }
    if (exact || !priced.any_at_least(pricing_threshold)) {
        price_types(e, pricing, duals.data(), duals, priced);
        exact = true;
    }
    return true;
}

// The pricing loop: solve the master, price every roll type, add the pattern of each that is worth
// it, until pricing ends one way or another. Sets the plan's relaxation, pricing value, passes,
// patterns and how pricing ended.
outcome generate_columns(const engine& e, master_model& model, plan& result) {
    const problem_data& problem = e.problem;
    const colgen_options& options = e.options;
    roll_pricer pricing = make_roll_pricer(problem, e.types, options);
    const int types = static_cast<int>(e.types.size());
    std::vector<double> duals;
    const int limit = column_limit(problem, options);
    bounding_duals center;
    std::vector<double> smoothed;
    long long master_work = 0;
    priced_types priced;
    for (;;) {
        // lp_solve's simplex can cycle on the degenerate masters of some instances, so every solve
        // is bounded by a count of iterations, which (unlike a clock) gives the same run on any
        // machine.
        bool stalled = false, late = false;
        outcome refused;
        const int status = solve_pass_master(e, model, result, master_work, stalled, late, refused);
        if (failed(refused)) return refused;
        if (late) {
            // Where the deadline ended the very first solve there is no relaxation: the material of
            // the pieces stands for it, a value no relaxation is below, unproven.
            if (result.passes == 0) result.relaxation = material_cost_bound(problem, e.types);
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
        const int status_length = report_status_line(e.out, result.relaxation, time_elapsed(lp));
        if (options.stop_after_one) {
            result.ended = pricing_end::stopped_after_one;
            return {};
        }
        if (!master_duals(problem, lp, duals)) return solver_fault("get_ptr_dual_solution");

        bool exact = true;  // priced at the master's own duals, so rho is the pricing optimum
        bool repeated = false;
        double seconds = 0;
        for (;;) {
            if (!price_pass(e, pricing, center, duals, smoothed, priced, exact)) return priced.failure;
            seconds += priced.seconds;
            if (failed(priced.failure) || (!priced.exact && past_deadline(pricing.deadline))) break;
            // A pattern worth adding that the master already holds is a column at its upper bound:
            // the duals of a bounded column need not price it out, and it would come back at every
            // pass. Without the bound (no optimal relaxation needs it) the master's duals do.
            std::vector<int> held;
            for (int k = 0; k < types; ++k) {
                if (!(priced.worth[k] >= pricing_threshold)) continue;
                pattern p = pattern_of_counts(priced.counts[k]);
                p.roll_type = k;
                const auto same = std::find(result.patterns.begin(), result.patterns.end(), p);
                if (same != result.patterns.end()) held.push_back(static_cast<int>(same - result.patterns.begin()));
            }
            if (held.empty()) break;
            // Priced again without its bound, it is lp_solve's rounding, not a pattern to add: the
            // relaxation stays unproven.
            for (int j : held) repeated = repeated || model.upper_bounds[j] < 0;
            if (repeated) break;
            // lp_solve's warm start from a basis whose column lost its bound can end in an accuracy
            // error, so the master is built anew without it and carries the run on.
            for (int j : held) model.upper_bounds[j] = -1.0;
            outcome unbuilt;
            lp_handle fresh = build_master_model(problem, model.columns(result), e.types, &unbuilt);
            if (!fresh) return unbuilt;
            model.adopt(std::move(fresh), e.out);
            bool late_again = false;
            const int again = solve_pass_master(e, model, result, master_work, stalled, late_again, refused);
            if (failed(refused)) return refused;
            if (late_again) {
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
        report_knapsack_time(e.out, priced.seconds);
        if (failed(priced.failure)) return priced.failure;
        // A knapsack the deadline cut short: its pattern is not added, and pricing ends there.
        if (!priced.exact && past_deadline(pricing.deadline)) {
            result.ended = pricing_end::deadline;
            return {};
        }
        if (repeated) {
            result.ended = pricing_end::inexact;
            return {};
        }
        const double z = result.relaxation;
        const double rho = priced.rho();
        result.pricing_value = rho;
        std::vector<bool> adding(types, false);
        for (int k = 0; k < types; ++k) adding[k] = priced.worth[k] >= pricing_threshold;
        const bool any = std::find(adding.begin(), adding.end(), true) != adding.end();
        // A knapsack search cut short by its budget bounds nothing: its pattern is added where it is
        // worth it, but pricing cannot end proven on it.
        if (exact && !priced.exact && !any) {
            result.ended = pricing_end::inexact;
            return {};
        }
        if (exact && !any) {
            // The threshold is relative to each roll's cost, and what it leaves unpriced can add up
            // over many rolls: the relaxation is taken as converged only where z / rho, the bound
            // every plan respects, rounds up to what z does. Else pricing goes on with every
            // pattern that lowers the cost at all.
            bool more = false;
            if (!bound_proven_at(z, rho, e.unit))
                for (int k = 0; k < types; ++k) {
                    pattern p = pattern_of_counts(priced.counts[k]);
                    p.roll_type = k;
                    adding[k] = priced.worth[k] > 1 + rounding_slack && !p.pieces.empty() &&
                                std::find(result.patterns.begin(), result.patterns.end(), p) == result.patterns.end();
                    more = more || adding[k];
                }
            if (!more) {
                result.ended = pricing_end::converged;
                return {};
            }
        }
        // No plan costs less than z / rho (the pricing optimum bounds every reduced cost), nor than
        // the same bound of any duals priced before. Once the best of them rounds up to what z does,
        // the bound is proven and further patterns, which mostly crawl along a flat relaxation,
        // cannot change it: a best-plan run stops there.
        if (options.best_plan) {
            if (exact && priced.exact) center.offer(problem, e.types, duals.data(), rho);
            result.dual_bound = std::max(0.0, center.bound);
            if (round_up_to_unit(center.bound, e.unit) >= round_up_to_unit(z, e.unit) ||
                (!(e.unit > 0) && center.bound >= z - cost_tolerance(z))) {
                result.ended = pricing_end::bound_proven;
                return {};
            }
        }
        for (int k = 0; k < types; ++k) {
            if (!adding[k]) continue;
            pattern p = pattern_of_counts(priced.counts[k]);
            p.roll_type = k;
            const int column = static_cast<int>(result.patterns.size()) + 1;
            report_priced_pattern(e.out, problem, column, p, status_length, e.roll_labels);
            const outcome added = add_pattern_column(problem, e.types, lp, column, p);
            if (failed(added)) return added;
            if (!model.keep_bound(column)) return solver_fault("set_upbo");
            result.patterns.push_back(std::move(p));
            ++result.passes;
        }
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

// The bound on the plan's cost pricing leaves: where the relaxation converged, z / rho (z itself
// where that proves no less), where a best-plan run proved it, z's, else the material's or the best
// bound of the duals priced, which holds whether pricing converged or not; rounded up to the cost
// unit.
double plan_bound(const engine& e, const plan& result) {
    const double z = result.relaxation;
    double lower = 0;
    if (result.ended == pricing_end::converged)
        lower = result.pricing_value > 0 ? std::min(z, z / result.pricing_value) : z;
    else if (result.ended == pricing_end::bound_proven)
        lower = e.unit > 0 ? z : std::min(z, result.dual_bound);
    else
        lower = std::max(material_cost_bound(e.problem, e.types), result.dual_bound);
    return round_up_to_unit(lower, e.unit);
}

// The best-plan search over the patterns found, within its own bounds, from the plan's bound;
// incumbent is a plan in hand the search must beat, or empty.
outcome search_over_patterns(const engine& e, lprec* lp, bool branch_and_bound, bool announce,
                          std::vector<double> incumbent, plan& result) {
    const colgen_options& options = e.options;
    best_plan_settings settings;
    settings.branch_and_bound = branch_and_bound;
    settings.announce = announce;
    settings.price = !options.stop_after_one;
    settings.bound = result.bound;
    settings.least_cost = result.least_cost;
    settings.unit = e.unit;
    settings.deadline = search_deadline(options);
    settings.dive_work = options.best_plan_dive_work;
    settings.branch_work = options.best_plan_branch_work;
    settings.exact_states = options.exact_states;
    settings.exact_nodes = options.exact_nodes;
    settings.tree = options.best_plan;
    settings.tree_nodes = options.tree_nodes;
    settings.tree_exact_states = options.tree_exact_states;
    settings.gap_patterns = options.gap_patterns;
    settings.cover_nodes = options.cover_nodes;
    settings.climb_nodes = options.climb_nodes;
    settings.completion_nodes = options.completion_nodes;
    settings.cut_rounds = options.best_plan ? options.cut_rounds : 0;
    settings.incumbent = std::move(incumbent);
    // Each dive step starts from the last step's basis, and a one-roll step that leaves the last
    // solution optimal keeps it: with several roll widths, where the dives run on past the bound,
    // that keeps them cheap; with one width, in a best-plan run, it halved the dives' simplex work
    // on the runs near the median (Hard28, Falkenauer t), which mostly end at the bound in the
    // first dive. The plain run's dives, which finish a plan its integer phase left, start from the
    // slacks as they always did, and so do those where options ask it. With several widths, too, a
    // dive that can no longer beat the plan in hand ends there.
    settings.warm_start = e.types.size() > 1 || (options.best_plan && options.warm_dives);
    settings.abandon_dives = e.types.size() > 1;
    settings.repack = options.best_plan && e.types.size() > 1;
    settings.repack_tries = options.repack_tries;
    settings.repack_moves = options.repack_moves;
    settings.exact_fill = options.best_plan && e.types.size() > 1;
    settings.fill_work = options.exact_fill_work;
    const bool fast = settings.price && options.pricing == pricing_method::fast;
    return search_best_plan(e.out, e.problem, e.types, e.roll_labels, lp, fast, settings, result);
}

// The rolls per column of a plan given as groups of rolls (each roll of a group cut to its
// pattern): each pattern the master lacks is added as its next column, printed as the search prints
// its own.
outcome add_plan_columns(const engine& e, master_model& model, plan& result, const std::vector<roll_group>& groups,
                         std::vector<double>& rolls) {
    rolls.assign(result.patterns.size(), 0.0);
    pattern_index known = index_patterns(result.patterns);
    for (const roll_group& group : groups) {
        const auto same = known.find(group.cut);
        int j = same == known.end() ? -1 : same->second;
        if (j < 0) {
            j = static_cast<int>(result.patterns.size());
            const outcome added = add_pattern_column(e.problem, e.types, model.lp, j + 1, group.cut);
            if (failed(added)) return added;
            if (!model.keep_bound(j + 1)) return solver_fault("set_upbo");
            report_search_pattern(e.out, e.problem, j + 1, group.cut, e.roll_labels);
            result.patterns.push_back(group.cut);
            known.emplace(group.cut, j);
            rolls.push_back(0.0);
        }
        rolls[j] += static_cast<double>(group.rolls);
    }
    return {};
}

// A best-plan run's first whole-roll plan: first fit decreasing over the whole demand, its rolls
// added to the master as columns (printed as the search prints its own). It is the plan the run
// falls back on, and its columns, each a full roll of the widest pieces, spare column generation
// the hundreds of passes a one-cut start needs before its relaxation means anything. Fills the
// rolls per column, none where the stock runs out first.
outcome seed_first_fit(const engine& e, master_model& model, plan& result, std::vector<double>& rolls) {
    const problem_data& problem = e.problem;
    std::vector<long long> demand(problem.item_count + 1, 0), remaining;
    for (int i = 1; i <= problem.item_count; ++i) demand[i] = problem.demands[i];
    for (const roll_type& type : e.types) remaining.push_back(type.count);
    bool complete = true;
    const std::vector<roll_group> groups = first_fit_rolls(problem, e.types, demand, remaining, complete);
    const outcome added = add_plan_columns(e, model, result, groups, rolls);
    if (failed(added)) return added;
    if (!complete) rolls.clear();
    return {};
}

// The roll types a best-plan run with several of them plans alone first, at most `most`: each that
// holds every item and whose stock is unlimited or holds as many rolls as the pieces' material
// fills, in type order (the file's roll first).
std::vector<int> types_to_plan_alone(const problem_data& problem, const std::vector<roll_type>& types, int most) {
    std::vector<int> chosen;
    double material = 0;
    for (int i = 1; i <= problem.item_count; ++i) material += problem.widths[i] * problem.demands[i];
    for (std::size_t k = 0; k < types.size() && static_cast<int>(chosen.size()) < most; ++k) {
        const roll_type& type = types[k];
        bool holds_all = true;
        for (int i = 1; i <= problem.item_count && holds_all; ++i)
            holds_all = fits_width(problem.widths[i], type.width);
        if (!holds_all) continue;
        if (limited(type) && static_cast<double>(type.count) < std::ceil(material / type.width - whole_slack)) continue;
        chosen.push_back(static_cast<int>(k));
    }
    return chosen;
}

// With several roll types, the plan of each type alone (types_to_plan_alone) that costs less than
// the plan in hand (rolls per column, empty for none) becomes it: its patterns the master lacks are
// added as columns, printed as the search prints its own. A planner who adds roll widths expects
// no dearer plan than one of them alone gives; and where that plan meets the several widths' bound,
// the search ends there, proven. Each starts from the master's first `starting` columns of its type:
// for the file's roll, the run's own starting model, as the run of that width alone starts.
outcome seed_types_alone(const engine& e, master_model& model, plan& result, std::size_t starting,
                         std::vector<double>& rolls) {
    double in_hand = rolls.empty() ? HUGE_VAL : rolls_cost(e.types, result.patterns, rolls);
    for (int k : types_to_plan_alone(e.problem, e.types, e.options.types_planned_alone)) {
        if (past_deadline(run_deadline(e.options))) break;
        std::vector<pattern> start;
        for (std::size_t j = 0; j < starting; ++j)
            if (result.patterns[j].roll_type == k) start.push_back(result.patterns[j]);
        plan alone;
        const outcome planned = plan_roll_type_alone(e.problem, e.types, k, start, e.options, alone);
        if (failed(planned)) return planned;
        if (alone.rolls.empty() || !(alone.total_cost < in_hand - cost_tolerance(alone.total_cost))) continue;
        std::vector<roll_group> groups;
        for (std::size_t i = 0; i < alone.patterns.size(); ++i)
            if (alone.rolls[i] > 0) groups.push_back({alone.patterns[i], std::llround(alone.rolls[i])});
        const outcome added = add_plan_columns(e, model, result, groups, rolls);
        if (failed(added)) return added;
        in_hand = alone.total_cost;
    }
    if (!rolls.empty()) rolls.resize(result.patterns.size(), 0.0);
    return {};
}

// The plain integer phase: every pattern integer, lp_solve's branch and bound to its own end (or to
// the early-stop value a "/1" run keeps) within a budget of nodes and iterations, its report in line
// with ours. Cut short, its best plan is the answer; without one, the best-plan search's dives', on
// a model built anew. Where limited stock leaves the patterns without a whole-roll plan, the search
// (dives and branch and bound, with patterns of its own) looks for one.
outcome integer_phase(const engine& e, master_model& model, plan& result) {
    lprec* lp = model.lp;
    const int ncol = get_Ncolumns(lp);
    if (has_demand_ranges(e.problem)) {
        const outcome relaxed = relax_demand_maxima(e.problem, lp);
        if (failed(relaxed)) return relaxed;
    }
    int status = NOTRUN;
    bool cut_short = false;
    const outcome refused = solve_integer_within_budget(e.out, lp, e.options, status, cut_short);
    if (failed(refused)) return refused;
    const bool short_stock =
        status == INFEASIBLE && !cut_short && std::any_of(e.types.begin(), e.types.end(), limited);
    if (!solve_succeeded(status) && !cut_short && !short_stock) return solve_failed(status, "integer");
    if (!solve_succeeded(status)) {
        const double seconds = time_elapsed(lp);
        outcome unbuilt;
        lp_handle fresh = build_master_model(e.problem, model.columns(result), e.types, &unbuilt);
        if (!fresh) return unbuilt;
        model.adopt(std::move(fresh), e.out);
        // Cut short, its dives only: its branch and bound would be the one that was just cut short.
        const outcome searched = search_over_patterns(e, model.lp, short_stock, false, {}, result);
        if (failed(searched)) return searched;
        report_integer_time(e.out, seconds);
        result.search_complete = short_stock;
        return {};
    }
    report_integer_time(e.out, time_elapsed(lp));
    double* x = nullptr;
    if (!get_ptr_variables(lp, &x) || !x) return solver_fault("get_ptr_variables");
    result.rolls.assign(x, x + ncol);
    result.total_rolls = get_objective(lp);
    result.search_complete = !cut_short;
    return {};
}

}  // namespace

roll_pricer make_roll_pricer(const problem_data& problem, const std::vector<roll_type>& types,
                             const colgen_options& options) {
    roll_pricer p{options.pricing, options.best_plan, options.knapsack_nodes, run_deadline(options), {}, {}, {}, {}, {},
                  has_demand_ranges(problem), {}};
    for (const roll_type& type : types) {
        p.too_wide.emplace_back();
        p.rolls.push_back(problem_on_roll(problem, type, &p.too_wide.back()));
    }
    p.guided.resize(types.size());
    p.table.resize(types.size());
    if (options.pricing == pricing_method::fast && !options.stop_after_one) {
        for (std::size_t k = 0; k < types.size(); ++k) {
            if (options.best_plan)
                p.table[k] = make_table_workspace(p.rolls[k]);
            else
                p.guided[k] = make_guided_workspace(p.rolls[k]);
        }
    }
    return p;
}

pricing_result price_roll(roll_pricer& pricer, int k, const double* duals, std::vector<int>& counts) {
    const problem_data& on = pricer.rolls[k];
    // A type at its maximum has a dual below 0: a pattern that cuts it is worth less than the one
    // without it, so it is priced at 0 and cut by none, as an item the roll cannot hold; so is a
    // type of maximum 0, whose dual the master sets to 0 (master_duals) and no column may cut.
    pricer.at_maximum.clear();
    if (pricer.ranged)
        for (int i = 1; i <= on.item_count; ++i)
            if (duals[i] < 0 || demand_max(on, i) == 0) pricer.at_maximum.push_back(i);
    if (!pricer.too_wide[k].empty() || !pricer.at_maximum.empty()) {
        pricer.masked.assign(duals, duals + on.item_count + 1);
        for (int i : pricer.too_wide[k]) pricer.masked[i] = 0.0;
        for (int i : pricer.at_maximum) pricer.masked[i] = 0.0;
        duals = pricer.masked.data();
    }
    pricing_result priced;
    if (pricer.method == pricing_method::plain)
        priced = price_pattern(on, duals, counts, pricer.guided[k], pricer.knapsack_nodes, pricer.deadline);
    else if (pricer.table_only)
        priced = price_pattern_table(on, duals, counts, pricer.table[k], pricer.knapsack_nodes, pricer.deadline);
    else
        priced = price_pattern_fast(on, duals, counts, pricer.guided[k], pricer.knapsack_nodes);
    // An item worth nothing may come with a knapsack's answer; one the roll cannot hold must not.
    for (int i : pricer.too_wide[k]) counts[i - 1] = 0;
    for (int i : pricer.at_maximum) counts[i - 1] = 0;
    return priced;
}

const deadline_point* run_deadline(const colgen_options& options) {
    return options.best_plan ? search_deadline(options) : nullptr;
}

const deadline_point* search_deadline(const colgen_options& options) {
    return options.has_deadline ? &options.deadline : nullptr;
}

double material_cost_bound(const problem_data& problem, const std::vector<roll_type>& types) {
    // The material of the pieces whose cheapest roll per width is roll type k, over that roll's
    // width per unit of cost.
    std::vector<double> material(types.size(), 0.0);
    for (int i = 1; i <= problem.item_count; ++i) {
        int cheapest = -1;
        for (std::size_t k = 0; k < types.size(); ++k)
            if (fits_width(problem.widths[i], types[k].width) &&
                (cheapest < 0 || types[k].cost / types[k].width < types[cheapest].cost / types[cheapest].width))
                cheapest = static_cast<int>(k);
        if (cheapest >= 0) material[cheapest] += problem.widths[i] * problem.demands[i];
    }
    double bound = 0;
    for (std::size_t k = 0; k < types.size(); ++k)
        if (material[k] > 0 && types[k].cost > 0) bound += material[k] / (types[k].width / types[k].cost);
    return bound;
}

std::vector<double> roll_labels_of(const problem_data& problem, const std::vector<roll_type>& types,
                                   const colgen_options& options) {
    std::vector<double> labels;
    if (options.name_roll_widths)
        for (const roll_type& type : types) labels.push_back(roll_type_label(problem, type));
    return labels;
}

void settle_plan(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                 const std::vector<double>& roll_labels, plan& result) {
    const std::size_t known = result.patterns.size();
    top_up_plan(problem, types, result);
    for (std::size_t j = known; j < result.patterns.size(); ++j)
        report_search_pattern(out, problem, static_cast<int>(j) + 1, result.patterns[j], roll_labels);
}

outcome plan_roll_type_alone(const problem_data& problem, const std::vector<roll_type>& types, int k,
                             const std::vector<pattern>& start, const colgen_options& options, plan& alone) {
    alone = plan{};
    // Its report, lp_solve's included, goes nowhere: the run prints only the patterns it takes.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> silent(std::fopen("/dev/null", "w"), std::fclose);
    if (!silent) return {};
    problem_data on_roll = problem;
    on_roll.roll_width = types[k].width;
    const std::vector<roll_type> one = file_roll_only(on_roll);
    pattern_set columns;
    for (pattern p : start) {
        p.roll_type = 0;
        columns.upper_bounds.push_back(pattern_upper_bound(on_roll, p));
        columns.patterns.push_back(std::move(p));
    }
    outcome refused;
    lp_handle lp = build_master_model(on_roll, columns, one, &refused);
    if (!lp) return refused;
    colgen_options own = options;
    own.name_roll_widths = false;
    // Its dives start from the last basis, as the run of that width alone does ("/s" aside), and
    // find that run's plan. On bench/run stock its plans cost what they cost from the slacks on all
    // 180 runs, and the slacks' dives had been most of its time (Hard28_BPP13: 6.6 s against 0.4 s):
    // per run 0.90 of the time, the median over one width's 4.00 / 3.54 against 5.51 / 5.15; the
    // several widths' plans that their other patterns seed came out dearer on 12 / 11 runs (at most
    // 0.05 %) and cheaper on 5 / 4, as many proven.
    const outcome solved = column_generation(silent.get(), on_roll, one, columns, lp.get(), own, alone);
    if (failed(solved)) return solved;
    top_up_plan(on_roll, one, alone);
    if (!plan_fault(on_roll, one, alone).empty() ||
        (limited(types[k]) && alone.total_rolls > static_cast<double>(types[k].count))) {
        alone.rolls.clear();
        return {};
    }
    for (pattern& p : alone.patterns) p.roll_type = k;
    alone.total_cost = alone.total_rolls * types[k].cost;
    return {};
}

outcome column_generation(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                          const pattern_set& start, lprec* lp, const colgen_options& options, plan& result) {
    result = plan{};
    result.knife_limit = problem.max_pieces;
    result.patterns = start.patterns;
    // Without the early stop the integer phase runs to lp_solve's own end; with "/1" the value a
    // builder set (the random fill's roll count) stays in force.
    if (!options.stop_after_one) set_break_at_value(lp, get_infinite(lp));
    route_solver_report(lp, out);
    master_model model{lp, nullptr, start.upper_bounds, get_break_at_value(lp)};
    engine e{out, problem, types, options, roll_labels_of(problem, types, options), common_cost_unit(types)};
    result.cost_unit = e.unit;
    result.names_proof = options.best_plan;

    std::vector<double> first_fit;
    if (options.best_plan && !options.stop_after_one) {
        const outcome seeded = seed_first_fit(e, model, result, first_fit);
        if (failed(seeded)) return seeded;
    }
    const outcome failure = generate_columns(e, model, result);
    if (failed(failure)) return failure;
    report_relaxation(out, result, options.stop_after_one);
    result.bound = plan_bound(e, result);
    // With several roll types a plan's cost is a sum of whole rolls' costs, and those sums may leave
    // a gap above the bound that rounding to the cost unit does not close (costs by width have no
    // decimal unit at all).
    if (options.best_plan && !options.stop_after_one && types.size() > 1)
        result.least_cost = least_cost_at_or_above(types, result.bound, result.least_cost_unit);

    if (!options.best_plan) return integer_phase(e, model, result);
    // After the several types' own pricing, which so runs as it would without it. Planned before
    // it, its patterns moved that pricing and the search after it, to no gain: on bench/run stock,
    // unlimited, 17 plans came out cheaper either way; limited, 6 before against 13 after; the
    // median time over one width's 2.71 / 3.00 before against 2.55 / 2.75 after.
    if (types.size() > 1 && !options.stop_after_one) {
        const outcome alone = seed_types_alone(e, model, result, start.patterns.size(), first_fit);
        if (failed(alone)) return alone;
    }
    const outcome searched = search_over_patterns(e, model.lp, true, true, std::move(first_fit), result);
    if (failed(searched)) return searched;
    report_integer_time(out, time_elapsed(model.lp));
    return {};
}

outcome finish_plan(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                    const colgen_options& options, plan& result) {
    // lp_solve's tolerances are absolute: on instances at the edge of what it resolves its integer
    // answer can cut less than the demand. A few pieces short are made up with whole rolls; any other
    // unsound plan is an error, never a result.
    const std::vector<double> labels = roll_labels_of(problem, types, options);
    settle_plan(out, problem, types, labels, result);
    outcome checked;
    checked.error = plan_fault(problem, types, result);
    if (failed(checked)) return checked;
    // A bound above a sound plan's cost is no bound: the plan is the better one.
    result.bound = std::min(result.bound, result.total_cost);
    report_plan(out, result, options.stop_after_one, labels);
    return {};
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
