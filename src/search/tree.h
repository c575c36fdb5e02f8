// The search tree of the best-plan search: branch and price over the residual problems, which
// proves a plan optimal where no bound of the relaxation does.
#pragma once

#include <vector>

#include "search/residual.h"

struct tree_result {
    bool exhausted = false;  // every node closed: no plan costs less than the one in hand
    long long nodes = 0;     // residual problems solved
};

// Branch and price from nothing fixed. A node is the rolls fixed so far and the most rolls some
// patterns may cut; its residual problem is solved with patterns priced for it (the knapsack bounded
// by the open demand), and its Lagrangian bound, with the fixed rolls' cost, bounds every plan below
// it. A node closes once that bound, rounded up to the cost unit, reaches the plan in hand (best, of
// cost total; empty and HUGE_VAL for none), and where its relaxation is whole the plan it makes is
// offered. An open node branches on the pattern its relaxation uses most (the fullest of those
// used as much), x rolls of it: at least x rounded up fixed (the left child), or at most one roll
// fewer in all (the right one). Nodes are
// taken in limited-discrepancy order: dives down left children, first from the root, then from
// every right child the dives before passed, those with fewer right children on their way first;
// each node's relaxation starts from its parent's last basis.
// Stops after settings.tree_nodes nodes, settings.tree_work simplex work or at the deadline;
// exhausted only where every node closed. Better plans replace best and total; a call lp_solve
// refuses ends it (in s.refused).
tree_result search_tree(search_state& s, const best_plan_settings& settings, bounded_pricing& pricing,
                        std::vector<double>& best, double& total);
