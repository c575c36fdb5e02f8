// The exact model of the set-up stage: one binary per pattern of a pool and a whole count of its
// rolls, solved by lp_solve's branch and bound within a count of nodes.
#include <algorithm>
#include <cmath>
#include <set>

#include "master/solver.h"
#include "search/exact_search.h"
#include "setups/setups.h"
#include "problem/limits.h"

namespace {

std::vector<int> key_of(const pattern& p) {
    std::vector<int> key{p.roll_type};
    for (const piece_count& c : p.pieces) {
        key.push_back(c.type);
        key.push_back(c.count);
    }
    return key;
}

// With one roll type, the most width a plan of at most `rolls` rolls may leave uncut: its rolls'
// width less the material of every piece demanded. Below 0 where there is no such bound.
double spare_width(const problem_data& problem, const std::vector<roll_type>& types, double rolls) {
    if (types.size() != 1) return -1;
    double material = 0;
    for (int i = 1; i <= problem.item_count; ++i) material += problem.widths[i] * problem.demands[i];
    return std::max(0.0, rolls * types[0].width - material);
}

// The most rolls of pattern p a plan better than the one in hand can cut: past them every piece of
// it is beyond its demand; no more than its roll type holds, than a cost cap pays for, nor than
// the spare width allows rolls with p's trim.
double most_rolls(const problem_data& problem, const std::vector<roll_type>& types, const setup_goal& goal,
                  double spare, const pattern& p) {
    double most = 0, used = 0;
    for (const piece_count& c : p.pieces) {
        most = std::max(most, std::ceil(problem.demands[c.type] / double(c.count)));
        used += c.count * problem.widths[c.type];
    }
    const roll_type& type = types[p.roll_type];
    if (limited(type)) most = std::min(most, static_cast<double>(type.count));
    if (goal.setup_cost <= 0 && type.cost > 0) most = std::min(most, std::floor(goal.cost_cap / type.cost + noise_slack));
    const double trim = type.width - used;
    if (spare >= 0 && trim > fit_slack * type.width) most = std::min(most, std::floor(spare / trim + noise_slack));
    return most;
}

}  // namespace

std::vector<pattern> setup_pool(const problem_data& problem, const std::vector<roll_type>& types,
                                const std::vector<pattern>& known, const cut_plan& plan,
                                const setup_settings& settings, bool& complete) {
    complete = true;
    std::vector<pattern> pool;
    std::set<std::vector<int>> seen;
    auto offer = [&](const pattern& p) {
        if (p.pieces.empty() || !pattern_fits(problem, types, p)) return;
        if (seen.insert(key_of(p)).second) pool.push_back(p);
    };
    for (const pattern& p : plan.patterns) offer(p);
    for (const pattern& p : known) offer(p);
    for (std::size_t k = 0; k < types.size(); ++k) {
        std::vector<pattern> all;
        if (maximal_patterns(problem, types, static_cast<int>(k), settings.enumeration_limit, all))
            for (const pattern& p : all) offer(p);
        else
            complete = false;
    }
    return pool;
}

outcome solve_exact_setups(const problem_data& problem, const std::vector<roll_type>& types, const setup_goal& goal,
                           const setup_settings& settings, const std::vector<pattern>& offered, cut_plan& plan,
                           bool& improved) {
    improved = false;
    const int n = problem.item_count;
    // The rolls a better plan may have: the plan's cost, or with a set-up cost the plan's value less
    // one set-up; the width they leave beside the pieces bounds each pattern's rolls by its trim.
    const double cost = cut_plan_cost(types, plan);
    const double room = goal.setup_cost > 0 ? cost + goal.setup_cost * (static_cast<double>(plan.patterns.size()) - 2)
                                            : cost;
    const double spare = types.size() == 1 && types[0].cost > 0
                             ? spare_width(problem, types, std::floor(room / types[0].cost + noise_slack))
                             : -1;
    std::vector<pattern> pool;
    std::vector<double> bounds;
    for (const pattern& p : offered) {
        const double most = most_rolls(problem, types, goal, spare, p);
        if (most < 1) continue;
        pool.push_back(p);
        bounds.push_back(most);
    }
    const int count = static_cast<int>(pool.size());
    // Columns 1..count say whether a pattern is cut, count+1..2count how many rolls: lp_solve
    // branches on the lowest column first, so on the set-ups before the rolls.
    if (count == 0) return {};
    lp_handle lp(make_lp(0, 2 * count));
    if (!lp) return solver_fault("make_lp");
    route_solver_report(lp.get(), nullptr);
    set_add_rowmode(lp.get(), TRUE);
    std::vector<std::vector<int>> by_type(n + 1);
    std::vector<std::vector<double>> pieces_by_type(n + 1);
    for (int j = 0; j < count; ++j)
        for (const piece_count& c : pool[j].pieces) {
            by_type[c.type].push_back(count + j + 1);
            pieces_by_type[c.type].push_back(c.count);
        }
    for (int i = 1; i <= n; ++i)
        if (!add_constraintex(lp.get(), static_cast<int>(by_type[i].size()), pieces_by_type[i].data(), by_type[i].data(),
                              GE, problem.demands[i]))
            return solver_fault("add_constraintex");
    for (std::size_t k = 0; k < types.size(); ++k) {
        if (!limited(types[k])) continue;
        std::vector<int> columns;
        for (int j = 0; j < count; ++j)
            if (pool[j].roll_type == static_cast<int>(k)) columns.push_back(count + j + 1);
        std::vector<double> ones(columns.size(), 1.0);
        if (!add_constraintex(lp.get(), static_cast<int>(columns.size()), ones.data(), columns.data(), LE,
                              static_cast<double>(types[k].count)))
            return solver_fault("add_constraintex");
    }
    std::vector<int> all(count);
    std::vector<double> costs(count);
    for (int j = 0; j < count; ++j) {
        all[j] = count + j + 1;
        costs[j] = types[pool[j].roll_type].cost;
    }
    if (goal.setup_cost <= 0 &&
        !add_constraintex(lp.get(), count, costs.data(), all.data(), LE,
                          goal.cost_cap + fit_slack * std::max(1.0, goal.cost_cap)))
        return solver_fault("add_constraintex");
    for (int j = 0; j < count; ++j) {
        double coefficients[2] = {1.0, -bounds[j]};
        int columns[2] = {count + j + 1, j + 1};
        if (!add_constraintex(lp.get(), 2, coefficients, columns, LE, 0.0)) return solver_fault("add_constraintex");
    }
    set_add_rowmode(lp.get(), FALSE);

    std::vector<double> objective(2 * count + 1, 0.0);
    for (int j = 0; j < count; ++j) {
        objective[j + 1] = goal.setup_cost > 0 ? goal.setup_cost : 1.0;
        if (goal.setup_cost > 0) objective[count + j + 1] = costs[j];
    }
    if (!set_obj_fn(lp.get(), objective.data())) return solver_fault("set_obj_fn");
    set_minim(lp.get());
    for (int j = 1; j <= count; ++j) {
        if (!set_binary(lp.get(), j, TRUE)) return solver_fault("set_binary");
        if (!set_int(lp.get(), count + j, TRUE)) return solver_fault("set_int");
    }

    // Only plans better than the one in hand are worth the nodes.
    const double current = goal.setup_cost > 0
                               ? cut_plan_cost(types, plan) + goal.setup_cost * static_cast<double>(plan.patterns.size())
                               : static_cast<double>(plan.patterns.size());
    set_obj_bound(lp.get(), goal.setup_cost > 0 ? current - whole_slack * std::max(1.0, current) : current - 0.5);
    // Closing a pattern first drives each dive to few patterns; its ceiling first opened them all and
    // found no plan better than the search's on the paper-mill example within 30,000 nodes.
    set_bb_floorfirst(lp.get(), BRANCH_FLOOR);
    set_bb_rule(lp.get(), NODE_FIRSTSELECT);
    const long long size = get_Nrows(lp.get()) + get_Ncolumns(lp.get());
    const long long nodes = std::max(settings.exact_min_nodes, settings.exact_work / size);
    // The deadline through the abort callback: lp_solve's own timeout counts whole seconds, at least one.
    const int status =
        solve_within(lp.get(), settings.exact_iterations, nodes, settings.has_deadline ? &settings.deadline : nullptr);
    // No plan better than the one in hand within the nodes (INFEASIBLE under the cutoff, or
    // USERABORT) is no failure: the plan in hand stays.
    if (!solve_succeeded(status)) return {};
    double* x = nullptr;
    if (!get_ptr_variables(lp.get(), &x) || !x) return solver_fault("get_ptr_variables");
    cut_plan found;
    std::vector<double> cut(n + 1, 0.0);
    for (int j = 0; j < count; ++j) {
        const double rolls = std::nearbyint(x[count + j]);
        if (std::fabs(rolls - x[count + j]) > whole_slack || rolls < 0) return {};
        if (rolls == 0) continue;
        found.patterns.push_back(pool[j]);
        found.rolls.push_back(static_cast<long long>(rolls));
        for (const piece_count& c : pool[j].pieces) cut[c.type] += rolls * c.count;
    }
    for (int i = 1; i <= n; ++i)
        if (cut[i] < problem.demands[i]) return {};
    drop_unneeded_rolls(problem, types, found);
    if (!improves(types, goal, found, plan)) return {};
    plan = std::move(found);
    improved = true;
    return {};
}
