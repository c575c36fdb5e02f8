// lp_solve's plumbing: the owner of a model, solving within a budget, status names, and where the
// solver's own report goes. Nothing else in the program calls lp_solve's output functions.
#pragma once

#include <chrono>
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

// A wall-time bound ("/t:"); where a function takes a pointer to one, null means none.
using deadline_point = std::chrono::steady_clock::time_point;

// Whether the deadline, if any, has passed.
bool past_deadline(const deadline_point* deadline);

// What may end a solve before lp_solve does; each limit at 0, or no deadline, sets none.
struct solve_limits {
    long long iterations = 0;  // simplex iterations over the whole solve
    long long nodes = 0;       // branch-and-bound nodes
    // Simplex iterations since the node count last moved: a branch and bound that makes progress
    // moves it, while one node's relaxation that goes round degenerate vertices does not.
    long long stall_iterations = 0;
    const deadline_point* deadline = nullptr;
    int depth = 0;  // branch-and-bound levels, past which the search is stopped
};

// Which limit ended a solve early, if one did.
enum class solve_stop { none, iterations, nodes, stall, deadline, depth };

// Solves within the limits, aborting (USERABORT, or SUBOPTIMAL with a solution in hand) at the
// first one reached, and says which that was.
int solve_limited(lprec* lp, const solve_limits& limits, solve_stop& stop);

// The same for a count of iterations and nodes, and a deadline.
int solve_within(lprec* lp, long long iterations, long long nodes, const deadline_point* deadline = nullptr);

// The same, and says whether a limit, not the solver, ended the solve.
int solve_within(lprec* lp, long long iterations, long long nodes, bool& reached);

// Whether a solve found a solution: OPTIMAL, or SUBOPTIMAL after an early stop.
bool solve_succeeded(int status);

// lp_solve's name for a status returned by solve, e.g. "INFEASIBLE".
const char* solve_status_name(int status);

// Sends the model's own reports (its integer-phase progress at verbosity 4) to out, in order with
// the program's lines there; a null out silences them.
void route_solver_report(lprec* lp, std::FILE* out);
