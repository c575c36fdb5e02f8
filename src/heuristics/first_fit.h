// First fit decreasing over a demand: every piece into the first roll it fits, widest pieces first,
// computed by counts so that its work grows with the item types, not with the pieces.
#pragma once

#include <vector>

#include "master/master.h"
#include "problem/problem.h"

// Identical rolls of a first-fit packing, in the order first fit opened them.
struct roll_group {
    pattern cut;          // the pieces of each roll of the group, types in ascending order
    long long rolls = 0;  // how many rolls hold exactly these
};

// Packs demand[i] pieces of type i (demand 1..n) as first fit decreasing packs them one by one,
// and returns its rolls grouped. Widths must fit the roll.
std::vector<roll_group> first_fit_rolls(const problem_data& problem, const std::vector<long long>& demand);
