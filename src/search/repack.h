// Repacking a plan a few rolls at a time: with several roll types a plan's waste sits in a few rolls,
// and their pieces, pooled with those of a few others, often fit rolls of other widths with less.
#pragma once

#include <vector>

#include "search/best_plan.h"
#include "search/residual.h"

// Takes the rolls of the plan (rolls per column of s.patterns, of cost `total`) with the most waste,
// each with a few others drawn by a generator of fixed seed, and solves the pieces they cut exactly
// (exact_plan) on every roll type with the stock the rest of the plan leaves; where that costs less
// than those rolls, it replaces them, its patterns added as columns. At most repack_tries such
// sets, none of more than repack_states states; ends early at the bound or the deadline. Returns
// false where lp_solve refused a column (in s.refused).
bool repack_rolls(search_state& s, const best_plan_settings& settings, std::vector<double>& best, double& total);
