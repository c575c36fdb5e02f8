// The chvatal starting model: n greedy patterns, each withdrawing the type it would satisfy soonest.
#pragma once

#include <cstdio>

#include "master/master.h"
#include "problem/problem.h"

// The n columns for an instance already ordered widest first, with their upper bounds.
pattern_set chvatal_patterns(const problem_data& problem);

// Prints the header, orders the instance widest first, builds the model, prints its listing and an
// empty line.
lp_handle chvatal_model(std::FILE* out, problem_data& problem);
