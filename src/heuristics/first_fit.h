// First fit decreasing over a demand: every piece into the first roll it fits, widest pieces first,
// computed by counts so that its work grows with the item types, not with the pieces.
#pragma once

#include <vector>

#include "master/master.h"
#include "problem/problem.h"

// Identical rolls of a first-fit packing, in the order first fit opened them.
struct roll_group {
    pattern cut;          // the pieces of each roll of the group, types in ascending order, and its roll type
    long long rolls = 0;  // how many rolls hold exactly these
};

// Packs demand[i] pieces of type i (demand 1..n) as first fit decreasing packs them one by one: a
// piece goes into the first open roll where it fits (fits_width), else into a new roll of the
// cheapest stock per width that holds it and has rolls left (remaining[k], below 0 unlimited).
// Returns its rolls grouped; complete is false where the stock runs out before the demand does.
std::vector<roll_group> first_fit_rolls(const problem_data& problem, const std::vector<roll_type>& types,
                                        const std::vector<long long>& demand, std::vector<long long> remaining,
                                        bool& complete);
