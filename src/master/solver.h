// lp_solve's plumbing: the owner of a model, solving within a budget, status names, and where the
// solver's own report goes. Nothing else in the program calls lp_solve's output functions.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <lpsolve/lp_lib.h>

struct lp_deleter {
    void operator()(lprec* lp) const { delete_lp(lp); }
};
// Sole owner of an lp_solve model; every model of the program lives in one of these.
using lp_handle = std::unique_ptr<lprec, lp_deleter>;

// What a step that calls lp_solve ended with: error is "" where nothing failed, else what did, as
// the run prints it after the file's name (a solve that ended in neither OPTIMAL nor SUBOPTIMAL, a
// call lp_solve refused, or an answer that is not a sound plan). Every such failure ends the run.
struct outcome {
    std::string error;
    int status = OPTIMAL;  // lp_solve's status where a solve failed
};

// Whether something failed: the one test every caller makes.
bool failed(const outcome& o);

// A solve that failed, with lp_solve's status and the phase it failed in ("master LP").
outcome solve_failed(int status, const char* phase);

// A call lp_solve refused: short of memory, in practice.
outcome solver_fault(const char* call);

// Solves, aborting (USERABORT, or SUBOPTIMAL with a solution in hand) after the given number of
// simplex iterations or branch-and-bound nodes; 0 means no limit.
int solve_within(lprec* lp, long long iterations, long long nodes);

// The same, and says whether the budget, not the solver, ended the solve; with depth above 0 the
// branch and bound is also stopped once it goes deeper than that many levels.
int solve_within(lprec* lp, long long iterations, long long nodes, bool& reached, int depth = 0);

// Whether a solve found a solution: OPTIMAL, or SUBOPTIMAL after an early stop.
bool solve_succeeded(int status);

// lp_solve's name for a status returned by solve, e.g. "INFEASIBLE".
const char* solve_status_name(int status);

// Sends the model's own reports (its integer-phase progress at verbosity 4) to out, in order with
// the program's lines there; a null out silences them.
void route_solver_report(lprec* lp, std::FILE* out);
