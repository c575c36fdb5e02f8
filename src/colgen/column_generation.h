// Column generation over the master model, the integer phase and the report of the plan.
#pragma once

#include <chrono>
#include <cstdio>

#include <lpsolve/lp_lib.h>

#include "problem/problem.h"

enum class pricing_method {
    fast,   // the dynamic program guides or replaces lp_solve's knapsack; same results
    plain,  // lp_solve's knapsack alone, the reference
};

struct colgen_options {
    bool stop_after_one = false;  // solve the starting model once, price nothing
    int column_limit = 1000;      // priced columns after which pricing ends unproven
    pricing_method pricing = pricing_method::fast;
    bool best_plan = false;  // search for the best plan instead of the plain integer phase
    bool has_deadline = false;  // a wall-time bound for a best-plan run ("/t:SECONDS")
    std::chrono::steady_clock::time_point deadline;
};

struct colgen_result {
    int status = OPTIMAL;         // OPTIMAL on success, else what the failing solve returned
    const char* phase = nullptr;  // the failing solve: "master LP", "pricing knapsack" or "integer"
};

// Prices and adds patterns until none is worth 1.000001 or more, then solves the patterns as an
// integer program and prints the plan. The model stays the caller's. On a solve that ends in neither
// OPTIMAL nor SUBOPTIMAL it stops at once and says which one failed.
colgen_result column_generation(std::FILE* out, const problem_data& problem, lprec* lp,
                                const colgen_options& options);

// lp_solve's name for a status returned by solve, e.g. "INFEASIBLE".
const char* solve_status_name(int status);
