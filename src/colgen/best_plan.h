// The best-plan search of option "/b": a whole-roll plan at or next to the optimum, in place of the
// plain integer phase.
#pragma once

#include <chrono>
#include <cstdio>
#include <vector>

#include <lpsolve/lp_lib.h>

#include "colgen/pricing.h"
#include "problem/problem.h"

struct best_plan_settings {
    bool price = true;        // generate patterns on residual problems (not after "/1")
    double bound = 0.0;       // the relaxation's value rounded up: no plan can use fewer rolls
    bool has_deadline = false;
    std::chrono::steady_clock::time_point deadline;
    long long node_limit = 1000;  // branch-and-bound nodes, so that results do not depend on speed
    int backtrack_limit = 100;    // undone dive steps in each dive
};

struct best_plan {
    std::vector<double> rolls;  // rolls per column, index j-1 for column j
    double total = 0.0;
};

// Starting from the master model's patterns as column generation left them, dives: fixes rolls of
// the patterns the residual relaxation uses and solves the residual problem again, with patterns
// priced for it, until every demand is covered (first fit for what no pattern covers any more);
// then, if the best dive is above the bound, lets lp_solve's branch and bound over all patterns look
// for a better plan within the node limit. Patterns it creates are added to the model (ncol grows)
// and printed as "pat_N: WIDTH:COUNT ..." lines, then "Solving for integer..." and, if it runs, the
// branch and bound's own report. Every solve is bounded, so it always ends with a plan.
best_plan search_best_plan(std::FILE* out, const problem_data& problem, lprec* lp, int& ncol,
                           pricing_workspace& workspace, const best_plan_settings& settings);
