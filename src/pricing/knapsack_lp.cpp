// lp_solve's knapsack: the reference every faster pricing must agree with.
#include <climits>
#include <cmath>

#include "pricing/pricing.h"
#include "master/solver.h"

namespace {

// Rounds a solver value to the nearest whole count; clamped so that a wild value cannot overflow.
int nearest_count(double x) {
    const double r = std::floor(x + 0.5);
    if (!(r > INT_MIN)) return INT_MIN;
    if (!(r < INT_MAX)) return INT_MAX;
    return static_cast<int>(r);
}

// The deepest a branch and bound over these types can go while each branch tightens a count's
// bounds, as branching on a fractional count does: a whole count of pieces of a type lies between 0
// and what fits, and the first branch on it bounds it. lp_solve goes deeper only where its
// tolerances let a count sit a hair off a bound it was just given (a width a hair above a whole
// fraction of the roll), and it then goes round without end, never reaching a pattern.
int progress_depth(const problem_data& problem, const std::vector<int>& types) {
    double depth = 1;
    for (int i : types) depth += std::floor(pattern_capacity(problem.roll_width) / problem.widths[i]) + 2;
    return depth < INT_MAX ? static_cast<int>(depth) : 0;
}

// Solves the knapsack over the types of `types` (1-based positions into the instance), whose duals
// and bounds are given. Fills counts (0..n-1) and the result; its status says whether it worked.
pricing_result solve_lp_knapsack(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                 const std::vector<long long>* bounds, const double* stop_at,
                                 const std::vector<int>& types, long long node_budget,
                                 const deadline_point* deadline, bool& over_budget) {
    const int n = problem.item_count;
    const int m = static_cast<int>(types.size());
    counts.assign(n, 0);
    over_budget = false;
    pricing_result result;
    // A model lp_solve cannot build is a model it has no memory for.
    result.status = NOMEMORY;
    lp_handle k(make_lp(0, m));
    if (!k) {
        result.refused = "make_lp";
        return result;
    }
    set_verbose(k.get(), 0);
    std::vector<double> values(m + 1, 0.0), widths(m + 1, 0.0);
    for (int c = 1; c <= m && !result.refused; ++c) {
        const int i = types[c - 1];
        values[c] = duals[i];
        widths[c] = problem.widths[i];
        if (!set_int(k.get(), c, TRUE))
            result.refused = "set_int";
        else if (bounds && !set_upbo(k.get(), c, static_cast<double>((*bounds)[i])))
            result.refused = "set_upbo";
    }
    if (!result.refused && !set_obj_fn(k.get(), values.data())) result.refused = "set_obj_fn";
    if (!result.refused && !add_constraint(k.get(), widths.data(), LE, problem.roll_width))
        result.refused = "add_constraint";
    // The knife limit, where it binds, as one more row: at most so many pieces in all.
    if (const long long knives = binding_knife_limit(problem); knives > 0 && !result.refused) {
        std::vector<double> ones(m + 1, 1.0);
        ones[0] = 0.0;
        if (!add_constraint(k.get(), ones.data(), LE, static_cast<double>(knives))) result.refused = "add_constraint";
    }
    if (result.refused) return result;
    set_maxim(k.get());
    if (stop_at) set_break_at_value(k.get(), *stop_at);
    solve_limits limits;
    limits.nodes = node_budget;
    limits.depth = progress_depth(problem, types);
    limits.deadline = deadline;
    solve_stop stop = solve_stop::none;
    result.status = solve_limited(k.get(), limits, stop);
    over_budget = stop != solve_stop::none;
    result.seconds = time_elapsed(k.get());
    if (over_budget && result.status != OPTIMAL) {
        // The search ran out of its nodes or its time: what it holds, if anything, is a pattern, not
        // the optimum.
        result.exact = false;
        if (result.status != SUBOPTIMAL) {
            result.status = SUBOPTIMAL;
            return result;
        }
    }
    if (!solve_succeeded(result.status)) return result;
    result.value = get_objective(k.get());
    double* vars = nullptr;
    if (!get_ptr_variables(k.get(), &vars) || !vars) {
        result.status = NOMEMORY;
        result.refused = "get_ptr_variables";
        return result;
    }
    for (int c = 1; c <= m; ++c) counts[types[c - 1] - 1] = nearest_count(vars[c - 1]);
    return result;
}

}  // namespace

pricing_result price_pattern_lp(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                const std::vector<long long>* bounds, const double* stop_at, long long node_budget,
                                const deadline_point* deadline) {
    std::vector<int> every(problem.item_count);
    for (int i = 1; i <= problem.item_count; ++i) every[i - 1] = i;
    bool over_budget = false;
    pricing_result result =
        solve_lp_knapsack(problem, duals, counts, bounds, stop_at, every, node_budget, deadline, over_budget);
    if (!over_budget || past_deadline(deadline)) return result;
    std::vector<int> paying;
    for (int i = 1; i <= problem.item_count; ++i)
        if (duals[i] > 0) paying.push_back(i);
    if (paying.size() == every.size()) return result;
    const double seconds = result.seconds;
    result = solve_lp_knapsack(problem, duals, counts, bounds, stop_at, paying, node_budget, deadline, over_budget);
    result.seconds += seconds;
    return result;
}

outcome knapsack_failure(const pricing_result& r) {
    if (r.refused) return solver_fault(r.refused);
    if (!solve_succeeded(r.status)) return solve_failed(r.status, "pricing knapsack");
    return {};
}
