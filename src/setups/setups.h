// Fewer set-ups ("/s[:COST]"): a stage after the best-plan search that recuts its plan with fewer
// distinct patterns at no more cost, or trades cost for set-ups at COST per distinct pattern.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "master/master.h"
#include "plan/plan.h"
#include "problem/limits.h"
#include "problem/problem.h"

struct setup_settings {
    double setup_cost = 0.0;  // COST per distinct pattern; 0: the fewest patterns at no more cost
    // The budgets below default to problem/limits.h, where each is measured; tests lower them.
    std::size_t enumeration_limit = setup_enumeration_limit;
    long long merge_work = setup_merge_work;  // pattern entries visited
    long long exact_work = setup_exact_work;
    long long exact_min_nodes = setup_exact_min_nodes;
    long long exact_iterations = setup_exact_iterations;
    long long sequential_work = ::sequential_work;
    long long sequential_knapsack_nodes = ::sequential_knapsack_nodes;
    long long sequential_check_states = ::sequential_check_states;
    long long tail_nodes = sequential_tail_nodes;  // the depth-first search of the open pieces
    long long sequential_check_nodes = ::sequential_check_nodes;  // its check of a step
    std::size_t group_size = setup_group_size;  // the most patterns a group merge recuts
    long long group_work = setup_group_work;    // the sequential heuristic's work on one group
    long long group_total_work = setup_group_total_work;  // over all groups of one merge run
    bool has_deadline = false;
    std::chrono::steady_clock::time_point deadline;
};

// A whole-roll plan as the stage sees it: the patterns cut, each with its roll type, and their rolls.
struct cut_plan {
    std::vector<pattern> patterns;
    std::vector<long long> rolls;  // same index, every entry above 0
};

// The plan's cost: its rolls times the cost of each pattern's roll type.
double cut_plan_cost(const std::vector<roll_type>& types, const cut_plan& plan);

// The yardstick of a candidate plan against the one it would replace. Without a set-up cost: not
// above cost_cap, and cheaper at no more patterns or fewer patterns at no more cost; with one: a
// lower cost plus set-up cost per pattern.
struct setup_goal {
    double setup_cost = 0.0;
    double cost_cap = 0.0;
};
bool improves(const std::vector<roll_type>& types, const setup_goal& goal, const cut_plan& candidate,
              const cut_plan& current);

// Whether the settings' deadline has passed.
bool setups_past_deadline(const setup_settings& settings);

// --- the merge heuristic (merge.cpp) ---

// Sequential merging as long as the plan improves by the goal: rolls that the other patterns make
// unnecessary are dropped, two patterns are replaced by one, and three by two, each new pattern
// cut as often as the goal allows and covering what the rest of the plan leaves of their pieces;
// with one roll type, groups of four up to the settings' group size (each pattern with those that
// share the most piece types with it) are recut by the sequential heuristic in fewer patterns.
// Spends at most `work` (counted down) pattern entries on pairs and triples, and the settings' group
// work on groups. A settled plan is one that no pair or triple merges: its first sweep is groups only.
void merge_patterns(const problem_data& problem, const std::vector<roll_type>& types, const setup_goal& goal,
                    const setup_settings& settings, cut_plan& plan, long long& work, bool settled = false);

// Takes rolls away, most expensive pattern first, while the rest still covers every demand; drops
// patterns left without rolls.
void drop_unneeded_rolls(const problem_data& problem, const std::vector<roll_type>& types, cut_plan& plan);

// --- the sequential heuristic (sequential.cpp) ---

// A plan of one roll type in at most `rolls` rolls, built pattern by pattern: each the widest the
// open pieces allow at the highest frequency m (a distinct open demand, else 1) at which it cuts no
// type beyond its demand and trims at most `aspiration` times the spare width a roll left has; once
// the open pieces are few, each only where a depth-first search still packs the rest in the rolls
// left, and that search's packing ends the plan (as it does wherever no pattern is within the
// aspiration). False, with nothing claimed, where the search finds no packing within its nodes or
// the work (counted down) runs out. Only with one roll type whose stock holds the rolls.
bool sequential_plan(const problem_data& problem, const std::vector<roll_type>& types, const setup_settings& settings,
                     long long rolls, double aspiration, cut_plan& result, long long& work);

// No plan cuts the instance in fewer distinct patterns than this: a pattern cut m times holds c
// pieces of a type the plan cuts D of only where m c <= D, so each roll carries at least
// sum c w / (W D) of its pattern (W the widest roll type), which over every roll sums to
// sum w / W whatever the rolls or over-production; and under a knife limit of K pieces likewise the
// open types over K.
long long pattern_lower_bound(const problem_data& problem, const std::vector<roll_type>& types);

// --- the exact model (exact_model.cpp) ---

// The patterns the exact model chooses from: those of the plan, the ones given (priced by column
// generation and the search), and every maximal pattern of each roll type that has at most the
// settings' enumeration limit; each once. Sets complete where every roll type's were.
std::vector<pattern> setup_pool(const problem_data& problem, const std::vector<roll_type>& types,
                                const std::vector<pattern>& known, const cut_plan& plan,
                                const setup_settings& settings, bool& complete);

// One binary per pattern of the pool (cut or not) and a whole count of its rolls, the demand rows,
// the stock rows and, without a set-up cost, the cost within the goal's cap: lp_solve's branch and
// bound within the settings' nodes for fewer patterns (or the least cost plus set-up cost), the
// plan as the value to beat. Replaces the plan and sets improved where it found a better one; fails
// only where lp_solve refuses a call.
outcome solve_exact_setups(const problem_data& problem, const std::vector<roll_type>& types, const setup_goal& goal,
                           const setup_settings& settings, const std::vector<pattern>& pool, cut_plan& plan,
                           bool& improved);

// --- the stage (setups.cpp) ---

// From the best-plan search's plan (rolls per pattern of `patterns`) and every pattern known:
// the merges of pairs and triples, then, where every maximal pattern is in the pool, the exact
// model over it, the group merges, and with one roll type the sequential heuristic from scratch at
// the plan's rolls (each try merged in turn), the best plan by the goal kept; without a set-up cost
// it stops once the patterns reach their lower bound. Patterns the result uses that are not among
// `patterns` are appended to it; rolls is resized to match. Returns the index of the first appended
// pattern in first_new (patterns.size() as it was where none was).
outcome reduce_setups(const problem_data& problem, const std::vector<roll_type>& types, const setup_settings& settings,
                      std::vector<pattern>& patterns, std::vector<double>& rolls, std::size_t& first_new);

// The stage as a run calls it after the best-plan search, on a sound plan: prints "Fewer set-ups..."
// and each pattern it adds (with its roll width where labels, the roll types' widths as printed, are
// given), and leaves the plan's rolls and total rolls those of the plan it found.
outcome fewer_setups(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                     const std::vector<double>& labels, const setup_settings& settings, plan& result);
