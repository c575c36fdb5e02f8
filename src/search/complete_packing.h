// The complete packing search: a plan of cost at most a target that cuts exactly the open demand,
// or the proof that none does, roll by roll and without listing patterns (bin completion).
#pragma once

#include <vector>

#include "master/master.h"
#include "master/solver.h"
#include "problem/problem.h"
#include "search/exact_search.h"

struct completion_limits {
    long long nodes = 0;        // rolls tried, over the whole search
    long long work = 0;         // words of subset-sum tables built and of fills listed, over the whole search
    long long restart_nodes = 0;  // the first try's nodes, doubled at each new try (0: one try)
    long long fills = 0;        // fills listed for one roll; a roll with more proves nothing
    long long memo = 0;         // open demands remembered as having no packing
    long long table_words = 0;  // the most words one roll's subset-sum table may hold
    long long pieces = 0;       // the most pieces the open demand may hold
    long long cover_entries = 0;  // the widest open demand (scaled) the bound by rolls' capacities covers
    const deadline_point* deadline = nullptr;  // none where null
};

enum class completion_end {
    found,    // a plan within the target
    refuted,  // every roll's every fill tried: no plan costs the target or less
    stopped,  // at a limit or the deadline, or where the tables do not apply: nothing claimed
};

struct completion_result {
    completion_end end = completion_end::stopped;
    long long nodes = 0;
    long long work = 0;  // words of tables and fills, as the limits count them
};

// A plan cutting exactly the open demand (1..n) on the roll types, none cut more often than `stock`
// leaves of it (below 0 unlimited), that costs at most `target`, or the proof that none does. The
// widest piece left opens each roll, whose type and fill range over every set of open pieces with
// it that fits the roll and leaves the target reachable at the least cost per width (the waste
// budget), best first; a fill is skipped where another of the same roll is as good for any packing:
// the fill with a further piece that fits, or with one or two of its pieces (not the widest) swapped
// for a piece outside it, wider, that still fits. An open demand and stock already found to have
// no packing within as much cost is not searched again. Refuted only where the search ended by
// itself, every roll's fills listed in full; stopped where the widths are not whole at a scale the
// tables allow (on every roll type), a knife limit binds, or a limit or the deadline is reached.
completion_result complete_packing(const problem_data& problem, const std::vector<roll_type>& types,
                                   const std::vector<long long>& open, const std::vector<long long>& stock,
                                   double target, const completion_limits& limits, std::vector<pattern_rolls>& plan,
                                   double& cost);
