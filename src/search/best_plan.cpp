// The best-plan search: residual rounding dives with a first-fit finish, then a bounded branch and
// bound over every pattern found.
#include "search/best_plan.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "report/report.h"
#include "search/residual.h"
#include "heuristics/first_fit.h"

namespace {

bool residual_left(const search_state& s) {
    for (int i = 1; i <= s.problem.item_count; ++i)
        if (s.residual[i] > 0) return true;
    return false;
}

// Packs what is left first fit, widest pieces first, and fixes one column per distinct roll; stops
// where lp_solve refuses a column.
void first_fit_finish(search_state& s) {
    pattern_index known = index_patterns(s.patterns);
    for (const roll_group& group : first_fit_rolls(s.problem, s.residual)) {
        const auto same = known.find(group.cut);
        int j = same == known.end() ? -1 : same->second;
        if (j < 0) {
            if (!add_search_column(s, group.cut)) return;
            j = static_cast<int>(s.patterns.size()) - 1;
            known.emplace(group.cut, j);
        }
        s.fixed[j] += group.rolls;
    }
    update_residual(s);
}

// lp_solve's branch and bound over every pattern, for a plan of fewer rolls than the one in hand.
// Returns the rolls per column of a better plan, or nothing (a call lp_solve refused in s.refused).
std::vector<double> improve_by_branch_and_bound(search_state& s, const best_plan_settings& settings, double total) {
    const int n = s.problem.item_count;
    lprec* lp = s.master;
    const int ncol = static_cast<int>(s.patterns.size());
    for (int j = 1; j <= ncol; ++j) {
        if (!set_int(lp, j, TRUE)) {
            s.refused = solver_fault("set_int");
            return {};
        }
    }
    // Any plan at the bound is optimal: stop there. Plans not better than the one in hand are cut off.
    set_break_at_value(lp, settings.bound + 0.5);
    set_obj_bound(lp, total - 0.5);
    set_bb_floorfirst(lp, BRANCH_CEILING);
    set_verbose(lp, 4);
    std::fflush(s.out);
    const long long size = get_Nrows(lp) + get_Ncolumns(lp);
    const long long iterations = std::min(100LL * size + 10000, std::max(10000LL, settings.branch_work / size));
    const int status = solve_within(lp, iterations, settings.node_limit, settings.deadline);
    set_verbose(lp, 0);
    if (!solve_succeeded(status)) return {};

    double* x = nullptr;
    if (!get_ptr_variables(lp, &x) || !x) {
        s.refused = solver_fault("get_ptr_variables");
        return {};
    }
    std::vector<double> rolls(ncol);
    double sum = 0;
    std::vector<double> cut(n + 1, 0.0);
    for (int j = 0; j < ncol; ++j) {
        rolls[j] = std::floor(x[j] + 0.5);
        if (std::fabs(rolls[j] - x[j]) > 1e-6 || rolls[j] < 0) return {};
        sum += rolls[j];
        for (const piece_count& c : s.patterns[j].pieces) cut[c.type] += rolls[j] * c.count;
    }
    for (int i = 1; i <= n; ++i)
        if (cut[i] < s.problem.demands[i]) return {};
    if (sum > total - 0.5) return {};
    return rolls;
}

double plan_total(const std::vector<long long>& fixed) {
    double total = 0;
    for (long long f : fixed) total += static_cast<double>(f);
    return total;
}

// How a dive turns the residual relaxation into fixed rolls.
enum class rounding {
    whole_parts,  // the whole part of every pattern used at least once; else one roll of the most used
    one_roll,     // one roll of the most used pattern only, then solve again
};

// One dive from an empty plan: fix rolls by the rule, solve the residual problem again, repeat; what
// no pattern of the relaxation covers any more is packed first fit. Where the rolls fixed plus the
// residual relaxation rounded up exceed the bound, the last step is undone and its pattern excluded
// there, up to `backtracks` times in all, until the dives' work reaches work_cap. Leaves the plan in
// s.fixed; stops at once where lp_solve refuses a call.
void dive(search_state& s, const best_plan_settings& settings, bounded_workspace& workspace, rounding rule,
          int backtracks, long long work_cap) {
    struct step {
        std::vector<std::pair<int, long long>> fixes;
        std::vector<int> excluded;  // patterns tried at this step and undone
    };
    std::vector<step> steps;
    std::vector<int> excluded;  // for the step about to be taken
    std::fill(s.fixed.begin(), s.fixed.end(), 0);
    update_residual(s);
    std::vector<double> x;
    // Past the dive's work what is left is packed first fit: the whole parts the last step fixed
    // leave it small.
    while (residual_left(s) && !past_deadline(settings.deadline) && !dive_work_spent(s, settings) && s.work < work_cap) {
        double value = 0;
        const int status = solve_residual(s, settings, workspace, excluded, x, value);
        if (failed(s.refused)) return;
        // Without the patterns excluded here no plan may be left (the residual problem is then
        // infeasible): that step is undone as one whose bound is exceeded. Any other failure (the
        // simplex over its iteration budget) ends the dive, and what is left is packed first fit.
        const bool infeasible = status == INFEASIBLE;
        const bool can_undo = backtracks > 0 && !steps.empty();
        if (!solve_succeeded(status) && !(infeasible && can_undo)) break;
        if (can_undo && (infeasible || plan_total(s.fixed) + std::ceil(value - 1e-6) > settings.bound + 0.5)) {
            --backtracks;
            step last = std::move(steps.back());
            steps.pop_back();
            for (const auto& [j, rolls] : last.fixes) s.fixed[j] -= rolls;
            excluded = std::move(last.excluded);
            excluded.push_back(last.fixes.front().first);
            update_residual(s);
            continue;
        }

        const int ncol = static_cast<int>(s.patterns.size());
        std::vector<int> order;
        for (int j = 0; j < ncol; ++j)
            if (x[j] > 1e-6) order.push_back(j);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x[a] > x[b]; });
        step taken;
        taken.excluded = std::move(excluded);
        excluded.clear();
        for (int j : order) {
            if (rule == rounding::one_roll && !taken.fixes.empty()) break;
            // The whole part, or one roll where nothing has a whole part, but never more rolls than
            // the residual still needs of every type in the pattern.
            long long rolls = rule == rounding::whole_parts ? static_cast<long long>(std::floor(x[j] + 1e-6)) : 1;
            if (rolls == 0) continue;
            for (const piece_count& c : s.patterns[j].pieces) rolls = std::min(rolls, s.residual[c.type] / c.count);
            if (rolls <= 0) continue;
            s.fixed[j] += rolls;
            taken.fixes.emplace_back(j, rolls);
            update_residual(s);
        }
        if (taken.fixes.empty()) {
            if (order.empty()) break;
            ++s.fixed[order.front()];
            taken.fixes.emplace_back(order.front(), 1);
            update_residual(s);
        }
        steps.push_back(std::move(taken));
    }
    if (residual_left(s)) first_fit_finish(s);
}

}  // namespace

outcome search_best_plan(std::FILE* out, const problem_data& problem, lprec* lp, bounded_workspace& workspace,
                         const best_plan_settings& settings, plan& result) {
    const int n = problem.item_count;
    search_state s{out, problem, lp, result.patterns, {}, {}, true, 0, {}};
    s.fixed.assign(s.patterns.size(), 0);
    s.residual.assign(n + 1, 0);

    // The plan in hand, if any, is the one to beat; at the bound no dive is needed.
    std::vector<double> best = settings.incumbent;
    double total = std::accumulate(best.begin(), best.end(), 0.0);
    for (rounding rule : {rounding::whole_parts, rounding::one_roll}) {
        if (!best.empty() && (total <= settings.bound + 0.5 || past_deadline(settings.deadline))) break;
        // A near-perfect packing (the waste the bound leaves is a few units over all its rolls) is
        // reached one roll at a time: fixing every whole part at once commits to rolls whose
        // residual no packing completes, and the backtracks then spend the work at the bottom of
        // the dive. Where the plan is short enough for a one-roll dive, the whole-parts dive gets
        // only its share of the work.
        const bool short_plan = settings.bound <= settings.short_plan_rolls;
        const long long cap = rule == rounding::whole_parts && short_plan
                                  ? settings.dive_work / 100 * settings.whole_parts_percent
                                  : settings.dive_work;
        dive(s, settings, workspace, rule, settings.backtrack_limit, cap);
        if (failed(s.refused)) return s.refused;
        const double dived = plan_total(s.fixed);
        if (best.empty() || dived < total) {
            total = dived;
            best.assign(s.fixed.begin(), s.fixed.end());
        }
        if (total <= settings.bound + 0.5 || past_deadline(settings.deadline) || dive_work_spent(s, settings)) break;
    }
    best.resize(s.patterns.size(), 0.0);

    if (settings.announce) report_integer_start(out);
    if (settings.branch_and_bound && total > settings.bound + 0.5 && !past_deadline(settings.deadline)) {
        std::vector<double> better = improve_by_branch_and_bound(s, settings, total);
        if (failed(s.refused)) return s.refused;
        if (!better.empty()) {
            best = std::move(better);
            total = std::accumulate(best.begin(), best.end(), 0.0);
        }
    }
    result.rolls = std::move(best);
    result.total_rolls = total;
    return {};
}
