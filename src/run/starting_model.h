// The four starting-model builders of the option table: each prints its header, orders the instance
// as its heuristic needs, builds the master model from the heuristic's patterns and prints its listing.
// Each returns an empty handle where lp_solve cannot build the model.
#pragma once

#include <chrono>
#include <cstdio>

#include "heuristics/random_fill.h"
#include "master/solver.h"
#include "problem/problem.h"

// "/o", the default: one pattern per type, as many pieces of it as fit.
lp_handle one_cut_model(std::FILE* out, const problem_data& problem);

// "/c": orders the instance widest first; n greedy patterns.
lp_handle chvatal_model(std::FILE* out, problem_data& problem);

// "/f": orders the instance widest first; first-fit-decreasing patterns that cover every demand.
lp_handle ffd_model(std::FILE* out, problem_data& problem);

// "/p": orders the instance narrowest first; the best of five random-fill tries (fewer where a
// deadline is given and passes), whose roll count becomes the model's early-stop value.
lp_handle random_fill_model(std::FILE* out, problem_data& problem, draw_state& draws,
                            const std::chrono::steady_clock::time_point* deadline = nullptr);

// The same four, their listing naming roll_label (where it is not below 0) as the roll width of
// every pattern, as a run with several roll types ("/r:") prints it; where lp_solve cannot build the
// model, the call it refused is left in refused (if given).
lp_handle one_cut_model_labelled(std::FILE* out, const problem_data& problem, double roll_label, outcome* refused);
lp_handle chvatal_model_labelled(std::FILE* out, problem_data& problem, double roll_label, outcome* refused);
lp_handle ffd_model_labelled(std::FILE* out, problem_data& problem, double roll_label, outcome* refused);
lp_handle random_fill_model_labelled(std::FILE* out, problem_data& problem, draw_state& draws,
                                     const std::chrono::steady_clock::time_point* deadline, double roll_label,
                                     outcome* refused);
