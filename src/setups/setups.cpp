// The set-up stage: the merge heuristic, then the exact model over every pattern known.
#include "setups/setups.h"

#include <algorithm>
#include <cmath>

#include "report/report.h"
#include "problem/limits.h"

double cut_plan_cost(const std::vector<roll_type>& types, const cut_plan& plan) {
    double cost = 0;
    for (std::size_t j = 0; j < plan.patterns.size(); ++j)
        cost += static_cast<double>(plan.rolls[j]) * types[plan.patterns[j].roll_type].cost;
    return cost;
}

bool improves(const std::vector<roll_type>& types, const setup_goal& goal, const cut_plan& candidate,
              const cut_plan& current) {
    const double a = cut_plan_cost(types, candidate), b = cut_plan_cost(types, current);
    const double count_a = static_cast<double>(candidate.patterns.size());
    const double count_b = static_cast<double>(current.patterns.size());
    if (goal.setup_cost > 0) {
        const double was = b + goal.setup_cost * count_b;
        return a + goal.setup_cost * count_a < was - fit_slack * std::max(1.0, std::fabs(was));
    }
    const double tolerance = fit_slack * std::max(1.0, std::fabs(b));
    if (a > goal.cost_cap + tolerance) return false;
    return (count_a < count_b && a <= b + tolerance) || (a < b - tolerance && count_a <= count_b);
}

long long pattern_lower_bound(const problem_data& problem, const std::vector<roll_type>& types) {
    double widest = 0, widths = 0;
    for (const roll_type& type : types) widest = std::max(widest, type.width);
    long long open = 0;
    for (int i = 1; i <= problem.item_count; ++i)
        if (problem.demands[i] > 0) {
            widths += problem.widths[i];
            ++open;
        }
    if (open == 0 || !(widest > 0)) return 0;
    long long bound = std::max(1LL, static_cast<long long>(std::ceil(widths / pattern_capacity(widest) - rounding_slack * open)));
    const long long knives = binding_knife_limit(problem);
    if (knives > 0) bound = std::max(bound, (open + knives - 1) / knives);
    return bound;
}

bool setups_past_deadline(const setup_settings& settings) {
    return settings.has_deadline && std::chrono::steady_clock::now() >= settings.deadline;
}

outcome reduce_setups(const problem_data& problem, const std::vector<roll_type>& types, const setup_settings& settings,
                      std::vector<pattern>& patterns, std::vector<double>& rolls, std::size_t& first_new) {
    cut_plan plan;
    for (std::size_t j = 0; j < patterns.size() && j < rolls.size(); ++j) {
        const long long r = std::llround(rolls[j]);
        if (r <= 0) continue;
        plan.patterns.push_back(patterns[j]);
        plan.rolls.push_back(r);
    }
    const setup_goal goal{settings.setup_cost, cut_plan_cost(types, plan)};
    // Without a set-up cost a plan at the bound is as good as any: the stage stops there.
    const long long floor = settings.setup_cost > 0 ? 0 : pattern_lower_bound(problem, types);
    auto at_floor = [&] { return static_cast<long long>(plan.patterns.size()) <= floor; };
    long long work = settings.merge_work;
    // The exact model starts from the plan of the pairs and triples alone: its branch and bound
    // follows the plan it is handed, and from the paper-mill example's plan after the group merges
    // (12 patterns) it found none better within its nodes, where from that of pairs and triples
    // it reaches 10.
    setup_settings small_merges = settings;
    small_merges.group_size = 0;
    merge_patterns(problem, types, goal, small_merges, plan, work);

    if (!at_floor() && !setups_past_deadline(settings)) {
        // Over the patterns priced alone the exact model found next to nothing the merges had not, at
        // ten times their time: it runs where the pool holds every maximal pattern.
        bool complete = false;
        const std::vector<pattern> pool = setup_pool(problem, types, patterns, plan, settings, complete);
        bool improved = false;
        if (complete) {
            const outcome exact = solve_exact_setups(problem, types, goal, settings, pool, plan, improved);
            if (failed(exact)) return exact;
        }
        if (improved) merge_patterns(problem, types, goal, small_merges, plan, work);
    }
    if (!at_floor()) {
        long long group_work = settings.merge_work;
        // Pairs and triples have had their sweep (or their work): groups first.
        merge_patterns(problem, types, goal, settings, plan, group_work, true);
    }

    if (!at_floor() && types.size() == 1 && types[0].cost > 0) {
        // From scratch at the plan's rolls: high-frequency patterns first, each try with less of the
        // spare width for the first patterns; the merges (which cost most of the time) over the try
        // of fewest patterns only.
        long long rolls = 0;
        for (long long r : plan.rolls) rolls += r;
        long long sequential_work = settings.sequential_work;
        cut_plan best;
        for (double aspiration : sequential_aspirations) {
            if (sequential_work <= 0 || setups_past_deadline(settings)) break;
            cut_plan built;
            if (!sequential_plan(problem, types, settings, rolls, aspiration, built, sequential_work)) continue;
            if (best.patterns.empty() || built.patterns.size() < best.patterns.size()) best = std::move(built);
        }
        if (!best.patterns.empty()) {
            long long built_work = settings.merge_work;
            merge_patterns(problem, types, goal, settings, best, built_work);
            if (improves(types, goal, best, plan)) plan = std::move(best);
        }
    }

    first_new = patterns.size();
    std::vector<double> result(patterns.size(), 0.0);
    for (std::size_t j = 0; j < plan.patterns.size(); ++j) {
        auto same = std::find(patterns.begin(), patterns.end(), plan.patterns[j]);
        if (same == patterns.end()) {
            patterns.push_back(plan.patterns[j]);
            result.push_back(0.0);
            same = patterns.end() - 1;
        }
        result[same - patterns.begin()] += static_cast<double>(plan.rolls[j]);
    }
    rolls = std::move(result);
    return {};
}

outcome fewer_setups(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                     const std::vector<double>& labels, const setup_settings& settings, plan& result) {
    report_setups_start(out);
    std::size_t first_new = 0;
    const outcome reduced = reduce_setups(problem, types, settings, result.patterns, result.rolls, first_new);
    if (failed(reduced)) return reduced;
    for (std::size_t j = first_new; j < result.patterns.size(); ++j) {
        const int number = static_cast<int>(j) + 1;
        report_search_pattern(out, problem, number, result.patterns[j], labels);
    }
    result.total_rolls = 0;
    for (double r : result.rolls) result.total_rolls += r;
    result.setups = true;
    result.setup_cost = settings.setup_cost;
    return {};
}
