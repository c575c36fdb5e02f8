// lp_solve's knapsack: the reference every faster pricing must agree with.
#include <climits>
#include <cmath>

#include "colgen/pricing.h"
#include "master/solver.h"

namespace {

// Rounds a solver value to the nearest whole count; clamped so that a wild value cannot overflow.
int nearest_count(double x) {
    const double r = std::floor(x + 0.5);
    if (!(r > INT_MIN)) return INT_MIN;
    if (!(r < INT_MAX)) return INT_MAX;
    return static_cast<int>(r);
}

}  // namespace

namespace {

// lp_solve's branch and bound can wander without end on a knapsack whose relaxation lies a hair
// off a whole count (a width a hair above a whole fraction of the roll, with an item worth nothing
// beside it). No knapsack of a run that ends takes anywhere near this many nodes.
constexpr long long knapsack_node_budget = 2000000;

// Solves the knapsack over the types of `types` (1-based positions into the instance), whose duals
// and bounds are given. Fills counts (0..n-1) and the result; its status says whether it worked.
pricing_result solve_lp_knapsack(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                 const std::vector<long long>* bounds, const double* stop_at,
                                 const std::vector<int>& types, bool& over_budget) {
    const int n = problem.item_count;
    const int m = static_cast<int>(types.size());
    counts.assign(n, 0);
    over_budget = false;
    pricing_result result;
    // A model lp_solve cannot build is a model it has no memory for.
    result.status = NOMEMORY;
    lp_handle k(make_lp(0, m));
    if (!k) return result;
    set_verbose(k.get(), 0);
    std::vector<double> values(m + 1, 0.0), widths(m + 1, 0.0);
    bool built = true;
    for (int c = 1; c <= m && built; ++c) {
        const int i = types[c - 1];
        values[c] = duals[i];
        widths[c] = problem.widths[i];
        built = set_int(k.get(), c, TRUE) && (!bounds || set_upbo(k.get(), c, static_cast<double>((*bounds)[i])));
    }
    built = built && set_obj_fn(k.get(), values.data()) &&
            add_constraint(k.get(), widths.data(), LE, problem.roll_width);
    if (!built) return result;
    set_maxim(k.get());
    if (stop_at) set_break_at_value(k.get(), *stop_at);
    result.status = solve_within(k.get(), 0, knapsack_node_budget);
    result.seconds = time_elapsed(k.get());
    over_budget = get_total_nodes(k.get()) >= knapsack_node_budget;
    if (over_budget && result.status != OPTIMAL) result.status = USERABORT;
    if (!solve_succeeded(result.status)) return result;
    result.value = get_objective(k.get());
    double* vars = nullptr;
    if (!get_ptr_variables(k.get(), &vars) || !vars) {
        result.status = NOMEMORY;
        return result;
    }
    for (int c = 1; c <= m; ++c) counts[types[c - 1] - 1] = nearest_count(vars[c - 1]);
    return result;
}

}  // namespace

pricing_result price_pattern_lp(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                const std::vector<long long>* bounds, const double* stop_at) {
    std::vector<int> every(problem.item_count);
    for (int i = 1; i <= problem.item_count; ++i) every[i - 1] = i;
    bool over_budget = false;
    pricing_result result = solve_lp_knapsack(problem, duals, counts, bounds, stop_at, every, over_budget);
    if (!over_budget) return result;
    // Types worth nothing cannot raise the optimum, and without them lp_solve's search settles at
    // once on the knapsacks where it wandered.
    std::vector<int> paying;
    for (int i = 1; i <= problem.item_count; ++i)
        if (duals[i] > 0) paying.push_back(i);
    const double seconds = result.seconds;
    result = solve_lp_knapsack(problem, duals, counts, bounds, stop_at, paying, over_budget);
    result.seconds += seconds;
    return result;
}

pricing_result price_pattern(const problem_data& problem, const double* duals, std::vector<int>& counts) {
    return price_pattern_lp(problem, duals, counts, nullptr, nullptr);
}
