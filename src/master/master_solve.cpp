// Bounded master solves and their recovery.
#include "master/master_solve.h"

namespace {

// The stall is lp_solve's default simplex going round the degenerate vertices of a master reached
// by warm starts. Solved afresh with the primal simplex in both phases, such a master ends in a few
// times its size; Dantzig's rule, which takes another path, is the second try.
struct recovery_step {
    int simplex_type;
    int pivoting;
};

const recovery_step recovery_steps[] = {
    {SIMPLEX_PRIMAL_PRIMAL, PRICER_DEVEX | PRICE_ADAPTIVE},
    {SIMPLEX_PRIMAL_PRIMAL, PRICER_DANTZIG | PRICE_ADAPTIVE},
};

bool has_duals(lprec* lp, outcome& refused) {
    double* duals = nullptr;
    if (get_ptr_dual_solution(lp, &duals) && duals != nullptr) return true;
    refused = solver_fault("get_ptr_dual_solution");
    return false;
}

}  // namespace

long long master_iteration_budget(lprec* lp, long long per_size, long long base) {
    return per_size * (get_Nrows(lp) + get_Ncolumns(lp)) + base;
}

master_solve solve_unbounded_master(const problem_data& problem, const std::vector<roll_type>& types,
                                    const std::vector<pattern>& patterns,
                                    long long budget) {
    master_solve result;
    const pattern_set unbounded{patterns, std::vector<double>(patterns.size(), -1.0)};
    result.rebuilt = build_master_model(problem, unbounded, types, &result.refused);
    result.unbounded = true;
    if (!result.rebuilt) {
        result.status = NOMEMORY;
        return result;
    }
    result.status = solve_within(result.rebuilt.get(), budget, 0, result.stalled);
    return result;
}

master_solve solve_master(const problem_data& problem, const std::vector<roll_type>& types, lprec* lp,
                          const std::vector<pattern>& patterns,
                          const std::vector<double>& upper_bounds, long long budget, long long recovery_budget) {
    master_solve result;
    result.status = solve_within(lp, budget, 0, result.stalled);
    if (result.status == INFEASIBLE) {
        master_solve unbounded = solve_unbounded_master(problem, types, patterns, budget);
        if (!unbounded.stalled) return unbounded;
        result = std::move(unbounded);  // and recovered as a stalled solve is, without the bounds
    }
    if (!result.stalled) return result;
    const std::vector<double> bounds = result.unbounded ? std::vector<double>(patterns.size(), -1.0) : upper_bounds;
    const pattern_set columns{patterns, bounds};
    for (const recovery_step& step : recovery_steps) {
        result.rebuilt = build_master_model(problem, columns, types, &result.refused);
        if (!result.rebuilt) {
            result.status = NOMEMORY;
            return result;
        }
        lprec* fresh = result.rebuilt.get();
        set_simplextype(fresh, step.simplex_type);
        set_pivoting(fresh, step.pivoting);
        bool reached = false;
        result.status = solve_within(fresh, recovery_budget, 0, reached);
        // Later solves warm-start from this basis with lp_solve's usual simplex, as the run began.
        set_simplextype(fresh, get_simplextype(lp));
        set_pivoting(fresh, get_pivoting(lp));
        if (!reached && solve_succeeded(result.status)) {
            result.recovered = has_duals(fresh, result.refused);
            if (result.recovered || failed(result.refused)) return result;
        }
    }
    result.status = USERABORT;
    return result;
}
