// Repacking a plan a few rolls at a time: with several roll types a plan's waste sits in a few rolls,
// and their pieces, pooled with those of a few others, often fit rolls of other widths with less.
#pragma once

#include <vector>

#include "search/best_plan.h"
#include "search/residual.h"

// Takes sets of rolls of the plan (rolls per column of s.patterns, of cost `total`), each a roll with
// waste and others drawn by a generator of fixed seed, and repacks their pieces on every roll type
// with the stock the rest of the plan leaves. Without plateaus: at most repack_tries sets, each of
// rolls with the most waste first and as many others as keep within repack_states states, solved
// exactly (exact_plan); a cheaper repacking replaces its rolls, its patterns added as columns. With
// plateaus (costs finer than the cheapest roll's, where plans a few width units of waste apart
// differ in cost): at most repack_moves sets, of repack_rolls_limit rolls growing by one up to
// repack_set_rolls once repack_stuck_sets in a row changed nothing (and there ending the search
// once as many in a row change nothing), each solved exactly within
// repack_states states or else packed by exact fills (exact_fill.h) within repack_fill_work words
// at no more than the set's cost; a repacking is taken where it is cheaper or, at the same cost,
// gathers the waste in fewer rolls; the plan becomes columns only where it ends cheaper. Either
// ends early at the bound or the least cost, and at the deadline. Returns false where lp_solve
// refused a column (in s.refused).
bool repack_rolls(search_state& s, const best_plan_settings& settings, bool plateaus, std::vector<double>& best,
                  double& total);
