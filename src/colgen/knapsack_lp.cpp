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
    lp_handle k(make_lp(0, n));
    set_verbose(k.get(), 0);
    for (int i = 1; i <= n; ++i) {
        set_int(k.get(), i, TRUE);
        if (bounds) set_upbo(k.get(), i, static_cast<double>((*bounds)[i]));
    }
    set_obj_fn(k.get(), const_cast<double*>(duals));
    add_constraint(k.get(), const_cast<double*>(problem.widths.data()), LE, problem.roll_width);
    set_maxim(k.get());
    if (stop_at) set_break_at_value(k.get(), *stop_at);
    pricing_result result;
    result.status = solve(k.get());
    result.value = get_objective(k.get());
    result.seconds = time_elapsed(k.get());
    double* vars = nullptr;
    get_ptr_variables(k.get(), &vars);
    counts.assign(n, 0);
    for (int i = 1; i <= n; ++i) counts[i - 1] = nearest_count(vars[i - 1]);
    return result;
}

pricing_result price_pattern(const problem_data& problem, const double* duals, std::vector<int>& counts) {
    return price_pattern_lp(problem, duals, counts, nullptr, nullptr);
}
