// Master solves bounded by a count of simplex iterations, and the recovery of one that runs out.
#pragma once

#include <vector>

#include "master/master.h"

// The iteration budget of one master solve: per_size for every row and column of the model, plus
// base. A count, unlike a clock, gives the same run on any machine.
long long master_iteration_budget(lprec* lp, long long per_size, long long base);

struct master_solve {
    int status = NOTRUN;     // lp_solve's status of the solve that counts
    bool stalled = false;    // the first solve ran out of its iterations
    bool recovered = false;  // and a solve of the model built anew reached an optimum with duals
    bool unbounded = false;  // the model built anew has no upper bounds on its columns
    lp_handle rebuilt;       // the model built anew, once the first solve stalled; carries on the run
    outcome refused;         // a call lp_solve refused on the way, which ends the run
};

// A master whose columns cover every demand, as every master of a run does, is never infeasible,
// yet lp_solve finds some so at demands near 10^9: its scaling of the columns' upper bounds (each a
// demand over a count) leaves them beyond its absolute tolerances. The bounds only keep the integer
// phase from plans no optimum uses, so this builds the model anew without them and solves it within
// the budget; the model (unbounded set) is handed back whatever the status.
master_solve solve_unbounded_master(const problem_data& problem, const std::vector<roll_type>& types,
                                    const std::vector<pattern>& patterns,
                                    long long budget);

// Solves lp, whose columns are `patterns` with `upper_bounds` (below 0: none), within the budget.
// Where lp_solve finds it infeasible, solves it without its columns' bounds (solve_unbounded_master).
// Where it runs out, builds the model anew from them (a solve cut short may leave lp_solve's copy of the model altered) and solves that
// from the all-slack basis with the primal simplex, first under Devex pricing, then, on another
// fresh model, under Dantzig's rule, each within recovery_budget. The fresh model of the last try
// is handed back either way.
master_solve solve_master(const problem_data& problem, const std::vector<roll_type>& types, lprec* lp,
                          const std::vector<pattern>& patterns,
                          const std::vector<double>& upper_bounds, long long budget, long long recovery_budget);
