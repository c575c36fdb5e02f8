// The four starting models of the option table as a run starts from them: each prints its header,
// puts the instance in the order its heuristic chose, prints its patterns and builds the master
// model from them.
#pragma once

#include <chrono>
#include <cstdio>

#include "heuristics/starting_model.h"
#include "master/solver.h"
#include "problem/problem.h"

struct built_model {
    starting_model start;  // the heuristic's order and patterns; problem is left in that order
    lp_handle lp;          // the master built from the patterns; empty where lp_solve cannot build it
    outcome refused;       // then the call lp_solve refused
};

// The listing names roll_label as the roll width of every pattern, as a run with several roll types
// ("/r:") prints it; below 0 it names none.

// "/o", the default.
built_model one_cut_model(std::FILE* out, problem_data& problem, double roll_label = -1);

// "/c".
built_model chvatal_model(std::FILE* out, problem_data& problem, double roll_label = -1);

// "/f".
built_model ffd_model(std::FILE* out, problem_data& problem, double roll_label = -1);

// "/p": also lists the tries; the best try's roll count becomes the model's early-stop value.
built_model random_fill_model(std::FILE* out, problem_data& problem, draw_state& draws,
                              const std::chrono::steady_clock::time_point* deadline = nullptr,
                              double roll_label = -1);
