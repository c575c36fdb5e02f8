// Packing by exact fills: with several roll widths, sets of pieces whose widths add up to exactly
// some roll's are plentiful, and a plan made of them wastes nothing; finding one is a search.
#pragma once

#include <vector>

#include "master/master.h"
#include "master/solver.h"
#include "problem/problem.h"
#include "search/exact_search.h"

struct fill_limits {
    long long work = 0;        // words of subset-sum tables built, over the whole search
    int alternatives = 0;      // fills tried for each roll
    int tries = 0;             // searches from the start, each with an equal share of the work
    long long table_words = 0; // the most words one roll's table may hold (its types times its capacity)
    long long pieces = 0;      // the most pieces the open demand may hold: one roll per search step
    const deadline_point* deadline = nullptr;  // none where null
};

// A plan cutting exactly the open demand (1..n) on the roll types, none cut more often than `stock`
// leaves of it (below 0 unlimited), that costs at most `target`. Roll by roll, it takes the widest
// piece left and, by a subset-sum table over the pieces left, the fills holding it that leave the
// least cost beyond what the pieces' width is worth at the cheapest cost per width (for costs by
// width: the least waste), the widest other pieces first; it backtracks, trying up to
// `alternatives` fills a roll, where the pieces left cannot be packed within the target. True with
// the plan (a pattern's rolls summed) and its cost; false with nothing claimed where no such plan was
// found within the limits, the widths are not whole at a scale the tables allow, a knife limit binds
// or the deadline passed.
bool exact_fill_plan(const problem_data& problem, const std::vector<roll_type>& types,
                     const std::vector<long long>& open, const std::vector<long long>& stock, double target,
                     const fill_limits& limits, std::vector<pattern_rolls>& plan, double& cost);
