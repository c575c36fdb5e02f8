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

pricing_result price_pattern_lp(const problem_data& problem, const double* duals, std::vector<int>& counts,
                                const std::vector<long long>* bounds, const double* stop_at) {
    const int n = problem.item_count;
    counts.assign(n, 0);
    pricing_result result;
    // A model lp_solve cannot build is a model it has no memory for.
    result.status = NOMEMORY;
    lp_handle k(make_lp(0, n));
    if (!k) return result;
    set_verbose(k.get(), 0);
    bool built = true;
    for (int i = 1; i <= n && built; ++i)
        built = set_int(k.get(), i, TRUE) && (!bounds || set_upbo(k.get(), i, static_cast<double>((*bounds)[i])));
    built = built && set_obj_fn(k.get(), const_cast<double*>(duals)) &&
            add_constraint(k.get(), const_cast<double*>(problem.widths.data()), LE, problem.roll_width);
    if (!built) return result;
    set_maxim(k.get());
    if (stop_at) set_break_at_value(k.get(), *stop_at);
    result.status = solve(k.get());
    result.seconds = time_elapsed(k.get());
    if (!solve_succeeded(result.status)) return result;
    result.value = get_objective(k.get());
    double* vars = nullptr;
    if (!get_ptr_variables(k.get(), &vars) || !vars) {
        result.status = NOMEMORY;
        return result;
    }
    for (int i = 1; i <= n; ++i) counts[i - 1] = nearest_count(vars[i - 1]);
    return result;
}

pricing_result price_pattern(const problem_data& problem, const double* duals, std::vector<int>& counts) {
    return price_pattern_lp(problem, duals, counts, nullptr, nullptr);
}
