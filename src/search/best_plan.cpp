// The best-plan search: residual rounding dives with a first-fit finish, then a bounded branch and
// bound over every pattern found.
#include "search/best_plan.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <numeric>
#include <random>

#include "heuristics/first_fit.h"
#include "report/report.h"
#include "search/complete_packing.h"
#include "search/cuts.h"
#include "search/exact_cover.h"
#include "search/exact_fill.h"
#include "search/exact_search.h"
#include "search/gap_patterns.h"
#include "search/repack.h"
#include "search/residual.h"
#include "search/tree.h"
#include "problem/limits.h"

namespace {

// At the bound, or at the least cost whole rolls add up to above it: no plan costs less.
bool at_bound(double cost, const best_plan_settings& settings) {
    return cost <= std::max(settings.bound, settings.least_cost) + slack(settings);
}

// Packs what is left first fit, widest pieces first, on the stock left, and fixes one column per
// distinct roll. False where the stock runs out first; stops where lp_solve refuses a column.
bool first_fit_finish(search_state& s) {
    bool complete = true;
    for (const roll_group& group : first_fit_rolls(s.problem, s.types, s.residual, s.remaining, complete)) {
        const pattern& p = group.cut;
        const int j = search_column(s, p);
        if (j < 0) return false;
        s.fixed[j] += group.rolls;
    }
    update_residual(s);
    return complete;
}


// Whether every cost is a whole number: then lp_solve's branch and bound may cut off every plan not
// a whole unit better than the one in hand. With fractional costs that cutoff lost cheaper plans
// (found by the tests' exhaustive solver), so there only a run to the end proves a plan.
bool whole_costs(const std::vector<roll_type>& types) {
    return std::all_of(types.begin(), types.end(), [](const roll_type& t) { return t.cost == std::floor(t.cost); });
}

// lp_solve's branch and bound over every pattern, for a plan cheaper than the one in hand (of cost
// `total`, or none where in_hand is false). Returns the rolls per column of a cheaper plan, or
// nothing (a call lp_solve refused in s.refused).
std::vector<double> improve_by_branch_and_bound(search_state& s, const best_plan_settings& settings, double total,
                                                bool in_hand) {
    lprec* lp = s.master;
    const int ncol = static_cast<int>(s.patterns.size());
    for (int j = 1; j <= ncol; ++j) {
        if (!set_int(lp, j, TRUE)) {
            s.refused = solver_fault("set_int");
            return {};
        }
    }
    // Any plan at the bound is optimal: stop there. Plans not better than the one in hand are cut off.
    set_break_at_value(lp, std::max(settings.bound, settings.least_cost) + slack(settings));
    if (in_hand && whole_costs(s.types)) set_obj_bound(lp, total - 0.5);
    set_bb_floorfirst(lp, BRANCH_CEILING);
    set_verbose(lp, 4);
    std::fflush(s.out);
    const long long size = get_Nrows(lp) + get_Ncolumns(lp);
    const long long iterations = std::min(branch_iterations_per_size * size + search_iterations_base,
                                          std::max(search_iterations_base, settings.branch_work / size));
    const int status = solve_within(lp, iterations, settings.node_limit, settings.deadline);
    set_verbose(lp, 0);
    if (!solve_succeeded(status)) return {};

    double* x = nullptr;
    if (!get_ptr_variables(lp, &x) || !x) {
        s.refused = solver_fault("get_ptr_variables");
        return {};
    }
    std::vector<double> rolls(ncol);
    for (int j = 0; j < ncol; ++j) {
        rolls[j] = std::floor(x[j] + 0.5);
        if (std::fabs(rolls[j] - x[j]) > whole_slack) return {};
    }
    if (!covers(s, rolls)) return {};
    if (in_hand && cost_of_rolls(s, rolls) > total - slack(settings)) return {};
    return rolls;
}

// Whether the plan's rolls keep within every limited roll type's count.
bool within_counts(const search_state& s, const std::vector<pattern_rolls>& plan) {
    std::vector<long long> used(s.types.size(), 0);
    for (const pattern_rolls& r : plan) used[r.p.roll_type] += r.rolls;
    for (std::size_t k = 0; k < s.types.size(); ++k)
        if (limited(s.types[k]) && used[k] > s.types[k].count) return false;
    return true;
}

// The exact search, where the instance is small enough: true where it proves the cheapest plan,
// which is then the plan in hand (best, of cost total) or replaces it, its patterns added where the
// master lacks them. The stock counts multiply its states; where they make too many, the instance
// on unlimited stock may still be small, and no plan costs less than its cheapest: that proves the
// plan in hand where it costs as much, and is the plan where it keeps within the counts. False, with
// nothing changed, where neither search ends or the relaxed one proves nothing; false too where
// lp_solve refuses a column (in s.refused).
bool solve_exactly(search_state& s, const best_plan_settings& settings, std::vector<double>& best, double& total) {
    const exact_limits limits{settings.exact_states, settings.exact_nodes, settings.deadline};
    std::vector<roll_type> types = s.types;
    if (!(exact_state_count(s.problem, types) <= static_cast<double>(limits.states)))
        for (roll_type& type : types) type.count = -1;
    const bool relaxed = !std::equal(types.begin(), types.end(), s.types.begin(),
                                     [](const roll_type& a, const roll_type& b) { return a.count == b.count; });
    std::vector<pattern_rolls> exact;
    double cost = 0;
    if (!exact_plan(s.problem, types, limits, exact, cost) || !(cost < HUGE_VAL)) return false;
    const bool in_hand = !best.empty();
    if (relaxed && !within_counts(s, exact)) return in_hand && cost >= total - slack(settings);
    if (!in_hand || cost < total - slack(settings)) {
        best.assign(s.patterns.size(), 0.0);
        if (!add_pattern_rolls(s, exact, best)) return false;
        total = cost_of_rolls(s, best);
    }
    return true;
}

// Packs what the fixed rolls leave open by exact fills (exact_fill.h), on the stock they leave, so
// that the plan costs at most target; fixes the fills' rolls, their patterns added to the search's.
// False where no such packing was found, or lp_solve refused a column (in s.refused).
bool fill_residual(search_state& s, const best_plan_settings& settings, double target) {
    const fill_limits limits{settings.fill_work, settings.fill_alternatives, settings.fill_tries, exact_fill_table_words,
                             exact_fill_pieces, settings.deadline};
    std::vector<pattern_rolls> plan;
    double cost = 0;
    if (!exact_fill_plan(s.problem, s.types, s.residual, s.remaining, target - cost_of(s, s.fixed), limits, plan, cost))
        return false;
    for (const pattern_rolls& r : plan) {
        const int j = search_column(s, r.p);
        if (j < 0) return false;
        s.fixed[j] += r.rolls;
    }
    update_residual(s);
    return true;
}

// How a dive turns the residual relaxation into fixed rolls.
enum class rounding {
    whole_parts,  // the whole part of every pattern used at least once; else one roll of the most used
    one_roll,     // one roll of the most used pattern only, then solve again
};

// One dive from an empty plan: fix rolls by the rule, solve the residual problem again, repeat; what
// no pattern of the relaxation covers any more is packed first fit. Where the rolls fixed plus the
// residual relaxation rounded up exceed the bound, the last step is undone and its pattern excluded
// there, up to `backtracks` times in all, until the dives' work reaches work_cap. Where settings
// abandon dives, ends once the fixed rolls and the residual's bound cost as much as `beat` (the plan
// in hand's cost, HUGE_VAL for none). Leaves the plan in s.fixed; false where the stock runs out
// before the demand or the dive was abandoned, and at once where lp_solve refuses a call.
bool dive(search_state& s, const best_plan_settings& settings, bounded_pricing& pricing, rounding rule,
          int backtracks, long long work_cap, double beat) {
    struct step {
        std::vector<std::pair<int, long long>> fixes;
        std::vector<int> excluded;  // patterns tried at this step and undone
        residual_basis basis;       // the basis of the solve the step was taken from
    };
    std::vector<step> steps;
    std::vector<int> excluded;  // for the step about to be taken
    std::fill(s.fixed.begin(), s.fixed.end(), 0);
    update_residual(s);
    std::vector<double> x;
    double value = 0;
    residual_basis basis;  // the last residual solve's, where settings start each from it
    // Where settings start each step from the last one's solve and a one-roll step fixed a roll of
    // a pattern the relaxation cut at least once, while every pattern it still cuts fits what is
    // open, the last solution less that roll is one of the new residual problem, at the same duals
    // and so optimal: it stands for the solve. (Keeping whole parts so too, in the whole-parts
    // dive, proved one plan fewer on each variant of bench/run stock.)
    bool reuse = false;
    // One roll a step for so many steps, then whole parts: a plan of 10^8 rolls is not fixed one
    // roll at a time.
    long long one_roll_steps = 0;
    // Past the dive's work what is left is packed first fit: the whole parts the last step fixed
    // leave it small.
    while (residual_left(s) && !past_deadline(settings.deadline) && !dive_work_spent(s, settings) &&
           s.work < work_cap) {
        double lower = -HUGE_VAL;
        int status = OPTIMAL;
        if (!reuse)
            status = solve_residual(s, settings, pricing, excluded, x, value, nullptr,
                                    settings.warm_start ? &basis : nullptr, settings.abandon_dives ? &lower : nullptr);
        reuse = false;
        if (failed(s.refused)) return false;
        // Without the patterns excluded here no plan may be left (the residual problem is then
        // infeasible): that step is undone as one whose bound is exceeded. Any other failure (the
        // simplex over its iteration budget) ends the dive, and what is left is packed first fit.
        const bool infeasible = status == INFEASIBLE;
        const bool can_undo = backtracks > 0 && !steps.empty();
        if (!solve_succeeded(status) && !(infeasible && can_undo)) break;
        if (can_undo && (infeasible || cost_of(s, s.fixed) + round_up_to_unit(value, settings.unit) >
                                           settings.bound + slack(settings))) {
            --backtracks;
            step last = std::move(steps.back());
            steps.pop_back();
            for (const auto& [j, rolls] : last.fixes) s.fixed[j] -= rolls;
            excluded = std::move(last.excluded);
            // Solved again from the basis the step was taken from, not the deeper one it left:
            // from that one the dives ended on dearer plans (bench/run stock, unlimited stock).
            if (!last.basis.empty()) basis = std::move(last.basis);
            excluded.push_back(last.fixes.front().first);
            update_residual(s);
            continue;
        }
        // Past the bound the last step, where it can be, was undone above: its siblings may still
        // beat the plan in hand, the rolls below it cannot.
        if (lower > -HUGE_VAL && cost_of(s, s.fixed) + lower >= beat - slack(settings)) return false;

        const int ncol = static_cast<int>(s.patterns.size());
        std::vector<int> order;
        for (int j = 0; j < ncol; ++j)
            if (x[j] > whole_slack) order.push_back(j);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x[a] > x[b]; });
        step taken;
        taken.excluded = std::move(excluded);
        if (settings.warm_start && backtracks > 0) taken.basis = basis;
        excluded.clear();
        // With one width the dive's work budget bounds it and plans of more rolls than the limit
        // need every step (Belov_gau3, 1,066 rolls, reaches its optimum only so); with several
        // widths the cheap residual solves of huge demands never reach that budget.
        const bool one_roll = rule == rounding::one_roll &&
                              (s.types.size() == 1 || one_roll_steps++ < one_roll_step_limit);
        for (int j : order) {
            if (one_roll && !taken.fixes.empty()) break;
            // The whole part, or one roll where nothing has a whole part, but never more rolls than
            // the residual still needs of every type in the pattern, nor than its stock has left.
            const long long wanted =
                one_roll ? 1 : static_cast<long long>(std::floor(x[j] + whole_slack));
            if (wanted == 0) continue;
            const long long rolls = rolls_allowed(s, j, wanted);
            if (rolls <= 0) continue;
            s.fixed[j] += rolls;
            taken.fixes.emplace_back(j, rolls);
            update_residual(s);
        }
        if (taken.fixes.empty()) {
            for (int j : order) {
                if (rolls_allowed(s, j, 1) <= 0) continue;
                ++s.fixed[j];
                taken.fixes.emplace_back(j, 1);
                update_residual(s);
                break;
            }
            if (taken.fixes.empty()) break;
        }
        if (settings.warm_start && one_roll && taken.fixes.size() == 1 && taken.fixes[0].second == 1) {
            const int j = taken.fixes[0].first;
            reuse = x[j] >= 1 - whole_slack;
            x[j] = std::max(0.0, x[j] - 1);
            for (std::size_t c = 0; c < x.size() && reuse; ++c)
                reuse = !(x[c] > whole_slack) || rolls_allowed(s, static_cast<int>(c), 1) >= 1;
            value -= s.types[s.patterns[j].roll_type].cost;
        }
        steps.push_back(std::move(taken));
    }
    return !residual_left(s) || first_fit_finish(s);
}

// The duals of the listing within the gap, besides the root's as its pricing left them (root): the
// average of settings.gap_vertices vertices of the root relaxation's duals, each priced out, the
// first at the demand as it is, the others with each demand raised by a share of gap_dual_raise
// drawn at random (which moves the simplex to another vertex, of the optimal face or near it), then
// the root's and the vertices themselves. Under optimal duals a plan at the bound cuts only
// patterns of reduced cost 0, and under their average a pattern's is 0 only where it is under every
// one: on Hard28_BPP175 the root's duals leave more than 300,000 patterns within the gap, the
// average of eight vertices 408 and their tests together 379. The average's rho is priced again
// over every pattern, so its bound holds whatever rounding the averaging did. False where lp_solve
// refused a call (in s.refused).
bool gap_dual_sets(search_state& s, const best_plan_settings& settings, bounded_pricing& pricing,
                   const gap_duals& root, std::vector<gap_duals>& sets) {
    const int n = s.problem.item_count;
    sets.clear();
    std::vector<gap_duals> vertices;
    std::mt19937 random(1);
    std::vector<double> raise(n + 1, 0.0);
    for (int v = 0; v < settings.gap_vertices && !past_deadline(settings.deadline); ++v) {
        node_solve vertex;
        vertex.priced_out = true;
        if (v > 0) {
            for (int i = 1; i <= n; ++i) raise[i] = gap_dual_raise * static_cast<double>(random()) / 4294967296.0;
            vertex.raise = &raise;
        }
        std::vector<double> x;
        double value = 0;
        const int status = solve_residual(s, settings, pricing, {}, x, value, &vertex);
        if (failed(s.refused)) return false;
        if (solve_succeeded(status) && !vertex.duals.demand.empty()) vertices.push_back(std::move(vertex.duals));
    }
    if (!vertices.empty()) {
        gap_duals average;
        average.demand.assign(n + 1, 0.0);
        average.stock.assign(s.types.size(), 0.0);
        const double share = 1.0 / static_cast<double>(vertices.size());
        for (const gap_duals& v : vertices) {
            for (int i = 1; i <= n; ++i) average.demand[i] += share * v.demand[i] / v.rho;
            for (std::size_t k = 0; k < v.stock.size() && k < average.stock.size(); ++k)
                average.stock[k] += share * v.stock[k] / v.rho;
        }
        if (price_gap_duals(s, pricing, average, settings.deadline)) sets.push_back(std::move(average));
    }
    sets.push_back(root);
    sets.insert(sets.end(), vertices.begin(), vertices.end());
    return true;
}

// The relaxation of the whole demand, priced to its end (its settings' dive work unbounded): its
// duals, in root, bound every plan. False where it did not end optimal or lp_solve refused a call
// (in s.refused).
bool solve_root(search_state& s, const best_plan_settings& settings, bounded_pricing& pricing, gap_duals& root) {
    s.pricing = true;
    std::fill(s.fixed.begin(), s.fixed.end(), 0);
    update_residual(s);
    node_solve solve;
    std::vector<double> x;
    double value = 0;
    const int status = solve_residual(s, settings, pricing, {}, x, value, &solve);
    if (failed(s.refused) || !solve_succeeded(status)) return false;
    root = std::move(solve.duals);
    return true;
}

// Takes a plan of the patterns within the gap (cheaper than the one in hand, best of cost total)
// as the one in hand, its patterns added to the search's; false where lp_solve refused one (in
// s.refused).
bool adopt_plan(search_state& s, const std::vector<pattern_rolls>& plan, std::vector<double>& best, double& total) {
    std::vector<double> found(s.patterns.size(), 0.0);
    if (!add_pattern_rolls(s, plan, found)) return false;
    best = std::move(found);
    total = cost_of_rolls(s, best);
    return true;
}

// The tree over the patterns within the gap (gap_patterns.h): the root's relaxation, priced to its
// end, gives the duals (with gap_dual_sets' others); every plan cheaper than the one in hand (best,
// of cost total), which costs at most target, cuts only patterns whose reduced cost under each fits
// between target and their bound, and where those are few the tree over them alone, priced no
// further, closes its nodes on bounds that count every column's upper bound. A better plan it finds
// replaces best, its patterns added to the search's.
// Returns the tree's result with the patterns it searched (none where there were too many to list);
// a call lp_solve refuses ends it (in s.refused).
tree_result search_within_gap(search_state& s, const best_plan_settings& settings, bounded_pricing& pricing,
                              double target, std::vector<double>& best, double& total, long long& within_gap) {
    within_gap = 0;
    if (settings.tree_nodes < 1) return {};
    std::vector<pattern> patterns;
    // Where the material's duals alone leave too many patterns, the root's solve priced to its end
    // is not paid: with costs by width the relaxation is nearly always the material's bound.
    if (settings.material_gap_patterns > 0) {
        const gap_limits material{settings.material_gap_patterns, settings.gap_nodes, settings.gap_cells, settings.deadline};
        if (!patterns_within_gap(s.problem, s.types, {}, target, material, patterns)) return {};
    }
    best_plan_settings root_settings = settings;
    root_settings.dive_work = LLONG_MAX;
    gap_duals root;
    if (!solve_root(s, root_settings, pricing, root)) return {};
    std::vector<gap_duals> sets;
    if (!gap_dual_sets(s, root_settings, pricing, root, sets)) return {};
    const gap_limits limits{settings.gap_patterns, settings.gap_nodes, settings.gap_cells, settings.deadline};
    if (!patterns_within_gap(s.problem, s.types, sets, target, limits, patterns)) return {};
    // None at all: the root's bound alone closes it, as it would the tree's root.
    if (patterns.empty()) return {true, 1};
    within_gap = static_cast<long long>(patterns.size());
    search_state within = make_search_state(s.out, s.problem, s.types, s.roll_labels, nullptr, patterns);
    within.complete = true;
    std::vector<double> rolls;
    double cost = total;
    const tree_result tree = search_tree(within, settings, pricing, rolls, cost);
    if (failed(within.refused)) {
        s.refused = within.refused;
        return {};
    }
    if (!rolls.empty() && cost < total - slack(settings)) {
        std::vector<pattern_rolls> plan;
        for (std::size_t j = 0; j < rolls.size(); ++j)
            if (rolls[j] > 0) plan.push_back({patterns[j], static_cast<long long>(std::llround(rolls[j]))});
        return adopt_plan(s, plan, best, total) ? tree : tree_result{};
    }
    if (tree.exhausted || settings.cover_nodes < 1 || past_deadline(settings.deadline)) return tree;
    // Where the tree neither closes nor finds a cheaper plan, the search for one that cuts the demand
    // exactly from these patterns, with equalities where the tree's rows are at least the demand,
    // may close: Hard28_BPP175's in 25 nodes, where the tree's 8,000 (and 33,625) do not. It runs
    // after the tree, whose dives found the cheaper plans of Hard28_BPP13 and _709 in a tenth of its
    // time, and whose proofs of Hard28_BPP14 and Belov53NIRUP_12000108_0035 it did not shorten by
    // more than the load's noise.
    const long long size = s.problem.item_count * 3 + static_cast<long long>(s.types.size() + patterns.size());
    const cover_limits budget{settings.cover_nodes, cover_iterations_per_size * size + cover_iterations_base,
                              settings.deadline};
    cover_result cover = cover_exactly(s.problem, s.types, patterns, target, budget);
    if (failed(cover.refused)) {
        s.refused = cover.refused;
        return {};
    }
    if (cover.exhausted) return {true, cover.nodes};
    std::vector<pattern_rolls> plan;
    for (std::size_t j = 0; j < cover.rolls.size(); ++j)
        if (cover.rolls[j] > 0) plan.push_back({patterns[j], cover.rolls[j]});
    if (!plan.empty()) adopt_plan(s, plan, best, total);
    return tree;
}

// What the climb over the totals whole rolls add up to proved.
struct climb_result {
    double bound = -HUGE_VAL;  // no plan costs less: the total above those whose search closed
    int totals = 0;            // the totals whose search closed
    long long nodes = 0;       // nodes of the searches over them all
};

// The climb over the totals whole rolls add up to, from the least cost up while below the plan in
// hand (best, of cost total): a plan of cost at most a total T, its surplus pieces dropped (its
// cost unchanged), cuts the demand exactly, and every pattern it cuts has a reduced cost of at most
// T less the duals' bound (gap_patterns.h); so the search for an exact cut over those patterns
// (exact_cover.h), exhausted, proves that no plan costs T or less, and the climb goes on to the next
// total. A plan it finds costs at most T and is then the cheapest, every total below having closed,
// and replaces the plan in hand; the plan in hand is proven too once the climb reaches its cost.
// The material's duals list the patterns first; where they leave more than settings.climb_patterns,
// the root's duals and their vertices' average (gap_dual_sets, solved once) with them. Ends, having
// proved what it proved, at its limits, where a listing fails, or where a search ends neither way;
// false where lp_solve refused a call (in s.refused).
bool climb_lattice(search_state& s, const best_plan_settings& settings, bounded_pricing& pricing,
                   std::vector<double>& best, double& total, climb_result& climb) {
    double unit = 0;
    double target = least_cost_at_or_above(s.types, settings.least_cost, unit);
    std::vector<gap_duals> root;
    bool rooted = false;
    const long long size = s.problem.item_count * 3 + static_cast<long long>(s.types.size());
    long long work = 0;  // nodes times the patterns of their search
    for (int step = 0; step < settings.climb_totals && target > -HUGE_VAL && target < total - slack(settings) &&
                       climb.nodes < settings.climb_nodes && !past_deadline(settings.deadline);
         ++step) {
        const gap_limits limits{settings.climb_patterns, settings.gap_nodes, settings.gap_cells, settings.deadline};
        std::vector<pattern> patterns;
        bool listed = patterns_within_gap(s.problem, s.types, {}, target, limits, patterns);
        // Where the tables cannot hold the root's duals beside the material's, the listing under
        // them refuses at once, unless their bound lies above the total: the root's solves are not
        // paid for that (Scholl3 with more widths on bench/run stock: 2.4 to 3.6 s of a run, for a
        // listing refused each time).
        if (!listed && !rooted && !gap_tables_fit(s.problem, s.types, true, settings.gap_cells)) break;
        if (!listed && !rooted) {
            rooted = true;
            best_plan_settings root_settings = settings;
            root_settings.dive_work = LLONG_MAX;
            gap_duals duals;
            if (solve_root(s, root_settings, pricing, duals) && !gap_dual_sets(s, root_settings, pricing, duals, root))
                return false;
            if (failed(s.refused)) return false;
        }
        if (!listed && !root.empty()) listed = patterns_within_gap(s.problem, s.types, root, target, limits, patterns);
        if (!listed) break;
        const long long iterations = cover_iterations_per_size * (size + static_cast<long long>(patterns.size())) +
                                     cover_iterations_base;
        // A node's program is over every pattern listed: its nodes are paid for by their columns.
        const long long columns = std::max<long long>(1, static_cast<long long>(patterns.size()));
        const long long nodes = std::min(settings.climb_nodes - climb.nodes, (settings.climb_work - work) / columns);
        if (nodes < 1) break;
        const cover_limits budget{nodes, iterations, settings.deadline, true};
        const cover_result cover = cover_exactly(s.problem, s.types, patterns, target, budget);
        if (failed(cover.refused)) {
            s.refused = cover.refused;
            return false;
        }
        climb.nodes += cover.nodes;
        work += cover.nodes * columns;
        if (!cover.rolls.empty()) {
            std::vector<pattern_rolls> plan;
            for (std::size_t j = 0; j < cover.rolls.size(); ++j)
                if (cover.rolls[j] > 0) plan.push_back({patterns[j], cover.rolls[j]});
            return adopt_plan(s, plan, best, total);
        }
        if (!cover.exhausted) break;
        ++climb.totals;
        target = least_cost_at_or_above(s.types, target + unit / 2, unit);
        climb.bound = target;
    }
    return true;
}

// What the complete packing searches at the totals whole rolls add up to proved.
struct completion_climb {
    double bound = -HUGE_VAL;  // no plan costs less: the total above those refuted
    int totals = 0;            // the totals refuted
    long long nodes = 0;       // nodes of the searches over them all
};

// The complete packing searches (complete_packing.h) at the totals whole rolls add up to, from the
// least cost up while below the plan in hand (best, of cost total): a plan of cost at most a total,
// its surplus pieces dropped (its cost unchanged), packs the demand exactly within it, so a search
// that refutes a total proves that no plan costs it or less, and the next is searched. A plan found
// at a total is the cheapest, every total below refuted, and replaces the plan in hand; the plan in
// hand is proven too once the refuted totals reach its cost. Ends, having proved what it proved, at
// its limits or where a search is cut short; false where lp_solve refused a column (in s.refused).
bool climb_by_packing(search_state& s, const best_plan_settings& settings, std::vector<double>& best, double& total,
                      completion_climb& climb) {
    double unit = 0;
    double target = least_cost_at_or_above(s.types, settings.least_cost, unit);
    std::vector<long long> demand(static_cast<std::size_t>(s.problem.item_count) + 1, 0), stock;
    for (int i = 1; i <= s.problem.item_count; ++i) demand[i] = s.problem.demands[i];
    for (const roll_type& type : s.types) stock.push_back(limited(type) ? type.count : -1);
    long long work = 0;
    for (int step = 0; step < settings.climb_totals && target > -HUGE_VAL && target < total - slack(settings) &&
                       climb.nodes < settings.completion_nodes && work < completion_work_limit &&
                       !past_deadline(settings.deadline);
         ++step) {
        const completion_limits limits{settings.completion_nodes - climb.nodes, completion_work_limit - work,
                                       completion_restart_nodes, settings.completion_fills,
                                       settings.completion_memo, exact_fill_table_words, exact_fill_pieces,
                                       completion_cover_entries, settings.deadline};
        std::vector<pattern_rolls> plan;
        double cost = 0;
        const completion_result result = complete_packing(s.problem, s.types, demand, stock, target, limits, plan, cost);
        climb.nodes += result.nodes;
        work += result.work;
        if (result.end == completion_end::found) return cost < total - slack(settings) ? adopt_plan(s, plan, best, total) : true;
        if (result.end != completion_end::refuted) break;
        ++climb.totals;
        target = least_cost_at_or_above(s.types, target + unit / 2, unit);
        climb.bound = target;
    }
    return true;
}

}  // namespace

outcome search_best_plan(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                         const std::vector<double>& roll_labels, lprec* lp, bool fast_pricing,
                         const best_plan_settings& settings, plan& result) {
    search_state s = make_search_state(out, problem, types, roll_labels, lp, result.patterns);
    bounded_pricing pricing = make_bounded_pricing(problem, types, fast_pricing);

    // Rounding the residual relaxation up to the cost unit tells a lost roll only where the unit is
    // as large as the cheapest roll's cost (whole costs, as with one width); with finer units nearly
    // every step lies above the bound, and undoing steps throws good patterns away. There the two
    // dives undo nothing, and a third, one roll at a time, undoes a step at most fine_backtrack_limit
    // times: it reaches the bound where some plan does, and where none does it is abandoned once it
    // cannot beat the plan in hand.
    const double cheapest =
        std::min_element(types.begin(), types.end(), [](const roll_type& a, const roll_type& b) {
            return a.cost < b.cost;
        })->cost;
    const bool coarse_unit = settings.unit > 0 && settings.unit >= cheapest - noise_slack;
    struct dive_kind {
        rounding rule;
        int backtracks;
    };
    std::vector<dive_kind> dives{{rounding::whole_parts, coarse_unit ? settings.backtrack_limit : 0},
                                 {rounding::one_roll, coarse_unit ? settings.backtrack_limit : 0}};
    if (!coarse_unit && settings.fine_backtrack_limit > 0)
        dives.push_back({rounding::one_roll, settings.fine_backtrack_limit});

    // The plan in hand, if any, is the one to beat; at the bound no dive is needed.
    std::vector<double> best = settings.incumbent;
    double total = cost_of_rolls(s, best);
    // With costs by width the relaxation is nearly always the material's bound, and only a plan
    // that wastes (next to) nothing meets the least cost whole rolls add up to above it. The dives
    // fix patterns without waste and leave what waste there is to their last rolls; over the whole
    // demand, with several widths to fill exactly, such a plan is often found at once.
    const bool fill = settings.exact_fill && settings.fill_work > 0 && !coarse_unit && types.size() > 1;
    // Packs the whole demand for a plan of cost at most target, which replaces the plan in hand.
    auto fill_whole = [&](double target) {
        std::fill(s.fixed.begin(), s.fixed.end(), 0);
        update_residual(s);
        if (fill_residual(s, settings, target) && (best.empty() || cost_of(s, s.fixed) < total - slack(settings))) {
            total = cost_of(s, s.fixed);
            best.assign(s.fixed.begin(), s.fixed.end());
        }
        return !failed(s.refused);
    };
    for (const auto& [rule, backtracks] : dives) {
        if (!best.empty() && (at_bound(total, settings) || past_deadline(settings.deadline))) break;
        // With several widths the one-roll dive turns to whole parts after one_roll_step_limit
        // steps: where the plan needs more rolls than that of the cheapest, it would only repeat the
        // first dive after its first rolls.
        if (rule == rounding::one_roll && types.size() > 1 &&
            settings.bound > static_cast<double>(one_roll_step_limit) * cheapest)
            break;
        // A near-perfect packing (the waste the bound leaves is a few units over all its rolls) is
        // reached one roll at a time: fixing every whole part at once commits to rolls whose
        // residual no packing completes, and the backtracks then spend the work at the bottom of
        // the dive. Where the plan is short enough for a one-roll dive, the whole-parts dive gets
        // only its share of the work.
        const bool short_plan = settings.bound <= settings.short_plan_rolls * std::max(cheapest, noise_slack);
        const long long cap = rule == rounding::whole_parts && short_plan
                                  ? settings.dive_work / 100 * settings.whole_parts_percent
                                  : settings.dive_work;
        const bool dived = dive(s, settings, pricing, rule, backtracks, cap, best.empty() ? HUGE_VAL : total);
        if (failed(s.refused)) return s.refused;
        if (dived) {
            const double dived = cost_of(s, s.fixed);
            if (best.empty() || dived < total - slack(settings)) {
                total = dived;
                best.assign(s.fixed.begin(), s.fixed.end());
            }
        }
        if ((!best.empty() && at_bound(total, settings)) || past_deadline(settings.deadline) || dive_work_spent(s, settings))
            break;
    }

    if (settings.repack && !best.empty() && !at_bound(total, settings) && !has_demand_ranges(problem)) {
        if (!repack_rolls(s, settings, !coarse_unit, best, total)) return s.refused;
    }
    // Where the dives and the repacking end above the least cost, the packing of the whole demand
    // at it. Its search depends on neither, so it finds what it would have found before them; a
    // packing that fails spends its whole work, and the dives reach the bound at less than that
    // on the small instances (Scholl1_N3C1W1_A's limited stock: 0.14 s of packing where the run's
    // single width takes 0.01 s).
    bool packed_at_least = false;
    if (fill && settings.least_cost > -HUGE_VAL && (best.empty() || !at_bound(total, settings)) &&
        !past_deadline(settings.deadline)) {
        packed_at_least = true;
        if (!fill_whole(settings.least_cost)) return s.refused;
    }
    // Where that fails, a plan between the two: the largest total whole rolls add up to below the
    // plan in hand leaves the packing the waste it had, less a step. Where that total is the least
    // cost itself, the same search has just failed.
    if (fill && settings.fill_below && !best.empty() && !at_bound(total, settings) && !past_deadline(settings.deadline)) {
        const double below = largest_total_below(types, total);
        if (below > -HUGE_VAL && !(packed_at_least && below == settings.least_cost) && !fill_whole(below))
            return s.refused;
    }

    // Where the plan in hand is still above the least cost, the complete packing searches from it up.
    completion_climb packed;
    if (settings.exact_fill && !coarse_unit && types.size() > 1 && settings.completion_nodes > 0 && settings.least_cost > -HUGE_VAL && !best.empty() &&
        !at_bound(total, settings) && !has_demand_ranges(problem) && !past_deadline(settings.deadline) &&
        !climb_by_packing(s, settings, best, total, packed))
        return s.refused;
    const bool completed = packed.bound > -HUGE_VAL && total <= packed.bound + slack(settings);

    // A small instance is solved exactly: its plan is then proven the cheapest there is, and any of
    // its patterns the master lacks are added.
    bool exhaustive = false;
    const bool above = (best.empty() || !at_bound(total, settings)) && !completed;
    if (settings.branch_and_bound && settings.price && above && !past_deadline(settings.deadline)) {
        exhaustive = solve_exactly(s, settings, best, total);
        if (failed(s.refused)) return s.refused;
    }
    // Where neither proves the plan, {0, 1/2} cuts on the relaxation may: their bound can round up
    // a roll above the relaxation's.
    cut_bound_result cuts;
    if (settings.cut_rounds > 0 && settings.price && !exhaustive && !completed && !best.empty() && !at_bound(total, settings) &&
        settings.bound <= settings.tree_rolls * std::max(cheapest, noise_slack) && !past_deadline(settings.deadline)) {
        cuts = bound_by_cuts(s, settings, total);
        if (failed(s.refused)) return s.refused;
    }
    // Where they do not prove it either, the tree over the patterns within the gap; where those are
    // too many, the tree over every pattern below. After the cuts, whose rounds prove most of what
    // either tree could at a fraction of the time, and whose patterns give the relaxation a vertex
    // where far fewer patterns lie within the gap (Hard28_BPP14: 572, against more than 200,000
    // with the duals of the patterns before them).
    tree_result tree;
    long long within_gap = 0;
    // With costs finer than a roll's, the climb from the least cost up before the tree below the plan
    // in hand: near the least cost its gap, and so its list of patterns, is the smallest, and where
    // it closes the totals up to the plan's cost, the tree is not needed. On unlimited stock alone:
    // on bench/run stock's limited variant it proved nothing the tree does not (see limits.h).
    const bool unlimited_stock =
        std::none_of(types.begin(), types.end(), [](const roll_type& t) { return limited(t); });
    climb_result climb;
    if (settings.climb_nodes > 0 && unlimited_stock && !coarse_unit && types.size() > 1 && settings.least_cost > -HUGE_VAL &&
        settings.price && !exhaustive && !completed && !cuts.proven && !best.empty() && !at_bound(total, settings) &&
        !past_deadline(settings.deadline)) {
        if (!climb_lattice(s, settings, pricing, best, total, climb)) return s.refused;
    }
    const bool climbed = climb.bound > -HUGE_VAL && total <= climb.bound + slack(settings);
    if (settings.tree && settings.gap_patterns > 0 && !climbed && !completed && settings.price && !exhaustive && !cuts.proven && !best.empty() &&
        !at_bound(total, settings) && settings.bound <= settings.tree_rolls * std::max(cheapest, noise_slack) &&
        !past_deadline(settings.deadline)) {
        if (coarse_unit) {
            // A cheaper plan costs a unit less, give or take the rounding of its sum.
            const double target = total - settings.unit + reduced_cost_slack * std::max(settings.unit, std::fabs(total));
            tree = search_within_gap(s, settings, pricing, target, best, total, within_gap);
        } else if (types.size() > 1) {
            // Finer units: a cheaper plan costs at most the largest total whole rolls add up to below
            // the plan in hand, and the tree's nodes close against that.
            best_plan_settings lattice = settings;
            lattice.lattice = true;
            lattice.gap_patterns = settings.fine_gap_patterns;
            lattice.material_gap_patterns = settings.fine_material_gap_patterns;
            lattice.tree_exact_states = std::min(settings.tree_exact_states, settings.fine_tree_exact_states);
            // Its gap is a few width units of waste, not the zero of a perfect packing: the root's
            // duals alone, as they were measured there.
            lattice.gap_vertices = 0;
            // Nor the search for an exact cut: over lists of up to 20,000 patterns it was not measured.
            lattice.cover_nodes = 0;
            const double below = largest_total_below(types, total);
            const double target = below > -HUGE_VAL ? below : total - slack(settings);
            tree = search_within_gap(s, lattice, pricing, target, best, total, within_gap);
        }
        if (failed(s.refused)) return s.refused;
    }
    // Where none of these proves the plan, the search tree: exhausted, it proves the plan it ends with.
    // Its nodes close on the bound rounded up to the cost unit, which, as for the dives' undone
    // steps, tells a lost roll only where the unit is as large as the cheapest roll's cost: with
    // costs by width (the stock benchmark's) trees of 2,000 nodes closed nothing there, and
    // Falkenauer_u250_00 with two more widths ran past a minute.
    if (settings.tree && settings.price && coarse_unit && !exhaustive && !cuts.proven && !tree.exhausted &&
        (best.empty() || !at_bound(total, settings)) &&
        settings.bound <= settings.tree_rolls * std::max(cheapest, noise_slack) && !past_deadline(settings.deadline)) {
        within_gap = 0;
        double tree_total = best.empty() ? HUGE_VAL : total;
        tree = search_tree(s, settings, pricing, best, tree_total);
        if (failed(s.refused)) return s.refused;
        if (!best.empty()) total = tree_total;
    }
    const bool in_hand = !best.empty();
    best.resize(s.patterns.size(), 0.0);

    if (settings.announce) report_integer_start(out);
    // lp_solve's branch and bound can be told the plan in hand only where costs are whole (see
    // whole_costs); elsewhere it searches from the relaxation as if there were none, within its
    // nodes. With costs by width (bench/run stock) it bettered the dives' plan in 2 of 172 runs, at
    // a third of the runs' time: there it runs only where no plan is in hand.
    const bool told_the_plan = whole_costs(types);
    if (settings.branch_and_bound && !exhaustive && !tree.exhausted && !cuts.proven && !climbed && !completed && (!in_hand || !at_bound(total, settings)) &&
        (!in_hand || told_the_plan) && !past_deadline(settings.deadline)) {
        std::vector<double> better = improve_by_branch_and_bound(s, settings, total, in_hand);
        if (failed(s.refused)) return s.refused;
        if (!better.empty()) {
            best = std::move(better);
            total = cost_of_rolls(s, best);
        }
    }
    result.search_exhaustive = exhaustive;
    result.tree_nodes = tree.nodes;
    result.tree_exhausted = tree.exhausted;
    result.gap_patterns = tree.exhausted ? within_gap : 0;
    result.climb_bound = climb.bound;
    result.climb_totals = climb.totals;
    result.climb_nodes = climb.nodes;
    result.completion_bound = packed.bound;
    result.completion_totals = packed.totals;
    result.completion_nodes = packed.nodes;
    result.cuts = cuts.cuts;
    result.cut_bound = cuts.bound;
    result.rolls = std::move(best);
    result.total_rolls = std::accumulate(result.rolls.begin(), result.rolls.end(), 0.0);
    result.total_cost = total;
    return {};
}
