// The engine over several roll types, in-process: pricing against brute force, plans against the
// exhaustive solver of tiny instances, the verdict, the cost unit, the covering check, and the
// budgets one width has holding for several.
#include "colgen/stock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cmath>
#include <random>
#include <unordered_map>

#include "report/report.h"
#include "search/complete_packing.h"
#include "search/exact_fill.h"
#include "support/exhaustive.h"
#include "support/support.h"

namespace {

std::vector<roll_type> roll_types(const problem_data& p, const std::vector<roll_type>& others, double file_cost = 1,
                                  long long file_count = -1) {
    std::vector<roll_type> types{{p.roll_width, file_cost, file_count}};
    for (roll_type t : others) {
        t.width += p.kerf;
        types.push_back(t);
    }
    return types;
}

struct stock_run {
    outcome status;
    std::string shortage;
    plan result;
    std::string out;
};

// As the binary runs "/r:": the covering check, the one-cut start on the narrowest roll type that
// holds every item where the file's does not, the master over every roll type, the engine.
stock_run run_stock(const problem_data& p, const std::vector<roll_type>& types, colgen_options options) {
    stock_run run;
    std::vector<pattern> covering;
    run.status = stock_shortage(p, types, run.shortage, covering);
    if (failed(run.status) || !run.shortage.empty()) return run;
    int start_type = 0;
    if (narrowest_roll_for_all(p, {types[0]}) < 0) start_type = narrowest_roll_for_all(p, types);
    captured_output out;
    pattern_set columns;
    outcome unbuilt;
    lp_handle lp = stock_master_model(out.file(), p, types, one_cut_patterns(problem_on_roll(p, types[start_type])),
                                      start_type, covering, columns, unbuilt);
    EXPECT_TRUE(lp) << unbuilt.error;
    options.name_roll_widths = true;
    run.status = column_generation(out.file(), p, types, columns, lp.get(), options, run.result);
    if (!failed(run.status)) run.status = finish_plan(out.file(), p, types, options, run.result);
    run.out = mask_timings(out.text());
    return run;
}

stock_run run_stock(const problem_data& p, const std::vector<roll_type>& types, bool best_plan) {
    colgen_options options;
    options.best_plan = best_plan;
    return run_stock(p, types, options);
}

std::vector<double> rolls_by_type(const plan& s, std::size_t types) {
    std::vector<double> rolls(types, 0.0);
    for (std::size_t j = 0; j < s.patterns.size(); ++j) rolls[s.patterns[j].roll_type] += s.rolls[j];
    return rolls;
}

bool succeeded(const stock_run& run) { return run.shortage.empty() && !failed(run.status); }

// A tiny instance of seed's own, with one or two roll types besides the file's roll, costs by width
// in two seeds of three (else fractional decimals) and limited in half: its roll drawn from
// roll_low..roll_high, base + seed % spread item types of widths 2..widest, the other rolls of
// 8..widest_roll; label names it all for a failure's message.
struct tiny_stock {
    problem_data p;
    std::vector<roll_type> types;
    std::string label;
};
// The case's roll types, its file's roll and the others, and its label: what names the case, then
// its items and stock, for a failure's message.
void stock_the_case(tiny_stock& c, const std::vector<roll_type>& others, std::string label) {
    c.types = roll_types(c.p, others);
    label += ", items";
    for (int i = 1; i <= c.p.item_count; ++i)
        label += " " + width_text(c.p.widths[i]) + "x" + std::to_string(c.p.demands[i]);
    for (const roll_type& t : c.types)
        label += ", stock " + width_text(t.width) + " at " + width_text(t.cost) + " x" + std::to_string(t.count);
    c.label = std::move(label);
}

tiny_stock tiny_stock_case(unsigned seed, int roll_low, int roll_high, int base, int spread, int widest,
                           int widest_roll) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const double roll = pick(roll_low, roll_high);
    const int item_types = base + static_cast<int>(seed % static_cast<unsigned>(spread));
    std::vector<double> widths;
    std::vector<int> demands;
    for (int i = 0; i < item_types; ++i) {
        widths.push_back(pick(2, widest));
        demands.push_back(pick(1, 4));
    }
    tiny_stock c{make_instance(roll, 0, widths, demands), {}, {}};
    std::vector<roll_type> others;
    const bool by_width = seed % 3 != 0;
    for (int k = 1 + static_cast<int>(seed % 2); k > 0; --k) {
        const double w = pick(8, widest_roll);
        others.push_back({w, by_width ? w / roll : 0.05 * pick(14, 30), seed % 4 >= 2 ? pick(0, 3) : -1});
    }
    stock_the_case(c, others, "seed " + std::to_string(seed) + ": roll " + width_text(roll));
    return c;
}

// The packers' view of a case: its whole demand as open pieces (1..n), and each type's stock.
struct open_case {
    std::vector<long long> open, stock;
};
open_case open_case_of(const tiny_stock& c) {
    open_case o{std::vector<long long>(static_cast<std::size_t>(c.p.item_count) + 1, 0), {}};
    for (int i = 1; i <= c.p.item_count; ++i) o.open[i] = c.p.demands[i];
    for (const roll_type& t : c.types) o.stock.push_back(t.count);
    return o;
}

// Each roll type priced alone, as the engine prices it: the best pattern of its roll, items it
// cannot hold left out, whichever knapsack the options choose.
TEST(StockPricing, EveryRollTypeGetsItsBestPattern) {
    struct pricing_case {
        const char* name;
        double roll;
        std::vector<double> widths;
        std::vector<double> duals;  // 1..n
        std::vector<double> rolls;  // the other roll types' widths
    };
    const pricing_case cases[] = {
        {"whole widths", 100, {45, 36, 31, 14}, {0.45, 0.37, 0.3, 0.15}, {60, 130, 71}},
        {"a zero dual", 100, {45, 36, 31, 14}, {0.45, 0, 0.3, 0.15}, {80}},
        {"tenths", 10, {4.5, 3.6, 3.1, 1.4}, {0.45, 0.37, 0.3, 0.15}, {6.1, 13.3}},
        {"widths whole at no scale", 1, {1 / 3.0, 1 / 7.0, 0.29}, {0.34, 0.15, 0.3}, {1.5, 0.8}},
        // The most valuable item is wider than two of the rolls: they must not cut it.
        {"an item wider than some rolls", 100, {90, 30, 20}, {5, 0.31, 0.2}, {60, 40}},
    };
    for (const pricing_case& c : cases) {
        const problem_data p = make_instance(c.roll, 0, c.widths, std::vector<int>(c.widths.size(), 1));
        std::vector<roll_type> others;
        for (double w : c.rolls) others.push_back({w, 1, -1});
        const std::vector<roll_type> types = roll_types(p, others);
        std::vector<double> duals{0.0};
        duals.insert(duals.end(), c.duals.begin(), c.duals.end());
        for (pricing_method method : {pricing_method::fast, pricing_method::plain})
            for (bool best_plan : {false, true}) {
                colgen_options options;
                options.pricing = method;
                options.best_plan = best_plan;
                roll_pricer pricer = make_roll_pricer(p, types, options);
                for (std::size_t k = 0; k < types.size(); ++k) {
                    const std::string label = std::string(c.name) + ", roll type " + std::to_string(k) +
                                              (best_plan ? ", table" : "") +
                                              (method == pricing_method::plain ? ", plain" : "");
                    double best = 0;
                    for (const auto& q : all_patterns(p, types[k].width, std::vector<int>(p.item_count + 1, 1000))) {
                        double v = 0;
                        for (int i = 1; i <= p.item_count; ++i) v += q[i - 1] * duals[i];
                        best = std::max(best, v);
                    }
                    std::vector<int> counts;
                    const pricing_result priced = price_roll(pricer, static_cast<int>(k), duals.data(), counts);
                    ASSERT_TRUE(solve_succeeded(priced.status)) << label;
                    EXPECT_NEAR(priced.value, best, 1e-9) << label;
                    pattern q = pattern_of_counts(counts);
                    q.roll_type = static_cast<int>(k);
                    EXPECT_TRUE(pattern_fits(p, types, q)) << label;
                    double v = 0;
                    for (int i = 1; i <= p.item_count; ++i) v += counts[i - 1] * duals[i];
                    EXPECT_NEAR(v, priced.value, 1e-9) << label;
                }
            }
    }
}

TEST(MultiStock, TwoWidthsBeatEitherAlone) {
    // Two pieces of 5 fill a roll of 10, a piece of 7 one of 7: 1.7, against 2 on tens alone and
    // 2.1 on sevens alone; every roll is full, so the material proves 1.7.
    const problem_data p = make_instance(10, 0, {5, 7}, {2, 1});
    const std::vector<roll_type> both = roll_types(p, {{7, 0.7, -1}});
    const std::vector<roll_type> tens = roll_types(p, {{7, 0.7, 0}});
    const std::vector<roll_type> sevens = roll_types(p, {{7, 0.7, -1}}, 1, 0);
    const double alone = std::min(cheapest_plan(p, tens), cheapest_plan(p, sevens));
    for (bool best : {false, true}) {
        const stock_run run = run_stock(p, both, best);
        ASSERT_TRUE(succeeded(run)) << run.shortage << run.status.error;
        EXPECT_LT(run.result.total_cost, alone - 1e-9);
        EXPECT_NEAR(run.result.total_cost, 1.7, 1e-9);
        EXPECT_TRUE(plan_proven_optimal(run.result));
        EXPECT_EQ(rolls_by_type(run.result, 2), (std::vector<double>{1, 1}));
        EXPECT_NE(run.out.find("pat_4 [7]: 7:1\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("; cost 1.7; rolls by width 10:1 7:1\nThis should be the most optimal solution\n"),
                  std::string::npos)
            << run.out;
    }
}

TEST(MultiStock, CostsAndCountsDecideTheWidths) {
    // Eight pieces of 5: four to a roll of 20, two to a roll of 10.
    const problem_data p = make_instance(10, 0, {5}, {8});
    struct width_case {
        const char* name;
        roll_type twenty;
        std::vector<double> rolls;  // of 10 and of 20
    };
    const width_case cases[] = {
        {"the wider roll cheaper per width", {20, 1.5, -1}, {0, 2}},
        {"the wider roll dearer per width", {20, 2.5, -1}, {4, 0}},
        {"one wide roll in stock: the rest on the narrow one", {20, 1.5, 1}, {2, 1}},
    };
    for (const width_case& c : cases) {
        const std::vector<roll_type> types = roll_types(p, {c.twenty});
        const stock_run run = run_stock(p, types, true);
        ASSERT_TRUE(succeeded(run)) << c.name;
        EXPECT_EQ(rolls_by_type(run.result, 2), c.rolls) << c.name;
        EXPECT_NEAR(run.result.total_cost, cheapest_plan(p, types), 1e-9) << c.name;
        EXPECT_EQ(plan_fault(p, types, run.result), "") << c.name;
    }
}

TEST(MultiStock, ShortStockIsRefusedWithWhatRunsShort) {
    struct shortage_case {
        const char* name;
        double file_roll;
        long long file_count;
        std::vector<roll_type> others;
        std::vector<double> widths;
        std::vector<int> demands;
        std::string message;
    };
    const shortage_case cases[] = {
        {"material of the only roll wide enough", 10, -1, {{20, 2, 2}}, {15, 4}, {3, 5},
         "the stock cannot cover the demand: the pieces of width 15 and wider need 45 of roll width (kerf "
         "included), the 2 rolls at least that wide hold 40: short by 5"},
        // 44 of material in 50, and three rolls of 6 + 4 with one of 6 + 4 + 4 + 4 cut it.
        {"every roll type limited, enough", 10, 3, {{20, 2, 1}}, {6, 4}, {4, 5}, ""},
        {"enough material, but no way to cut it", 10, 0, {{12, 1, 2}}, {7}, {3},
         "the stock cannot cover the demand: cut as well as its counts allow, even in the relaxation, it leaves "
         "pieces of width 7 uncut"},
        {"one roll", 10, -1, {{20, 2, 1}}, {15}, {3},
         "the stock cannot cover the demand: the pieces of width 15 and wider need 45 of roll width (kerf "
         "included), the 1 roll at least that wide holds 20: short by 25"},
    };
    for (const shortage_case& c : cases) {
        const problem_data p = make_instance(c.file_roll, 0, c.widths, c.demands);
        const std::vector<roll_type> types = roll_types(p, c.others, 1, c.file_count);
        std::vector<pattern> covering;
        std::string shortage;
        const outcome status = stock_shortage(p, types, shortage, covering);
        EXPECT_FALSE(failed(status)) << c.name;
        EXPECT_EQ(shortage, c.message) << c.name;
        EXPECT_EQ(cheapest_plan(p, types) == no_plan, !c.message.empty()) << c.name;
    }
}

// With a second roll width (twice as wide, twice as dear) the search tree proves what the cost
// bound cannot: tiny instances whose
// cheapest plan (the exhaustive solver's) lies a cost unit above the bound, the exact search off.
// Without nodes to spend it proves nothing.
TEST(MultiStock, SearchTreeProvesACostAboveTheBound) {
    struct tree_case {
        std::vector<double> widths;
        std::vector<int> demands;
    };
    const tree_case cases[] = {
        {{72, 33, 34, 28, 39}, {3, 1, 3, 3, 4}},
        {{59, 50, 23, 35}, {2, 3, 1, 3}},
        {{40, 69, 71, 62, 61}, {4, 4, 3, 3, 4}},
        {{23, 36, 50, 70}, {4, 4, 3, 3}},
    };
    for (const tree_case& c : cases) {
        const problem_data p = make_instance(100, 0, c.widths, c.demands);
        const std::vector<roll_type> types = roll_types(p, {{200, 2, -1}});
        const double cheapest = cheapest_plan(p, types);
        for (long long nodes : {tree_node_limit, 0LL}) {
            colgen_options options = without_exact_search();
            options.tree_nodes = nodes;
            const stock_run run = run_stock(p, types, options);
            ASSERT_TRUE(succeeded(run)) << run.shortage << run.status.error;
            ASSERT_GT(cheapest, run.result.bound + run.result.cost_unit / 2) << "not a case for the tree";
            EXPECT_EQ(plan_fault(p, types, run.result), "");
            EXPECT_GE(run.result.total_cost, cheapest - 1e-9);
            expect_tree_verdict(run.result, run.out, nodes > 0);
            if (nodes > 0) {
                EXPECT_NEAR(run.result.total_cost, cheapest, 1e-9);
            }
        }
    }
}

// Stock counts multiply the exact search's states. Where they make too many and the instance on
// unlimited stock does not, that search's cheapest plan, which no plan within the counts beats,
// proves the plan where it keeps within them, and proves nothing where the counts bind; with no
// exact search at all the relaxation's bound lies below both, and the first is proven by the tree
// over the patterns within the gap below the plan's cost. Where the counts bind, the dives' plan repacked is the cheapest, and counts of one roll each leave so few
// sums of whole rolls' costs that the least at or above the bound proves it.
TEST(MultiStock, LimitedStockProvenByTheSearchOnUnlimitedStock) {
    struct relaxed_case {
        const char* name;
        long long count;  // of each further roll type
        bool proven;      // by the search on unlimited stock
        proof_kind otherwise;
    };
    const relaxed_case cases[] = {
        {"counts the cheapest plan keeps within", 5, true, proof_kind::tree},
        {"counts that bind", 1, false, proof_kind::least_cost},
    };
    const problem_data p = make_instance(100, 0, {45, 36, 31, 14}, {3, 4, 2, 6});  // 420 states
    for (const relaxed_case& c : cases) {
        const std::vector<roll_type> types = roll_types(p, {{120, 1.1, c.count}, {70, 0.75, c.count}});
        std::vector<roll_type> unlimited = types;
        for (roll_type& t : unlimited) t.count = -1;
        const double cheapest = cheapest_plan(p, types);
        ASSERT_EQ(cheapest > cheapest_plan(p, unlimited) + 1e-9, !c.proven) << c.name;
        for (long long states : {1000LL, 0LL}) {
            colgen_options options;
            options.best_plan = true;
            options.exact_states = states;
            // The complete packing searches would prove these before the exact search.
            options.completion_nodes = 0;
            const stock_run run = run_stock(p, types, options);
            ASSERT_TRUE(succeeded(run)) << c.name << ": " << run.shortage << run.status.error;
            ASSERT_GT(cheapest, run.result.bound + 1e-9) << c.name << ": the bound proves it";
            EXPECT_EQ(plan_fault(p, types, run.result), "") << c.name;
            EXPECT_EQ(plan_proof(run.result), c.proven && states > 0 ? proof_kind::exact_search : c.otherwise)
                << c.name << ", " << states << " states";
            if (plan_proven_optimal(run.result)) {
                EXPECT_NEAR(run.result.total_cost, cheapest, 1e-9) << c.name;
            }
        }
    }
}

TEST(MultiStock, VerdictFromNumbers) {
    struct verdict_case {
        const char* name;
        pricing_end ended;
        bool complete, exhaustive;
        double cost, bound, unit;
        bool proven;
    };
    const verdict_case cases[] = {
        {"no cost unit, a hair above", pricing_end::converged, true, false, 1 / 3.0 + 1e-12, 1 / 3.0, 0, true},
        {"at the bound", pricing_end::converged, true, false, 15.6, 15.6, 0.1, true},
        {"a hair above it", pricing_end::converged, true, false, 15.6 + 1e-12, 15.6, 0.1, true},
        {"a cost unit above it", pricing_end::converged, true, false, 15.7, 15.6, 0.1, false},
        {"relaxation unproven", pricing_end::column_limit, true, false, 15.6, 15.6, 0.1, false},
        {"after one solve", pricing_end::stopped_after_one, true, true, 15.6, 15.6, 0.1, false},
        {"cut short by the deadline", pricing_end::converged, false, false, 15.6, 15.6, 0.1, false},
        {"exhaustive over every pattern", pricing_end::converged, true, true, 15.7, 15.6, 0.1, true},
        {"a billion at its bound", pricing_end::converged, true, false, 2e9, 2e9, 1, true},
        {"a billion, a roll above its bound", pricing_end::converged, true, false, 2e9 + 1, 2e9, 1, false},
    };
    for (const verdict_case& c : cases) {
        plan s;
        s.ended = c.ended;
        s.search_complete = c.complete;
        s.search_exhaustive = c.exhaustive;
        s.total_cost = c.cost;
        s.bound = c.bound;
        s.cost_unit = c.unit;
        EXPECT_EQ(plan_proven_optimal(s), c.proven) << c.name;
    }
}

TEST(MultiStock, CostUnit) {
    struct unit_case {
        std::vector<double> costs;
        double unit;
    };
    const unit_case cases[] = {
        {{1}, 1}, {{1, 2, 3}, 1}, {{1, 1.2, 0.7}, 0.1}, {{1, 1.25}, 0.25}, {{2, 4}, 2}, {{1, 1 / 3.0}, 0}, {{0, 1.5}, 1.5},
    };
    for (const unit_case& c : cases) {
        std::vector<roll_type> types;
        for (double cost : c.costs) types.push_back({10, cost, -1});
        EXPECT_NEAR(common_cost_unit(types), c.unit, 1e-12) << c.costs.back();
    }
}

// The least cost whole rolls add up to at or above a bound, and the largest strictly below it and
// below that least (a plan's cost), against every count of rolls: costs by width over rolls of no
// decimal unit, decimal costs, limited counts that leave gaps, a roll of no cost, bounds on a total,
// a hair above one, below nothing; and costs of no small common measure, which find nothing.
TEST(MultiStock, LeastCostIsTheLeastSumOfWholeRolls) {
    struct lattice_case {
        const char* name;
        std::vector<double> costs;
        std::vector<long long> counts;  // below 0: unlimited
        double bound;
        bool found;
        bool measured = true;  // the costs have a small common measure
    };
    std::vector<lattice_case> cases = {
        {"by width over 150", {1, 108 / 150.0, 152 / 150.0}, {-1, -1, -1}, 47.1867, true},
        {"by width, limited", {1, 108 / 150.0, 152 / 150.0}, {-1, 3, 2}, 7.01, true},
        {"on a total", {1, 4 / 3.0}, {-1, -1}, 11 / 3.0, true},
        {"a hair above a total", {1, 4 / 3.0}, {-1, -1}, 11 / 3.0 + 1e-13, true},
        {"a roll's width above one", {1, 4 / 3.0}, {-1, -1}, 11 / 3.0 + 1e-4, true},
        {"decimal costs", {1, 1.15, 0.7}, {-1, 4, 2}, 5.02, true},
        {"every type limited", {1, 1.3}, {2, 3}, 4.5, true},
        {"no total reaches the bound", {1, 1.3}, {2, 3}, 6.5, false},
        {"a roll of no cost", {1, 0, 1.25}, {-1, -1, 1}, 2.1, true},
        {"a bound below nothing", {1, 1.25}, {-1, -1}, -3, true},
        {"no small common measure", {1, M_PI / 3}, {-1, -1}, 5, false, false},
    };
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 200; ++i) {
        const double roll = pick(7, 400);
        lattice_case c{"generated", {1}, {-1}, 0, true, true};
        for (int k = pick(1, 3); k > 0; --k) {
            c.costs.push_back(pick(static_cast<int>(roll * 0.7), static_cast<int>(roll * 1.3)) / roll);
            c.counts.push_back(pick(0, 2) == 0 ? -1 : pick(0, 6));
        }
        if (pick(0, 3) == 0) c.counts[0] = pick(0, 6);
        c.bound = pick(0, 12000) / 1000.0;
        cases.push_back(c);
    }
    for (const lattice_case& c : cases) {
        std::vector<roll_type> types;
        for (std::size_t k = 0; k < c.costs.size(); ++k) types.push_back({10, c.costs[k], c.counts[k]});
        // Every count of each type up to 40 rolls (what these bounds need), or its limit.
        std::vector<double> totals;
        std::vector<long long> n(types.size(), 0);
        for (;;) {
            double cost = 0;
            for (std::size_t k = 0; k < types.size(); ++k) cost += static_cast<double>(n[k]) * types[k].cost;
            totals.push_back(cost);
            std::size_t k = 0;
            while (k < types.size() && ++n[k] > (limited(types[k]) ? types[k].count : 40)) n[k++] = 0;
            if (k == types.size()) break;
        }
        auto at_or_above = [&](double x) {
            double least = HUGE_VAL;
            for (double t : totals)
                if (t >= x - 1e-9 * std::max(1.0, std::fabs(x))) least = std::min(least, t);
            return least;
        };
        auto below = [&](double x) {
            double most = -HUGE_VAL;
            for (double t : totals)
                if (t < x - 1e-9 * std::max(1.0, std::fabs(x))) most = std::max(most, t);
            return most;
        };
        const double least = at_or_above(c.bound);
        std::string label = std::string(c.name) + ": bound " + width_text(c.bound) + ", costs";
        for (const roll_type& t : types) label += " " + width_text(t.cost) + " x" + std::to_string(t.count);
        for (double x : {c.bound, least}) {
            if (x == HUGE_VAL) continue;
            const double most = largest_total_below(types, x);
            if (!c.measured || below(x) == -HUGE_VAL) EXPECT_EQ(most, -HUGE_VAL) << label << ", below " << x;
            else EXPECT_NEAR(most, below(x), 1e-9) << label << ", below " << x;
        }
        double unit = -1;
        const double found = least_cost_at_or_above(types, c.bound, unit);
        if (!c.found || least == HUGE_VAL) {
            EXPECT_EQ(found, -HUGE_VAL) << label;
            continue;
        }
        ASSERT_GT(found, -HUGE_VAL) << label;
        EXPECT_NEAR(found, least, 1e-9) << label;
        // Every total is a multiple of the unit.
        EXPECT_GT(unit, 0) << label;
        for (const roll_type& t : types) EXPECT_NEAR(t.cost / unit, std::round(t.cost / unit), 1e-6) << label;
    }
}

// Generated tiny instances with two or three roll types, costs by width (no decimal unit) or
// fractional decimals, each solved exhaustively, with the exact search, the cuts and the tree off:
// the least cost whole rolls add up to at or above the bound never lies above the cheapest plan, and
// a plan it proves is the cheapest.
TEST(MultiStock, LeastCostProvesOnlyTheCheapestPlan) {
    int lifted = 0, proven = 0, cases = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const tiny_stock c = tiny_stock_case(seed, 8, 14, 2, 3, 8, 16);
        const problem_data& p = c.p;
        const std::vector<roll_type>& types = c.types;
        const std::string& label = c.label;
        const double minimum = cheapest_plan(p, types);
        if (minimum == no_plan) continue;
        colgen_options options;
        options.best_plan = true;
        options.exact_states = 0;
        options.tree_nodes = 0;
        options.cut_rounds = 0;
        const stock_run run = run_stock(p, types, options);
        ASSERT_TRUE(succeeded(run)) << label << ": " << run.shortage << run.status.error;
        ++cases;
        EXPECT_EQ(plan_fault(p, types, run.result), "") << label;
        ASSERT_GT(run.result.least_cost, -HUGE_VAL) << label;
        EXPECT_LE(run.result.least_cost, minimum + 1e-9) << label;
        lifted += run.result.least_cost > run.result.bound + 1e-9;
        if (plan_proven_optimal(run.result)) {
            EXPECT_NEAR(run.result.total_cost, minimum, 1e-9) << label << "\n" << run.out;
        }
        proven += plan_proof(run.result) == proof_kind::least_cost;
    }
    // The table must hold cases the least cost lifts above the bound and proves, else it tests nothing.
    EXPECT_GE(cases, 100);
    EXPECT_GE(lifted, 20);
    EXPECT_GE(proven, 10);
}

// Generated tiny instances with two or three roll types and costs finer than a roll's (by width, or
// fractional decimals), limited in part, each solved exhaustively, with the exact search off (and in
// half the cases the dives cut short): where
// neither the bound nor the least cost whole rolls add up to proves the plan, the tree over the
// patterns within the gap below the largest total under the plan's cost closes every node only where
// the plan is the cheapest.
TEST(MultiStock, TreeWithinTheGapProvesOnlyTheCheapestPlan) {
    int within_gap = 0, cases = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const tiny_stock c = tiny_stock_case(seed, 9, 16, 3, 4, 9, 18);
        const problem_data& p = c.p;
        const std::vector<roll_type>& types = c.types;
        std::string label = c.label;
        const double minimum = cheapest_plan(p, types);
        if (minimum == no_plan) continue;
        // In half the cases the dives stop at once and nothing repacks: the plan in hand is then
        // often dearer than the cheapest, and only the tree can close the gap.
        colgen_options options = without_exact_search();
        // The climb over the totals and the complete packing searches would prove most of these first.
        options.climb_nodes = 0;
        options.completion_nodes = 0;
        if (seed % 2 == 0) {
            options.best_plan_dive_work = 1;
            options.repack_tries = 0;
            options.repack_moves = 0;
            label += ", poor plan in hand";
        }
        const stock_run run = run_stock(p, types, options);
        ASSERT_TRUE(succeeded(run)) << label << ": " << run.shortage << run.status.error;
        ++cases;
        EXPECT_EQ(plan_fault(p, types, run.result), "") << label;
        EXPECT_GE(run.result.total_cost, minimum - 1e-9) << label;
        if (plan_proven_optimal(run.result)) {
            EXPECT_NEAR(run.result.total_cost, minimum, 1e-9) << label << "\n" << run.out;
        }
        within_gap += plan_proof(run.result) == proof_kind::tree && run.result.gap_patterns > 0;
    }
    // The table must hold cases only the tree within the gap proves, else it tests nothing.
    EXPECT_GE(cases, 200);
    EXPECT_GE(within_gap, 10);
}

// A proof by totals refuted from the least cost up (the climb's exact cuts, the complete packing
// searches): its node budget, where a plan keeps its refuted totals, its bound and its nodes, its
// report line, and how the other such proof is turned off so that each is tested alone.
struct totals_proof_case {
    const char* name;
    proof_kind kind;
    const char* line;  // the report line, up to its count of totals
    long long colgen_options::*budget;
    int plan::*totals;
    double plan::*bound;
    long long plan::*nodes;
    // Turns the other proofs off; where the dives are cut short, also what would find the plans this
    // proof is to prove.
    void (*alone)(colgen_options&, bool dives_cut_short);
    unsigned seeds;
    int least_cases;
};

// Generated tiny instances with two or three roll types and costs finer than a roll's, limited in
// part, each solved exhaustively, with the exact search, the cuts and the trees off and in most
// cases the dives cut short: the proof never claims that no plan costs less than a total some plan
// costs less than, and proves a plan only at the cheapest cost, saying so; each proof that took
// more than one node is taken again with a node fewer, and then proves nothing.
void check_totals_proof(const totals_proof_case& t) {
    int refuting = 0, proven = 0, cut_short = 0, cases = 0;
    for (unsigned seed = 1; seed <= t.seeds; ++seed) {
        const tiny_stock c = tiny_stock_case(seed, 9, 16, 3, 4, 9, 18);
        const problem_data& p = c.p;
        const std::vector<roll_type>& types = c.types;
        const double minimum = cheapest_plan(p, types);
        if (minimum == no_plan) continue;
        colgen_options options = without_exact_search();
        options.tree_nodes = 0;
        options.cut_rounds = 0;
        const bool dives_cut_short = seed % 4 != 0;
        if (dives_cut_short) {
            options.best_plan_dive_work = 1;
            options.repack_tries = 0;
        }
        t.alone(options, dives_cut_short);
        const stock_run run = run_stock(p, types, options);
        ASSERT_TRUE(succeeded(run)) << t.name << ", " << c.label << ": " << run.shortage << run.status.error;
        ++cases;
        const plan& r = run.result;
        EXPECT_EQ(plan_fault(p, types, r), "") << t.name << ", " << c.label;
        EXPECT_GE(r.total_cost, minimum - 1e-9) << t.name << ", " << c.label;
        EXPECT_LE(r.*t.nodes, options.*t.budget) << t.name << ", " << c.label;
        if (r.*t.totals > 0) {
            ++refuting;
            EXPECT_LE(r.*t.bound, minimum + 1e-9) << t.name << ", " << c.label << "\n" << run.out;
            EXPECT_GT(r.*t.bound, r.least_cost) << t.name << ", " << c.label;
        }
        if (plan_proven_optimal(r)) {
            EXPECT_NEAR(r.total_cost, minimum, 1e-9) << t.name << ", " << c.label << "\n" << run.out;
        }
        if (plan_proof(r) != t.kind) continue;
        ++proven;
        EXPECT_NE(run.out.find(std::string(t.line) + std::to_string(r.*t.totals) +
                               (r.*t.totals == 1 ? " total" : " totals")),
                  std::string::npos)
            << t.name << ", " << c.label << "\n" << run.out;
        if (r.*t.nodes < 2) continue;
        ++cut_short;
        options.*t.budget = r.*t.nodes - 1;
        const stock_run shorter = run_stock(p, types, options);
        ASSERT_TRUE(succeeded(shorter)) << t.name << ", " << c.label;
        EXPECT_EQ(plan_fault(p, types, shorter.result), "") << t.name << ", " << c.label;
        EXPECT_LE(shorter.result.*t.nodes, options.*t.budget) << t.name << ", " << c.label;
        EXPECT_FALSE(plan_proven_optimal(shorter.result)) << t.name << ", " << c.label << ", cut short\n" << shorter.out;
    }
    // The table must hold cases only this proof proves, some of them past one node, else it tests
    // nothing.
    EXPECT_GE(cases, t.least_cases) << t.name;
    EXPECT_GE(refuting, 20) << t.name;
    EXPECT_GE(proven, 10) << t.name;
    EXPECT_GE(cut_short, 3) << t.name;
}

// The climb runs on unlimited stock only; the complete packing searches would prove most of these
// before it.
TEST(MultiStock, ClimbOverTheTotalsProvesOnlyTheCheapestPlan) {
    check_totals_proof({"climb", proof_kind::climb, "Proof: the searches for an exact cut at the ",
                        &colgen_options::climb_nodes, &plan::climb_totals, &plan::climb_bound, &plan::climb_nodes,
                        [](colgen_options& o, bool) { o.completion_nodes = 0; }, 400, 200});
}

// The complete packing searches run on limited stock too; where the dives are cut short, the exact
// fills would find the plans they are to prove.
TEST(MultiStock, CompletePackingProvesOnlyTheCheapestPlan) {
    check_totals_proof({"complete packing", proof_kind::completion, "Proof: the complete packing searches at the ",
                        &colgen_options::completion_nodes, &plan::completion_totals, &plan::completion_bound,
                        &plan::completion_nodes,
                        [](colgen_options& o, bool dives_cut_short) {
                            o.climb_nodes = 0;
                            if (dives_cut_short) o.exact_fill_work = 0;
                        },
                        200, 150});
}

// Generated tiny instances with two or three roll types, costs by width or fractional decimals,
// limited in part, each solved exhaustively: every plan packed by exact fills is sound, cuts the
// demand, keeps within the stock and its target, and none costs less than the cheapest plan; at
// that cost as the target it is found in most cases, below it in none.
TEST(MultiStock, ExactFillsPackOnlyPlansWithinTheirTarget) {
    int found = 0, cases = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const tiny_stock c = tiny_stock_case(seed, 8, 14, 2, 3, 8, 16);
        const problem_data& p = c.p;
        const std::vector<roll_type>& types = c.types;
        const double minimum = cheapest_plan(p, types);
        if (minimum == no_plan) continue;
        ++cases;
        const auto [open, stock] = open_case_of(c);
        const fill_limits limits{1000000, 2, 30, 1 << 20, 1000, nullptr};
        for (const double target : {minimum - 1e-6, minimum, minimum + 1}) {
            std::vector<pattern_rolls> packed;
            double cost = 0;
            if (!exact_fill_plan(p, types, open, stock, target, limits, packed, cost)) continue;
            ASSERT_GE(target, minimum) << c.label << ": a plan below the cheapest";
            plan result;
            for (const pattern_rolls& r : packed) {
                result.patterns.push_back(r.p);
                result.rolls.push_back(static_cast<double>(r.rolls));
            }
            EXPECT_EQ(plan_fault(p, types, result), "") << c.label;
            EXPECT_GE(cost, minimum - 1e-9) << c.label;
            EXPECT_LE(cost, target + 1e-9) << c.label;
            found += target == minimum;
        }
    }
    EXPECT_GE(cases, 100);
    EXPECT_GE(found, cases / 2);
}

// Generated tiny instances with two or three roll types, costs by width or fractional decimals,
// limited in part, each solved exhaustively: the complete packing search finds a plan at the
// cheapest cost and refutes every target below it, with its memo and without; every plan it finds
// is sound and within its target; a search cut short by its nodes or its fills a roll claims
// nothing, and one given a node fewer than it took to end is cut short.
TEST(MultiStock, CompletePackingFindsOrRefutesExactlyWhatTheExhaustiveSolverDoes) {
    int cases = 0, refuted = 0, refuted_deep = 0, found_deep = 0, cut_by_fills = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const tiny_stock c = tiny_stock_case(seed, 8, 14, 2, 3, 8, 16);
        const problem_data& p = c.p;
        const std::vector<roll_type>& types = c.types;
        const double minimum = cheapest_plan(p, types);
        if (minimum == no_plan) continue;
        ++cases;
        const auto [open, stock] = open_case_of(c);
        const double below = largest_total_below(types, minimum);
        struct row {
            double target;
            long long nodes, restart, fills, memo, cover;
        };
        const row rows[] = {
            {minimum, 1000000, 0, 100000, 100000, 1 << 20},       {minimum, 1000000, 0, 100000, 0, 0},
            {minimum, 1000000, 2, 100000, 100000, 1 << 20},       {minimum + 0.5, 1000000, 0, 100000, 100000, 1 << 20},
            {below, 1000000, 0, 100000, 100000, 1 << 20},         {below, 1000000, 0, 100000, 0, 0},
            {below, 1000000, 2, 100000, 100000, 1 << 20},         {minimum - 1e-6, 1000000, 0, 100000, 100000, 1 << 20},
            {below, 1000000, 0, 1, 100000, 1 << 20},
        };
        for (const row& r : rows) {
            if (!(r.target > -HUGE_VAL)) continue;
            const std::string label = c.label + ", target " + std::to_string(r.target) + ", " +
                                      std::to_string(r.fills) + " fills, memo " + std::to_string(r.memo) +
                                      ", restarts from " + std::to_string(r.restart) +
                                      (r.cover > 0 ? ", cover bound" : "");
            const completion_limits limits{r.nodes, LLONG_MAX, r.restart, r.fills, r.memo, 1 << 20, 1000, r.cover, nullptr};
            std::vector<pattern_rolls> packed;
            double cost = 0;
            const completion_result result = complete_packing(p, types, open, stock, r.target, limits, packed, cost);
            const bool complete_limits = r.fills > 1;
            if (complete_limits) {
                // Where some plan costs the target or less, the search must find one; else refute.
                ASSERT_EQ(result.end, r.target >= minimum - 1e-9 ? completion_end::found : completion_end::refuted)
                    << label;
            } else {
                ASSERT_FALSE(result.end == completion_end::refuted && r.target >= minimum - 1e-9) << label;
                cut_by_fills += result.end == completion_end::stopped;
            }
            if (result.end == completion_end::found) {
                plan found;
                for (const pattern_rolls& x : packed) {
                    found.patterns.push_back(x.p);
                    found.rolls.push_back(static_cast<double>(x.rolls));
                }
                EXPECT_EQ(plan_fault(p, types, found), "") << label;
                EXPECT_GE(cost, minimum - 1e-9) << label;
                EXPECT_LE(cost, r.target + 1e-9) << label;
            }
            refuted += result.end == completion_end::refuted;
            if (result.end == completion_end::stopped || result.nodes < 2) continue;
            refuted_deep += result.end == completion_end::refuted;
            found_deep += result.end == completion_end::found;
            completion_limits fewer = limits;
            fewer.nodes = result.nodes - 1;
            const completion_result shorter = complete_packing(p, types, open, stock, r.target, fewer, packed, cost);
            EXPECT_EQ(shorter.end, completion_end::stopped) << label << ", a node fewer";
            EXPECT_LE(shorter.nodes, fewer.nodes) << label;
            // Out of work after its first table, it ends only at the root or at the first roll.
            completion_limits no_work = limits;
            no_work.work = 0;
            const completion_result idle = complete_packing(p, types, open, stock, r.target, no_work, packed, cost);
            EXPECT_TRUE(idle.end == completion_end::stopped || idle.nodes <= 1) << label << ", no work";
        }
    }
    // The cases must hold refutations and plans past one roll, and fills cut short, else they test
    // nothing.
    EXPECT_GE(cases, 100);
    EXPECT_GE(refuted, 100);
    EXPECT_GE(refuted_deep, 30);
    EXPECT_GE(found_deep, 30);
    EXPECT_GE(cut_by_fills, 10);
}

// Generated tiny instances with two or three roll types, costs by width or fractional decimals,
// limited in part, each solved exhaustively, the search cut down to dives stopped at once and the
// packing by exact fills: the packing runs where the dives end above the least cost whole rolls add
// up to, so wherever it packs the whole demand at that cost on its own, the run ends there, at the
// cheapest plan, proven; and no plan is cheaper than the cheapest, none proven above it.
TEST(MultiStock, PackingAtTheLeastCostFollowsDivesThatEndAboveIt) {
    int packed = 0, above_without = 0, cases = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const tiny_stock c = tiny_stock_case(seed, 8, 14, 2, 3, 8, 16);
        const problem_data& p = c.p;
        const std::vector<roll_type>& types = c.types;
        const double minimum = cheapest_plan(p, types);
        if (minimum == no_plan) continue;
        colgen_options options = dives_alone();
        options.types_planned_alone = 0;
        // The dives stop at once, so that their plan is often dearer than the cheapest: the packing
        // is then what the run's plan rests on.
        options.best_plan_dive_work = 1;
        const stock_run dives = run_stock(p, types, options);
        options.exact_fill_work = exact_fill_work;
        const stock_run run = run_stock(p, types, options);
        ASSERT_TRUE(succeeded(dives) && succeeded(run)) << c.label << dives.status.error << run.status.error;
        ++cases;
        EXPECT_EQ(plan_fault(p, types, run.result), "") << c.label;
        EXPECT_GE(run.result.total_cost, minimum - 1e-9) << c.label;
        if (plan_proven_optimal(run.result)) {
            EXPECT_NEAR(run.result.total_cost, minimum, 1e-9) << c.label << "\n" << run.out;
        }
        if (!(run.result.least_cost > -HUGE_VAL)) continue;
        const auto [open, stock] = open_case_of(c);
        const fill_limits limits{exact_fill_work, exact_fill_alternatives, exact_fill_tries, exact_fill_table_words,
                                 exact_fill_pieces, nullptr};
        std::vector<pattern_rolls> plan;
        double cost = 0;
        if (!exact_fill_plan(p, types, open, stock, run.result.least_cost, limits, plan, cost)) continue;
        ++packed;
        above_without += dives.result.total_cost > minimum + 1e-9;
        EXPECT_NEAR(run.result.total_cost, minimum, 1e-9) << c.label << "\n" << run.out;
        EXPECT_TRUE(plan_proven_optimal(run.result)) << c.label << "\n" << run.out;
    }
    // The table must hold cases whose dives alone end above the cheapest plan and which the packing
    // then mends, else it tests nothing (when counted: 400 cases, 325 packed, 164 of them above).
    // With the packing run only where the dives leave no plan, 47 of them end above it.
    EXPECT_GE(cases, 300);
    EXPECT_GE(packed, 200);
    EXPECT_GE(above_without, 100);
}

// A tiny instance the file's roll packs perfectly (2 to 4 rolls of 10..16, each cut into two or
// three pieces), with one or two roll types besides it of 8..20, costs by width, limited in half:
// the material's bound is then the file roll's plan, which the several widths' dives seldom match.
tiny_stock perfect_packing_case(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int roll = pick(10, 16);
    std::vector<double> widths;
    std::vector<int> demands;
    auto cut = [&](int w) {
        const auto same = std::find(widths.begin(), widths.end(), w);
        if (same != widths.end()) {
            ++demands[static_cast<std::size_t>(same - widths.begin())];
            return;
        }
        widths.push_back(w);
        demands.push_back(1);
    };
    for (int r = pick(2, 4); r > 0; --r) {
        int left = roll;
        for (int piece = pick(2, 3); piece > 1; --piece) {
            const int w = pick(2, left - 2 * (piece - 1));
            left -= w;
            cut(w);
        }
        cut(left);
    }
    tiny_stock c{make_instance(roll, 0, widths, demands), {}, {}};
    std::vector<roll_type> others;
    for (int k = 1 + static_cast<int>(seed % 2); k > 0; --k) {
        int w = pick(8, 20);
        if (w == roll) ++w;
        others.push_back({static_cast<double>(w), w / static_cast<double>(roll), seed % 4 >= 2 ? pick(0, 3) : -1});
    }
    stock_the_case(c, others, "perfect packing " + std::to_string(seed) + ": roll " + std::to_string(roll));
    return c;
}

// Two perfect packings of the file's roll (found among the generated ones below) beside a narrower
// roll at its cost by width, the searches cut down to the dives: alone, the several widths' dives
// end a fraction of a roll above the file roll's plan; planned alone first, that plan is the
// answer, and the bound, which it meets, proves it.
TEST(MultiStock, PerfectPackingOfTheFileRollIsPlannedAloneFirst) {
    struct packing_case {
        double roll;
        std::vector<double> widths;
        std::vector<int> demands;
        double other;  // width of the other roll, at its cost by width, two in stock
    };
    const packing_case cases[] = {
        {12, {10, 2, 8, 6, 3}, {2, 4, 1, 1, 2}, 10},
        {10, {2, 6, 8, 3, 5}, {4, 1, 1, 1, 1}, 8},
    };
    for (const packing_case& c : cases) {
        const problem_data p = make_instance(c.roll, 0, c.widths, c.demands);
        const std::vector<roll_type> types = roll_types(p, {{c.other, c.other / c.roll, 2}});
        const double minimum = cheapest_plan(p, types);
        ASSERT_EQ(minimum, cheapest_plan(p, file_roll_only(p))) << c.roll << ": the file's roll alone is the cheapest";
        colgen_options options = dives_alone();
        options.types_planned_alone = 0;
        const stock_run several = run_stock(p, types, options);
        options.types_planned_alone = 1;
        const stock_run seeded = run_stock(p, types, options);
        ASSERT_TRUE(succeeded(several) && succeeded(seeded)) << c.roll;
        EXPECT_GT(several.result.total_cost, minimum + 1e-9) << c.roll << ": not a case for the plan alone";
        EXPECT_EQ(plan_fault(p, types, seeded.result), "") << c.roll;
        EXPECT_NEAR(seeded.result.total_cost, minimum, 1e-9) << c.roll << "\n" << seeded.out;
        EXPECT_EQ(rolls_by_type(seeded.result, 2), (std::vector<double>{minimum, 0})) << c.roll;
        EXPECT_TRUE(plan_proven_optimal(seeded.result)) << c.roll << "\n" << seeded.out;
        EXPECT_EQ(plan_proof(seeded.result), proof_kind::bound) << c.roll;
    }
}

// Generated tiny instances with one or two roll types besides the file's roll, the exact searches,
// the cuts, the trees and the repacking off so that the dives alone plan: with several widths
// their third dive undoes few steps and now and then ends dearer than one width alone, whose dives
// undo many. With the file's roll planned alone first, no plan is dearer than that width's cheapest
// (the exhaustive solver's), none is cheaper than the cheapest over every width, and a proof is
// one: where the plan of the file's roll alone meets the several widths' bound, it is proven.
TEST(MultiStock, NoPlanDearerThanTheFileRollAlone) {
    int dearer_alone = 0, mended = 0, proven = 0, cases = 0;
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        const tiny_stock c = seed % 2 ? tiny_stock_case(seed, 9, 16, 3, 4, 9, 18) : perfect_packing_case(seed);
        const problem_data& p = c.p;
        const double minimum = cheapest_plan(p, c.types);
        if (minimum == no_plan) continue;
        const double file_roll_alone = cheapest_plan(p, {c.types[0]});
        colgen_options options = dives_alone();
        options.types_planned_alone = 0;
        const stock_run several = run_stock(p, c.types, options);
        options.types_planned_alone = 1;
        const stock_run seeded = run_stock(p, c.types, options);
        ASSERT_TRUE(succeeded(several) && succeeded(seeded)) << c.label << several.status.error << seeded.status.error;
        ++cases;
        EXPECT_EQ(plan_fault(p, c.types, seeded.result), "") << c.label;
        EXPECT_GE(seeded.result.total_cost, minimum - 1e-9) << c.label;
        EXPECT_LE(seeded.result.total_cost, file_roll_alone + 1e-9) << c.label << "\n" << seeded.out;
        if (plan_proven_optimal(seeded.result)) {
            EXPECT_NEAR(seeded.result.total_cost, minimum, 1e-9) << c.label << "\n" << seeded.out;
        }
        const bool dearer = several.result.total_cost > file_roll_alone + 1e-9;
        dearer_alone += dearer;
        mended += dearer && seeded.result.total_cost <= file_roll_alone + 1e-9;
        proven += dearer && plan_proven_optimal(seeded.result);
    }
    // The table must hold cases the several widths alone plan dearer (5 of 1,000 when counted), and
    // some the plan of one proves, else it tests nothing.
    EXPECT_GE(cases, 900);
    EXPECT_GE(dearer_alone, 4);
    EXPECT_EQ(mended, dearer_alone);
    EXPECT_GE(proven, 3);
}

// The plan of one roll type alone stays within the run's budgets and its deadline: on a tiny
// instance only the tree proves (its optimum a roll above the relaxation rounded up; the gap's
// listing and the cuts off), a tree without nodes proves nothing, the master's work spent and a
// deadline already past end its pricing, and it reports a plan only where the plan is sound and
// the type's stock holds it.
TEST(MultiStock, TypeAlonePlannedWithinTheRunsBudgets) {
    const problem_data p = make_instance(100, 0, {56, 27, 44, 40, 17}, {2, 1, 4, 1, 2});
    const std::vector<roll_type> types = roll_types(p, {{120, 1.3, -1}});
    const double minimum = cheapest_plan(p, file_roll_only(p));
    ASSERT_EQ(minimum, std::ceil(exhaustive_relaxation(p) - 1e-6) + 1) << "not a case for the tree";
    struct budget_case {
        const char* name;
        void (*set)(colgen_options&);
        long long count;     // of the file's roll
        bool plan;    // a plan is reported
        bool proven;  // at the fewest rolls, by the tree
        pricing_end ended;
    };
    const budget_case cases[] = {
        {"the run's budgets", [](colgen_options&) {}, -1, true, true, pricing_end::converged},
        {"no tree nodes", [](colgen_options& o) { o.tree_nodes = 0; }, -1, true, false, pricing_end::converged},
        {"master work spent at once", [](colgen_options& o) { o.best_plan_master_work = 1; }, -1, true, true,
         pricing_end::work_limit},
        {"deadline past", [](colgen_options& o) {
             o.has_deadline = true;
             o.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
         }, -1, true, false, pricing_end::deadline},
        {"stock for the plan", [](colgen_options&) {}, static_cast<long long>(minimum), true, true,
         pricing_end::converged},
        {"stock a roll short of it", [](colgen_options&) {}, static_cast<long long>(minimum) - 1, false, false,
         pricing_end::converged},
    };
    for (const budget_case& c : cases) {
        colgen_options options = without_exact_search();
        options.cut_rounds = 0;
        options.gap_patterns = 0;
        c.set(options);
        std::vector<roll_type> stock = types;
        stock[0].count = c.count;
        plan alone;
        const outcome planned = plan_roll_type_alone(p, stock, 0, one_cut_patterns(p).patterns, options, alone);
        ASSERT_FALSE(failed(planned)) << c.name << ": " << planned.error;
        EXPECT_EQ(alone.ended, c.ended) << c.name;
        EXPECT_LE(alone.tree_nodes, options.tree_nodes) << c.name;
        ASSERT_EQ(!alone.rolls.empty(), c.plan) << c.name;
        if (!c.plan) continue;
        EXPECT_EQ(plan_fault(p, file_roll_only(p), alone), "") << c.name;
        EXPECT_GE(alone.total_rolls, minimum) << c.name;
        EXPECT_EQ(plan_proven_optimal(alone), c.proven) << c.name;
        if (c.proven) {
            EXPECT_EQ(alone.total_rolls, minimum) << c.name;
            EXPECT_EQ(plan_proof(alone), proof_kind::tree) << c.name;
        }
    }
    // The whole run past its deadline still plans, soundly, and proves nothing it should not.
    colgen_options late = without_exact_search();
    late.has_deadline = true;
    late.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const stock_run run = run_stock(p, types, late);
    ASSERT_TRUE(succeeded(run)) << run.status.error;
    EXPECT_EQ(plan_fault(p, types, run.result), "");
    EXPECT_FALSE(plan_proven_optimal(run.result) && std::fabs(run.result.total_cost - cheapest_plan(p, types)) > 1e-9);
}

// The plan of the file's roll alone is the plan the run of that width alone finds, pattern for
// pattern and roll for roll: the same engine from the same start, its dives from the last basis as
// that run's are. Over generated instances of 12 to 20 types on a roll of 1,000: dives from the
// slacks end on other plans in 4 of the 12.
TEST(MultiStock, TypeAloneIsTheRunOfThatWidthAlone) {
    int cases = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        std::vector<double> widths;
        std::vector<int> demands;
        for (int i = pick(12, 20); i > 0; --i) {
            widths.push_back(pick(100, 600));
            demands.push_back(pick(1, 6));
        }
        const problem_data p = make_instance(1000, 0, widths, demands);
        colgen_options options;
        options.best_plan = true;
        const pattern_set start = one_cut_patterns(p);
        lp_handle lp = build_master_model(p, start);
        const colgen_run alone_width = run_colgen(p, start, lp.get(), options);
        ASSERT_FALSE(failed(alone_width.status)) << seed << ": " << alone_width.status.error;
        plan alone;
        const std::vector<roll_type> types = roll_types(p, {{900, 0.9, -1}});
        const outcome planned = plan_roll_type_alone(p, types, 0, start.patterns, options, alone);
        ASSERT_FALSE(failed(planned)) << seed << ": " << planned.error;
        ASSERT_FALSE(alone.rolls.empty()) << seed;
        std::unordered_map<pattern, double, pattern_hash> expected, found;
        for (std::size_t j = 0; j < alone_width.result.rolls.size(); ++j)
            if (alone_width.result.rolls[j] > 0) expected[alone_width.result.patterns[j]] += alone_width.result.rolls[j];
        for (std::size_t j = 0; j < alone.rolls.size(); ++j)
            if (alone.rolls[j] > 0) {
                pattern q = alone.patterns[j];
                EXPECT_EQ(q.roll_type, 0) << seed;
                found[q] += alone.rolls[j];
            }
        EXPECT_EQ(found, expected) << seed << "\n" << alone_width.out;
        EXPECT_EQ(alone.total_cost, alone_width.result.total_rolls) << seed;
        ++cases;
    }
    EXPECT_EQ(cases, 12);
}

// The budgets of one width hold for several: the column limit and the master solve's iterations
// (whose stall is recovered on the model built anew).
TEST(MultiStock, BudgetsOfOneWidthHoldForSeveral) {
    const problem_data p = make_instance(100, 0, {45, 36, 31, 14}, {3, 4, 2, 6});
    const std::vector<roll_type> types = roll_types(p, {{120, 1.1, -1}, {70, 0.75, 3}});
    const double minimum = cheapest_plan(p, types);
    struct budget_case {
        const char* name;
        void (*set)(colgen_options&);
        pricing_end ended;
        bool stalled;
    };
    const budget_case cases[] = {
        {"column limit", [](colgen_options& o) { o.column_limit = 1; }, pricing_end::column_limit, false},
        {"master iterations",
         [](colgen_options& o) {
             o.master_iterations_per_size = 0;
             o.master_iterations_base = 1;
         },
         pricing_end::converged, true},
    };
    for (const budget_case& c : cases) {
        colgen_options options;
        c.set(options);
        const stock_run run = run_stock(p, types, options);
        ASSERT_TRUE(succeeded(run)) << c.name << ": " << run.status.error;
        EXPECT_EQ(run.result.ended, c.ended) << c.name;
        EXPECT_EQ(run.result.stalled_solves > 0, c.stalled) << c.name;
        if (c.stalled) {
            EXPECT_EQ(run.result.recovered_solves, run.result.stalled_solves) << c.name;
        }
        EXPECT_EQ(plan_fault(p, types, run.result), "") << c.name;
        EXPECT_GE(run.result.total_cost, minimum - 1e-9) << c.name;
        EXPECT_FALSE(plan_proven_optimal(run.result) && std::fabs(run.result.total_cost - minimum) > 1e-9) << c.name;
    }
}

// Generated tiny instances, each solved exhaustively: "/b" finds the cheapest plan, no verdict
// claims a cost that is not the minimum, no bound lies above it, the relaxation and its bound are
// the ones over every pattern, and a plan is given exactly where one exists.
TEST(MultiStock, MatchesTheExhaustiveSolverOnTinyInstances) {
    struct generated_case {
        unsigned seed;
        int types;       // item types
        int roll_types;  // besides the file's roll
        bool counts;     // limited stock
        bool whole_costs;
    };
    std::vector<generated_case> cases;
    for (unsigned seed = 1; seed <= 400; ++seed)
        cases.push_back({seed, 2 + static_cast<int>(seed % 7), 1 + static_cast<int>(seed % 2), seed % 4 >= 2,
                         seed % 3 == 0});
    int feasible = 0, proven_b = 0, eight = 0;
    for (const generated_case& c : cases) {
        std::mt19937 rng(c.seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const double roll = pick(8, 14);
        std::vector<double> widths;
        std::vector<int> demands;
        // Fewer pieces of each where there are many types, so that the exhaustive search stays cheap.
        const int most = c.types <= 4 ? 4 : 2;
        for (int i = 0; i < c.types; ++i) {
            widths.push_back(pick(2, 8));
            demands.push_back(pick(0, most));
        }
        const problem_data p = make_instance(roll, 0, widths, demands);
        std::vector<roll_type> others;
        for (int k = 0; k < c.roll_types; ++k) {
            const double w = pick(6, 16);
            const double cost = c.whole_costs ? pick(1, 3) : w / roll * (0.8 + 0.1 * pick(0, 4));
            others.push_back({w, cost, c.counts ? pick(0, 3) : -1});
        }
        bool wide_enough = true;
        for (double w : widths) {
            bool fits = w <= roll;
            for (const roll_type& t : others) fits = fits || w <= t.width;
            wide_enough = wide_enough && fits;
        }
        if (!wide_enough) continue;
        const std::vector<roll_type> types = roll_types(p, others, c.whole_costs ? 2 : 1, c.counts ? pick(0, 3) : -1);
        const double minimum = cheapest_plan(p, types);
        std::string label = "seed " + std::to_string(c.seed) + ": roll " + width_text(roll) + ", items";
        for (int i = 1; i <= p.item_count; ++i)
            label += " " + width_text(p.widths[i]) + "x" + std::to_string(p.demands[i]);
        for (const roll_type& t : types)
            label += ", stock " + width_text(t.width) + " at " + width_text(t.cost) + " x" + std::to_string(t.count);

        const stock_run best = run_stock(p, types, true);
        const stock_run plain = run_stock(p, types, false);
        if (minimum == no_plan) {
            // No plan exists: an error, never a plan.
            EXPECT_FALSE(succeeded(best)) << label;
            EXPECT_FALSE(succeeded(plain)) << label;
            continue;
        }
        ++feasible;
        eight += c.types == 8;
        ASSERT_TRUE(succeeded(best)) << label << ": " << best.shortage << best.status.error;
        ASSERT_TRUE(succeeded(plain)) << label << ": " << plain.shortage << plain.status.error << plain.out;
        EXPECT_EQ(plan_fault(p, types, best.result), "") << label;
        EXPECT_EQ(plan_fault(p, types, plain.result), "") << label;
        EXPECT_NEAR(best.result.total_cost, minimum, 1e-9) << label << "\n" << best.out;
        EXPECT_GE(plain.result.total_cost, minimum - 1e-9) << label;
        for (const stock_run* run : {&best, &plain}) {
            EXPECT_LE(run->result.bound, minimum + 1e-9) << label;
            if (plan_proven_optimal(run->result)) {
                EXPECT_NEAR(run->result.total_cost, minimum, 1e-9) << label;
            }
        }
        proven_b += plan_proven_optimal(best.result);

        // The relaxation over every pattern, solved once, is the one pricing converged to.
        std::vector<pattern> all;
        for (std::size_t k = 0; k < types.size(); ++k)
            for (const std::vector<int>& d : all_patterns(p, types[k].width, std::vector<int>(p.item_count + 1, 50))) {
                pattern q = pattern_of_counts(d);
                q.roll_type = static_cast<int>(k);
                all.push_back(q);
            }
        pattern_set every{all, std::vector<double>(all.size(), -1.0)};
        lp_handle lp = build_master_model(p, every, types);
        ASSERT_TRUE(lp) << label;
        ASSERT_EQ(solve(lp.get()), OPTIMAL) << label;
        // Converged, the relaxation is that one; stopped at a proven bound, the bound is its own.
        const double optimum = get_objective(lp.get());
        if (best.result.ended == pricing_end::converged) {
            EXPECT_NEAR(best.result.relaxation, optimum, 1e-6) << label;
        }
        if (relaxation_proven(best.result)) {
            EXPECT_NEAR(best.result.bound, round_up_to_unit(optimum, best.result.cost_unit), 1e-6) << label;
        }
    }
    // The table must hold cases of both kinds, and of the most types, else it tests nothing.
    EXPECT_GE(feasible, 20);
    EXPECT_GE(proven_b, 10);
    EXPECT_GE(eight, 5);
}

}  // namespace
