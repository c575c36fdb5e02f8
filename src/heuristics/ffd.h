// The first-fit-decreasing starting model: greedy patterns, widest first, each used as often as it can be.
#pragma once

#include "master/master.h"
#include "problem/problem.h"

// The columns for an instance already ordered widest first, with their upper bounds; they cover
// every demand. Ends on every instance whose widths fit the roll.
pattern_set ffd_patterns(const problem_data& problem);
