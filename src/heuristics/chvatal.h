// The chvatal starting model: n greedy patterns, each withdrawing the type it would satisfy soonest.
#pragma once

#include "master/master.h"
#include "problem/problem.h"

// The n columns for an instance already ordered widest first, with their upper bounds.
pattern_set chvatal_patterns(const problem_data& problem);
