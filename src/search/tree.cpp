// The search tree: branch and price over residual problems in limited-discrepancy order, branching
// on the rolls of one pattern, so that every node's pricing stays the knapsack bounded by the open
// demand.
#include "search/tree.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "plan/plan.h"
#include "search/exact_search.h"
#include "problem/limits.h"

namespace {

// One decision of the tree, a child of its parent node: the left child fixes `rolls` more rolls of
// the column, the right one allows at most rolls - 1 more than the parent had fixed. Nodes are kept
// as their decisions only, each the last of a chain back to the root, and rebuilt from it.
struct decision {
    int parent;    // the parent node's own decision; -1 for a child of the root
    int column;
    long long rolls;
    bool right;
    double bound;  // the parent's bound: no plan below costs less
    residual_basis basis;  // the parent's last basis, the child's start; kept for right children only
};

// What closes a node: with settings.lattice, the most a plan cheaper than the one in hand can cost,
// the largest total whole rolls add up to below its cost, found again whenever that cost falls.
struct close_test {
    const best_plan_settings& settings;
    const std::vector<roll_type>& types;
    double total = HUGE_VAL;  // the cost `below` was found for
    double below = -HUGE_VAL; // -HUGE_VAL where the totals have no measure to find it by
};

// Whether no plan of cost at least `bound` is cheaper than the plan in hand, of cost total.
bool closes(double bound, double total, close_test& test) {
    const best_plan_settings& settings = test.settings;
    if (total == HUGE_VAL || bound == -HUGE_VAL) return false;
    if (settings.lattice) {
        if (test.total != total) {
            test.total = total;
            test.below = largest_total_below(test.types, total);
        }
        if (test.below > -HUGE_VAL && bound - cost_tolerance(bound) > test.below) return true;
    }
    if (settings.unit > 0) return round_up_to_unit(bound, settings.unit) > total - settings.unit / 2;
    return bound >= total - cost_tolerance(total);
}

// The plan the node's relaxation makes where it is whole: the fixed rolls and its own; empty where
// some roll is not whole or the rolls do not cover the demand.
std::vector<double> whole_plan(const search_state& s, const std::vector<double>& x) {
    std::vector<double> rolls(s.fixed.begin(), s.fixed.end());
    for (std::size_t j = 0; j < x.size() && j < rolls.size(); ++j) {
        const double whole = std::floor(x[j] + 0.5);
        if (std::fabs(whole - x[j]) > whole_slack) return {};
        rolls[j] += whole;
    }
    return covers(s, rolls) ? rolls : std::vector<double>{};
}

// The column the node branches on: the one its relaxation uses most; -1 for none. Of columns used
// as much (within whole_slack), the one that fills most of its roll: a plan at the bound of a
// near-perfect packing leaves nearly no trim in any roll, and the first of the ties by column
// number depended on the order the patterns were priced in (Hard28_BPP40 reached its bound with
// the fullest, not with the first, once the patterns of the cuts were among them).
int branching_column(const search_state& s, const std::vector<double>& x) {
    auto filled = [&](int j) {
        const pattern& p = s.patterns[j];
        double used = 0;
        for (const piece_count& c : p.pieces) used += c.count * s.problem.widths[c.type];
        return used / s.types[p.roll_type].width;
    };
    int chosen = -1;
    for (std::size_t j = 0; j < x.size(); ++j) {
        if (!(x[j] > whole_slack)) continue;
        const int k = static_cast<int>(j);
        if (chosen < 0 || x[j] > x[chosen] + whole_slack ||
            (x[j] > x[chosen] - whole_slack && filled(k) > filled(chosen)))
            chosen = k;
    }
    return chosen;
}

// Where the open demand and the stock left make few enough states (settings.tree_exact_states),
// the cheapest plan of the residual problem by the exact search, whatever the node excludes: no
// plan below the node is cheaper, and the fixed rolls with it are a plan, offered as the one in
// hand. False where the residual is too large or the search gave up (the node is then solved as
// any other).
bool solved_exactly(search_state& s, const best_plan_settings& settings, std::vector<double>& best, double& total) {
    problem_data open = s.problem;
    double states = 1;
    long long pieces = 0;
    for (int i = 1; i <= open.item_count; ++i) {
        open.demands[i] = static_cast<int>(s.residual[i]);
        states *= static_cast<double>(s.residual[i]) + 1;
        pieces += s.residual[i];
    }
    std::vector<roll_type> left = s.types;
    for (std::size_t k = 0; k < left.size(); ++k) {
        left[k].count = s.remaining[k];
        if (limited(left[k])) states *= static_cast<double>(std::min(left[k].count, pieces)) + 1;
    }
    if (!(states <= static_cast<double>(settings.tree_exact_states))) return false;
    std::vector<pattern_rolls> plan;
    double cost = 0;
    if (!exact_plan(open, left, {settings.tree_exact_states, settings.tree_exact_nodes, settings.deadline}, plan, cost))
        return false;
    if (cost < HUGE_VAL && cost_of(s, s.fixed) + cost < total - slack(settings)) {
        std::vector<double> rolls(s.fixed.begin(), s.fixed.end());
        for (const pattern_rolls& r : plan) {
            const int j = search_column(s, r.p);
            if (j < 0) return true;  // the refused call ends the search
            rolls.resize(s.patterns.size(), 0.0);
            rolls[j] += static_cast<double>(r.rolls);
        }
        best = std::move(rolls);
        total = cost_of_rolls(s, best);
    }
    return true;
}

// Rebuilds the node of decision `last` (-1 for the root): the rolls it fixes and the most rolls of
// each column its plans may cut (-1 for any).
void rebuild_node(search_state& s, const std::vector<decision>& decisions, int last, std::vector<long long>& upper) {
    std::vector<int> chain;
    for (int d = last; d >= 0; d = decisions[d].parent) chain.push_back(d);
    std::fill(s.fixed.begin(), s.fixed.end(), 0);
    upper.assign(s.patterns.size(), -1);
    for (auto d = chain.rbegin(); d != chain.rend(); ++d) {
        const decision& b = decisions[*d];
        if (b.right) upper[b.column] = s.fixed[b.column] + b.rolls - 1;
        else s.fixed[b.column] += b.rolls;
    }
    update_residual(s);
}

}  // namespace

// The order is limited discrepancy: every node a dive reaches by left children alone comes before
// any that needs one right child more. On near-perfect packings (the relaxation rounded up is the
// optimum) depth first spent its nodes undoing the last rolls of the first dive, while the roll
// that was wrong lay near its top; one or two right turns anywhere along the dives find the plan.
// Each node is still solved once, so an exhausted tree costs the nodes depth first would.
tree_result search_tree(search_state& s, const best_plan_settings& settings, bounded_pricing& pricing,
                        std::vector<double>& best, double& total) {
    tree_result result;
    // Every node is priced to its end: the dives' work budget is theirs, and a knapsack that ran out
    // of its nodes there may end here.
    best_plan_settings node_settings = settings;
    node_settings.dive_work = LLONG_MAX;
    s.pricing = true;
    const long long work_start = s.work;
    std::vector<long long> upper;  // per column, the most rolls the node's plans may cut; -1 for any
    std::vector<decision> decisions;
    // The nodes still to dive from, by the right children on their way from the root, each list
    // in depth-first order (a deeper right child of one dive before a shallower one).
    std::vector<std::vector<int>> waiting{{-1}};
    std::vector<int> turned;  // the right children the current dive passed, shallowest first
    std::vector<double> x;
    // The last node's basis: the next node of a dive is its child and starts from it, at a few
    // dual simplex iterations where the slack basis takes hundreds.
    residual_basis basis;
    bool complete = true;  // no node was left without its subtree searched
    bool spent = false;    // the node budget or the deadline ended the search
    close_test test{settings, s.types};
    for (std::size_t level = 0; level < waiting.size() && !spent; ++level) {
        for (std::size_t next = 0; next < waiting[level].size() && !spent; ++next) {
            const int start = waiting[level][next];
            double bound = start < 0 ? -HUGE_VAL : decisions[start].bound;
            if (closes(bound, total, test)) continue;
            rebuild_node(s, decisions, start, upper);
            basis = start < 0 ? residual_basis{} : std::move(decisions[start].basis);
            int parent = start;
            turned.clear();
            // The dive: left children only, each right child passed left for the next level.
            for (;;) {
                if (past_deadline(settings.deadline) || result.nodes >= settings.tree_nodes ||
                    s.work - work_start >= settings.tree_work) {
                    complete = false;
                    spent = true;
                    break;
                }
                const double fixed_cost = cost_of(s, s.fixed);
                int column = -1;
                if (!residual_left(s)) {
                    if (fixed_cost < total - slack(settings)) {
                        best.assign(s.fixed.begin(), s.fixed.end());
                        total = fixed_cost;
                    }
                } else if (++result.nodes, solved_exactly(s, settings, best, total)) {
                    // The open demand is small: its cheapest plan, whatever the node excludes, closes it.
                    if (failed(s.refused)) return result;
                } else {
                    node_solve node;
                    double value = 0;
                    upper.resize(s.patterns.size(), -1);
                    node.upper = &upper;
                    const int status = solve_residual(s, node_settings, pricing, {}, x, value, &node, &basis);
                    if (failed(s.refused)) return result;
                    if (!solve_succeeded(status)) {
                        // Nothing proves such a node empty (its relaxation over the columns known may
                        // be infeasible where priced ones are not), so the tree no longer proves anything.
                        complete = false;
                    } else {
                        if (node.bound > -HUGE_VAL) bound = std::max(bound, fixed_cost + node.bound);
                        std::vector<double> plan = whole_plan(s, x);
                        if (!plan.empty()) {
                            const double cost = cost_of_rolls(s, plan);
                            if (cost < total - slack(settings)) {
                                best = std::move(plan);
                                total = cost;
                            }
                        }
                        if (!closes(bound, total, test)) {
                            column = branching_column(s, x);
                            if (column < 0) complete = false;
                        }
                    }
                }
                if (column < 0) break;
                // Rolls of the column: at least its relaxation's rounded up, or at most one fewer.
                // Where the open demand or the stock cannot take that many, the left child has no
                // plan and the right one is the dive's next node, no turn from it.
                upper.resize(s.patterns.size(), -1);
                const long long rolls = static_cast<long long>(std::ceil(x[column] - whole_slack));
                const bool left = rolls_allowed(s, column, rolls) == rolls;
                decisions.push_back({parent, column, rolls, true, bound, {}});
                if (left) {
                    decisions.back().basis = basis;
                    turned.push_back(static_cast<int>(decisions.size()) - 1);
                    decisions.push_back({parent, column, rolls, false, bound, {}});
                    s.fixed[column] += rolls;
                } else {
                    upper[column] = s.fixed[column] + rolls - 1;
                }
                parent = static_cast<int>(decisions.size()) - 1;
                update_residual(s);
            }
            if (!turned.empty()) {
                if (waiting.size() <= level + 1) waiting.emplace_back();
                waiting[level + 1].insert(waiting[level + 1].end(), turned.rbegin(), turned.rend());
            }
        }
    }
    result.exhausted = complete;
    std::fill(s.fixed.begin(), s.fixed.end(), 0);
    update_residual(s);
    return result;
}
