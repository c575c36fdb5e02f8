// Residual rounding with column generation, a first-fit-decreasing finish, and a bounded branch and
// bound over every pattern found.
#include "colgen/best_plan.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "master/master.h"

namespace {

using pattern = std::vector<int>;  // pieces of type i at index i-1

struct search_state {
    std::FILE* out;
    const problem_data& problem;
    lprec* lp;
    int& ncol;
    pricing_workspace& workspace;
    const best_plan_settings& settings;
    std::vector<pattern> patterns;  // by column, index j-1
    std::vector<long long> fixed;   // rolls of each column in the plan
    std::vector<long long> residual;  // 1..n
};

bool past_deadline(const best_plan_settings& s) {
    return s.has_deadline && std::chrono::steady_clock::now() >= s.deadline;
}

void add_search_column(search_state& s, const pattern& counts) {
    ++s.ncol;
    add_pattern_column(s.problem, s.lp, s.ncol, counts);
    std::fprintf(s.out, "pat_%d:", s.ncol);
    for (int i = 1; i <= s.problem.item_count; ++i)
        if (counts[i - 1] != 0) std::fprintf(s.out, " %g:%d", s.problem.widths[i] - s.problem.kerf, counts[i - 1]);
    std::fprintf(s.out, "\n");
    s.patterns.push_back(counts);
    s.fixed.push_back(0);
}

void update_residual(search_state& s) {
    const int n = s.problem.item_count;
    for (int i = 1; i <= n; ++i) {
        long long covered = 0;
        for (std::size_t j = 0; j < s.patterns.size(); ++j) covered += s.fixed[j] * s.patterns[j][i - 1];
        s.residual[i] = std::max(0LL, s.problem.demands[i] - covered);
    }
}

bool residual_left(const search_state& s) {
    for (int i = 1; i <= s.problem.item_count; ++i)
        if (s.residual[i] > 0) return true;
    return false;
}

// A column fits the residual problem when it cuts no more pieces of any type than are still needed,
// so that no fixed roll cuts waste.
bool fits_residual(const search_state& s, int j) {
    for (int i = 1; i <= s.problem.item_count; ++i)
        if (s.patterns[j][i - 1] > s.residual[i]) return false;
    return true;
}

void add_model_column(lprec* model, const pattern& counts) {
    std::vector<double> values{1.0};
    std::vector<int> rows{0};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0) continue;
        values.push_back(counts[i]);
        rows.push_back(static_cast<int>(i) + 1);
    }
    add_columnex(model, static_cast<int>(values.size()), values.data(), rows.data());
}

// Solves the residual problem in a model of its own: its rows the demands still open, its columns
// the patterns that fit them, with patterns priced (and added to the master too) until none pays.
// A fresh model each time: bounding the master's other columns to zero instead leaves lp_solve's
// dual simplex cycling on some instances. Fills x with the relaxation's rolls per master column.
int solve_residual(search_state& s, std::vector<double>& x, double& value, const std::vector<int>& excluded) {
    const int n = s.problem.item_count;
    std::vector<int> columns;  // master column index (0-based) of each residual column
    // Every open type needs a fitting column, else the residual model could be infeasible.
    std::vector<bool> held(n + 1, false);
    for (int j = 0; j < s.ncol; ++j) {
        if (!fits_residual(s, j)) continue;
        for (int i = 1; i <= n; ++i)
            if (s.patterns[j][i - 1] > 0) held[i] = true;
    }
    for (int i = 1; i <= n; ++i) {
        if (s.residual[i] <= 0 || held[i]) continue;
        pattern single(n, 0);
        single[i - 1] = static_cast<int>(
            std::min<double>(s.residual[i], std::floor(s.problem.roll_width / s.problem.widths[i])));
        add_search_column(s, single);
    }

    lp_handle model(make_lp(n, 0));
    set_verbose(model.get(), 0);
    set_simplextype(model.get(), SIMPLEX_PRIMAL_PRIMAL);
    for (int i = 1; i <= n; ++i) {
        set_constr_type(model.get(), i, GE);
        set_rh(model.get(), i, static_cast<double>(s.residual[i]));
    }
    auto is_excluded = [&](int j) { return std::find(excluded.begin(), excluded.end(), j) != excluded.end(); };
    for (int j = 0; j < s.ncol; ++j) {
        if (!fits_residual(s, j) || is_excluded(j)) continue;
        add_model_column(model.get(), s.patterns[j]);
        columns.push_back(j);
    }
    std::vector<int> counts;
    for (;;) {
        const int status = solve_within(model.get(), 50LL * (n + get_Ncolumns(model.get())) + 10000, 0);
        if (!solve_succeeded(status)) return status;
        bool priced_one = false;
        if (s.settings.price && !past_deadline(s.settings)) {
            double* duals = nullptr;
            get_ptr_dual_solution(model.get(), &duals);
            const pricing_result priced = price_bounded_pattern(s.problem, duals, s.residual, counts, s.workspace);
            if (!solve_succeeded(priced.status)) return priced.status;
            // An excluded pattern priced again ends the pricing: the relaxation is only a guide here.
            bool known_excluded = false;
            for (int j : excluded) known_excluded = known_excluded || s.patterns[j] == counts;
            if (priced.value >= 1.000001 && !known_excluded) {
                add_search_column(s, counts);
                add_model_column(model.get(), counts);
                columns.push_back(s.ncol - 1);
                priced_one = true;
            }
        }
        if (priced_one) continue;
        double* values = nullptr;
        get_ptr_variables(model.get(), &values);
        value = get_objective(model.get());
        x.assign(s.ncol, 0.0);
        for (std::size_t c = 0; c < columns.size(); ++c) x[columns[c]] = values[c];
        return status;
    }
}

// Packs what is left first fit, widest pieces first, and fixes one column per distinct roll.
void first_fit_finish(search_state& s) {
    const int n = s.problem.item_count;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return s.problem.widths[a] > s.problem.widths[b]; });
    std::vector<pattern> rolls;
    std::vector<double> room;
    for (int i : order) {
        for (long long piece = 0; piece < s.residual[i]; ++piece) {
            std::size_t r = 0;
            while (r < rolls.size() && room[r] < s.problem.widths[i]) ++r;
            if (r == rolls.size()) {
                rolls.emplace_back(n, 0);
                room.push_back(s.problem.roll_width);
            }
            ++rolls[r][i - 1];
            room[r] -= s.problem.widths[i];
        }
    }
    for (const pattern& roll : rolls) {
        auto same = std::find(s.patterns.begin(), s.patterns.end(), roll);
        if (same == s.patterns.end()) {
            add_search_column(s, roll);
            same = s.patterns.end() - 1;
        }
        ++s.fixed[same - s.patterns.begin()];
    }
    update_residual(s);
}

// lp_solve's branch and bound over every pattern, for a plan of fewer rolls than the one in hand.
// Returns the rolls per column of a better plan, or nothing.
std::vector<double> improve_by_branch_and_bound(search_state& s, double total) {
    const int n = s.problem.item_count;
    for (int i = 1; i <= n; ++i) set_rh(s.lp, i, s.problem.demands[i]);
    for (int j = 1; j <= s.ncol; ++j) set_int(s.lp, j, TRUE);
    // Any plan at the bound is optimal: stop there. Plans not better than the one in hand are cut off.
    set_break_at_value(s.lp, s.settings.bound + 0.5);
    set_obj_bound(s.lp, total - 0.5);
    set_bb_floorfirst(s.lp, BRANCH_CEILING);
    if (s.settings.has_deadline) {
        const double left = std::chrono::duration<double>(s.settings.deadline - std::chrono::steady_clock::now()).count();
        set_timeout(s.lp, std::max(1L, static_cast<long>(left)));
    }
    set_verbose(s.lp, 4);
    std::fflush(s.out);
    const long long iterations = 100LL * (get_Nrows(s.lp) + get_Ncolumns(s.lp)) + 10000;
    const int status = solve_within(s.lp, iterations, s.settings.node_limit);
    set_verbose(s.lp, 0);
    if (!solve_succeeded(status)) return {};

    double* x = nullptr;
    get_ptr_variables(s.lp, &x);
    std::vector<double> rolls(s.ncol);
    double sum = 0;
    std::vector<double> cut(n + 1, 0.0);
    for (int j = 0; j < s.ncol; ++j) {
        rolls[j] = std::floor(x[j] + 0.5);
        if (std::fabs(rolls[j] - x[j]) > 1e-6 || rolls[j] < 0) return {};
        sum += rolls[j];
        for (int i = 1; i <= n; ++i) cut[i] += rolls[j] * s.patterns[j][i - 1];
    }
    for (int i = 1; i <= n; ++i)
        if (cut[i] < s.problem.demands[i]) return {};
    if (sum > total - 0.5) return {};
    return rolls;
}

// How a dive turns the residual relaxation into fixed rolls.
enum class rounding {
    whole_parts,  // the whole part of every pattern used at least once; else one roll of the most used
    one_roll,     // one roll of the most used pattern only, then solve again
};

// One dive from an empty plan: fix rolls by the rule, solve the residual problem again, repeat; what
// no pattern of the relaxation covers any more is packed first fit. Where the rolls fixed plus the
// residual relaxation rounded up exceed the bound, the last step is undone and its pattern excluded
// there, up to `backtracks` times in all. Leaves the plan in s.fixed.
void dive(search_state& s, rounding rule, int backtracks) {
    struct step {
        std::vector<std::pair<int, long long>> fixes;
        std::vector<int> excluded;  // patterns tried at this step and undone
    };
    std::vector<step> steps;
    std::vector<int> excluded;  // for the step about to be taken
    std::fill(s.fixed.begin(), s.fixed.end(), 0);
    update_residual(s);
    std::vector<double> x;
    while (residual_left(s) && !past_deadline(s.settings)) {
        double value = 0;
        // A residual solve that fails (its simplex over its iteration budget) ends the dive: what
        // is left is packed first fit.
        if (!solve_succeeded(solve_residual(s, x, value, excluded))) break;
        double fixed_rolls = 0;
        for (long long f : s.fixed) fixed_rolls += static_cast<double>(f);
        if (fixed_rolls + std::ceil(value - 1e-6) > s.settings.bound + 0.5 && backtracks > 0 && !steps.empty()) {
            --backtracks;
            step last = std::move(steps.back());
            steps.pop_back();
            for (const auto& [j, rolls] : last.fixes) s.fixed[j] -= rolls;
            excluded = std::move(last.excluded);
            excluded.push_back(last.fixes.front().first);
            update_residual(s);
            continue;
        }

        std::vector<int> order;
        for (int j = 0; j < s.ncol; ++j)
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
            for (int i = 1; i <= s.problem.item_count; ++i)
                if (s.patterns[j][i - 1] > 0) rolls = std::min(rolls, s.residual[i] / s.patterns[j][i - 1]);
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

double plan_total(const std::vector<long long>& fixed) {
    double total = 0;
    for (long long f : fixed) total += static_cast<double>(f);
    return total;
}

}  // namespace

best_plan search_best_plan(std::FILE* out, const problem_data& problem, lprec* lp, int& ncol,
                           pricing_workspace& workspace, const best_plan_settings& settings) {
    const int n = problem.item_count;
    search_state s{out, problem, lp, ncol, workspace, settings, {}, {}, {}};
    std::vector<double> column(get_Nrows(lp) + 1);
    for (int j = 1; j <= ncol; ++j) {
        get_column(lp, j, column.data());
        pattern counts(n);
        for (int i = 1; i <= n; ++i) counts[i - 1] = static_cast<int>(std::floor(column[i] + 0.5));
        s.patterns.push_back(std::move(counts));
    }
    s.fixed.assign(ncol, 0);
    s.residual.assign(n + 1, 0);
    best_plan plan;

    double total = 0;
    for (rounding rule : {rounding::whole_parts, rounding::one_roll}) {
        dive(s, rule, settings.backtrack_limit);
        const double dived = plan_total(s.fixed);
        if (plan.rolls.empty() || dived < total) {
            total = dived;
            plan.rolls.assign(s.fixed.begin(), s.fixed.end());
        }
        if (total <= settings.bound + 0.5 || past_deadline(settings)) break;
    }
    plan.rolls.resize(ncol, 0.0);

    std::fprintf(out, "Solving for integer...\n");
    if (total > settings.bound + 0.5 && !past_deadline(settings)) {
        std::vector<double> better = improve_by_branch_and_bound(s, total);
        if (!better.empty()) {
            plan.rolls = std::move(better);
            total = std::accumulate(plan.rolls.begin(), plan.rolls.end(), 0.0);
        }
    }
    plan.total = total;
    return plan;
}
