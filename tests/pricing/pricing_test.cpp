// The pricing knapsacks: lp_solve's, the exact table and the bounded one, against brute force and
// against each other.
#include "pricing/pricing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <set>

#include <lpsolve/lp_lib.h>

#include "master/master.h"
#include "support/exhaustive.h"
#include "support/plan_checker.h"
#include "support/report_reader.h"
#include "support/support.h"

namespace {

struct knapsack_case {
    double roll, kerf;
    std::vector<double> widths;
    std::vector<double> duals;  // 1..n
};

const knapsack_case cases[] = {
    {100, 0, {30, 45}, {1.0 / 3, 0.5}},
    {100, 0, {30, 45}, {0, 0}},
    {100, 0, {30, 45, 20}, {0.4, -0.2, 0}},
    {100, 0, {100, 60, 40}, {1, 0.55, 0.45}},  // a width equal to the roll
    {98, 2, {45, 30, 20}, {0.5, 0.35, 0.3}},   // with the kerf: 32+22+22+22, not five 20s
    {10, 0.5, {2.5, 1.25, 4}, {0.2, 0.11, 0.33}},  // whole at scale 100
    {7.25, 0.05, {1.15, 2.3, 3.45}, {0.1, 0.21, 0.33}},
    {50, 0, {7, 11, 13, 17}, {0.14, 0.22, 0.26, 0.34}},  // value ties: 2-for-1 in several ways
    {50, 0, {5, 10, 25}, {0.1, 0.2, 0.5}},               // every pattern filling the roll is optimal
};

// The best value over every pattern with at most bounds[i] pieces of type i.
double brute_force(const problem_data& p, const double* duals, const std::vector<long long>& bounds) {
    const int n = p.item_count;
    double best = 0;
    std::function<void(int, double, double)> go = [&](int i, double room, double value) {
        if (i > n) {
            best = std::max(best, value);
            return;
        }
        for (int c = 0; c <= bounds[i] && c * p.widths[i] <= room + 1e-9; ++c)
            go(i + 1, room - c * p.widths[i], value + c * duals[i]);
    };
    go(1, p.roll_width, 0.0);
    return best;
}

problem_data instance_of(const knapsack_case& c) {
    return make_instance(c.roll, c.kerf, c.widths, std::vector<int>(c.widths.size(), 1));
}

// The duals as the master hands them over: entry 0 unused.
std::vector<double> duals_of(const knapsack_case& c) {
    std::vector<double> duals{0.0};
    duals.insert(duals.end(), c.duals.begin(), c.duals.end());
    return duals;
}

double value_of(const std::vector<int>& counts, const std::vector<double>& duals) {
    double v = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) v += counts[i] * duals[i + 1];
    return v;
}

double width_of(const std::vector<int>& counts, const problem_data& p) {
    double w = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) w += counts[i] * p.widths[i + 1];
    return w;
}

// The plain pricing, its workspace made where it needs one.
pricing_result price_plain(const problem_data& p, const double* duals, std::vector<int>& counts) {
    guided_workspace ws;
    return price_pattern(p, duals, counts, ws);
}

const std::vector<long long> unbounded(int n) { return std::vector<long long>(n + 1, 1000); }

// Every way to price: the optimum of brute force, a pattern that fits and is worth what is claimed.
TEST(Pricing, EveryKnapsackFindsTheOptimum) {
    for (const knapsack_case& c : cases) {
        const problem_data p = instance_of(c);
        const int n = p.item_count;
        const std::vector<double> duals = duals_of(c);
        const double optimum = brute_force(p, duals.data(), unbounded(n));
        guided_workspace guided = make_guided_workspace(p);
        table_workspace table = make_table_workspace(p);
        bounded_workspace bounded = make_bounded_workspace(p);
        ASSERT_TRUE(guided.scaled.usable && table.scaled.usable && bounded.scaled.usable) << c.roll;
        EXPECT_NEAR(knapsack_optimum(duals.data(), n, guided), optimum, 1e-12) << c.roll;

        const std::function<pricing_result(std::vector<int>&)> ways[] = {
            [&](std::vector<int>& counts) { return price_plain(p, duals.data(), counts); },
            [&](std::vector<int>& counts) { return price_pattern_fast(p, duals.data(), counts, guided); },
            [&](std::vector<int>& counts) { return price_pattern_table(p, duals.data(), counts, table); },
            [&](std::vector<int>& counts) {
                return price_bounded_pattern(p, duals.data(), unbounded(n), counts, bounded);
            },
        };
        for (int way = 0; way < 4; ++way) {
            std::vector<int> counts;
            const pricing_result r = ways[way](counts);
            EXPECT_EQ(r.status, OPTIMAL) << c.roll << " way " << way;
            EXPECT_NEAR(r.value, optimum, 1e-9) << c.roll << " way " << way;
            EXPECT_NEAR(value_of(counts, duals), optimum, 1e-9) << c.roll << " way " << way;
            EXPECT_LE(width_of(counts, p), p.roll_width + 1e-9) << c.roll << " way " << way;
        }
    }
}

// Out of its nodes, lp_solve's search says its answer proves nothing; what it hands back is still a
// pattern of the roll worth what it claims, or nothing at all.
TEST(Pricing, KnapsackSearchOutOfNodesIsNotExact) {
    int with_pattern = 0;  // searches cut short after finding a pattern, not before
    for (const knapsack_case& c : cases) {
        const problem_data p = instance_of(c);
        const std::vector<double> duals = duals_of(c);
        std::vector<int> counts;
        const pricing_result full = price_pattern_lp(p, duals.data(), counts, nullptr, nullptr);
        EXPECT_TRUE(full.exact) << c.roll;
        for (long long nodes : {1, 3, 10, 30, 100}) {
            const pricing_result cut = price_pattern_lp(p, duals.data(), counts, nullptr, nullptr, nodes);
            EXPECT_TRUE(solve_succeeded(cut.status)) << c.roll << " " << nodes;
            if (cut.exact) {
                EXPECT_NEAR(cut.value, full.value, 1e-9) << c.roll << " " << nodes;  // it took no more
            } else {
                EXPECT_NEAR(value_of(counts, duals), cut.value, 1e-9) << c.roll << " " << nodes;
                EXPECT_LE(cut.value, full.value + 1e-9) << c.roll << " " << nodes;
                if (cut.value > 0) ++with_pattern;
            }
            EXPECT_LE(width_of(counts, p), p.roll_width + 1e-9) << c.roll << " " << nodes;
        }
    }
    EXPECT_GT(with_pattern, 0);
}

// The guided table must give lp_solve's own answer, ties and all, so the fast binary prints the same.
TEST(Pricing, GuidedTableGivesLpSolvesCountsAndValue) {
    for (const knapsack_case& c : cases) {
        const problem_data p = instance_of(c);
        const std::vector<double> duals = duals_of(c);
        guided_workspace ws = make_guided_workspace(p);
        std::vector<int> plain_counts, fast_counts;
        const pricing_result plain = price_plain(p, duals.data(), plain_counts);
        const pricing_result fast = price_pattern_fast(p, duals.data(), fast_counts, ws);
        EXPECT_EQ(fast_counts, plain_counts) << c.roll;
        EXPECT_NEAR(fast.value, plain.value, 1e-12) << c.roll;
        EXPECT_EQ(fast.status, OPTIMAL);
    }
}

// Bounds below what fits: the bounded knapsack's table and lp_solve's bounded model against brute force.
TEST(Pricing, BoundedKnapsackRespectsItsBounds) {
    for (const knapsack_case& c : cases) {
        const problem_data p = instance_of(c);
        const int n = p.item_count;
        const std::vector<double> duals = duals_of(c);
        for (long long cap : {0LL, 1LL, 2LL}) {
            std::vector<long long> bounds(n + 1, cap);
            bounds[n] = cap + 1;
            const double optimum = brute_force(p, duals.data(), bounds);
            bounded_workspace table = make_bounded_workspace(p);
            bounded_workspace none;  // no table: the branch-and-bound search
            for (bounded_workspace* ws : {&table, &none}) {
                std::vector<int> counts;
                const pricing_result r = price_bounded_pattern(p, duals.data(), bounds, counts, *ws);
                EXPECT_TRUE(r.status == OPTIMAL) << c.roll;
                EXPECT_NEAR(r.value, optimum, 1e-9) << c.roll << " bound " << cap;
                for (int i = 1; i <= n; ++i) EXPECT_LE(counts[i - 1], bounds[i]);
                EXPECT_LE(width_of(counts, p), p.roll_width + 1e-9);
            }
        }
    }
}

TEST(Pricing, TableNotUsableWhereWidthsAreNotWholeOrItIsTooLarge) {
    EXPECT_FALSE(make_guided_workspace(make_instance(100, 0, {100.0 / 3, 20}, {1, 1})).scaled.usable);
    EXPECT_FALSE(make_guided_workspace(make_instance(1, 0, {0.00001, 0.5}, {1, 1})).scaled.usable);
    EXPECT_FALSE(make_guided_workspace(make_instance(1e9, 0, {3, 5}, {1, 1})).scaled.usable);
    // Pricing by the table alone is worth a larger table than guiding lp_solve is.
    const problem_data wide = make_instance(1000000, 0, {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59,
                                                         61, 67, 71, 73, 79, 83, 89, 97, 101, 103, 107, 109, 113, 127,
                                                         131, 137, 139, 149, 151, 157, 163, 167, 173, 179, 181, 191,
                                                         193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257,
                                                         263, 269, 271, 277, 281, 283, 293},
                                            std::vector<int>(61, 1));
    EXPECT_FALSE(make_guided_workspace(wide).scaled.usable);
    EXPECT_TRUE(make_table_workspace(wide).scaled.usable);

    const scaled_widths scaled = scale_widths(make_instance(10, 0.5, {2.5, 1.25}, {1, 1}), 1000000);
    ASSERT_TRUE(scaled.usable);
    EXPECT_EQ(scaled.capacity, 1050);
    EXPECT_EQ(scaled.weights, (std::vector<long long>{0, 300, 175}));

    // Not usable: every way prices by the branch-and-bound search, which finds lp_solve's pattern.
    const problem_data thirds = make_instance(100, 0, {100.0 / 3, 20}, {1, 1});
    guided_workspace guided = make_guided_workspace(thirds);
    table_workspace table = make_table_workspace(thirds);
    const double duals[] = {0, 0.34, 0.2};
    std::vector<int> counts;
    EXPECT_NEAR(price_pattern_fast(thirds, duals, counts, guided).value, 1.02, 1e-12);
    EXPECT_EQ(counts, (std::vector<int>{3, 0}));
    EXPECT_NEAR(price_pattern_table(thirds, duals, counts, table).value, 1.02, 1e-12);
}

// The same knapsacks on rolls a million times wider, too wide for any table: the branch-and-bound
// search prices, and the guided pricing must still give lp_solve's own pattern.
TEST(Pricing, WithoutATableTheSearchPricesAsLpSolveDoes) {
    for (const knapsack_case& c : cases) {
        std::vector<double> widths;
        for (double w : c.widths) widths.push_back(w * 1e6);
        const problem_data p =
            make_instance(c.roll * 1e6, c.kerf * 1e6, widths, std::vector<int>(widths.size(), 1));
        const int n = p.item_count;
        const std::vector<double> duals = duals_of(c);
        guided_workspace guided = make_guided_workspace(p);
        table_workspace table = make_table_workspace(p);
        bounded_workspace bounded = make_bounded_workspace(p);
        ASSERT_FALSE(guided.scaled.usable || table.scaled.usable || bounded.scaled.usable) << c.roll;
        const double optimum = brute_force(p, duals.data(), unbounded(n));

        std::vector<int> plain_counts, counts;
        const pricing_result plain = price_plain(p, duals.data(), plain_counts);
        const pricing_result fast = price_pattern_fast(p, duals.data(), counts, guided);
        EXPECT_EQ(counts, plain_counts) << c.roll;
        EXPECT_NEAR(fast.value, plain.value, 1e-12) << c.roll;
        EXPECT_NEAR(fast.value, optimum, 1e-9) << c.roll;

        const pricing_result alone = price_pattern_table(p, duals.data(), counts, table);
        EXPECT_NEAR(alone.value, optimum, 1e-9) << c.roll;
        EXPECT_NEAR(value_of(counts, duals), optimum, 1e-9) << c.roll;
        EXPECT_LE(width_of(counts, p), p.roll_width * (1 + 1e-9)) << c.roll;

        std::vector<long long> bounds(n + 1, 1);
        const pricing_result bound = price_bounded_pattern(p, duals.data(), bounds, counts, bounded);
        EXPECT_NEAR(bound.value, brute_force(p, duals.data(), bounds), 1e-9) << c.roll;
        for (int i = 1; i <= n; ++i) EXPECT_LE(counts[i - 1], 1);
    }
}

// A table large enough that the search goes first, on duals whose patterns hold a hundred pieces
// and more: whether the search finishes within its budget or the table takes over, the optimum and
// the pattern are exact (the guided table computes it alone as the reference).
TEST(Pricing, LargeTableAndSearchAgree) {
    std::vector<double> widths;
    for (int w = 1003; widths.size() < 40; w += 97) widths.push_back(w);
    const problem_data p = make_instance(200000, 0, widths, std::vector<int>(widths.size(), 1));
    const int n = p.item_count;
    table_workspace table = make_table_workspace(p);
    guided_workspace guided = make_guided_workspace(p);
    bounded_workspace bounded = make_bounded_workspace(p);
    ASSERT_TRUE(table.scaled.usable && guided.scaled.usable);
    ASSERT_TRUE(search_goes_first(table.scaled, n));
    for (double spread : {0.0, 1e-3, 0.05}) {
        std::vector<double> duals{0.0};
        for (int i = 1; i <= n; ++i) duals.push_back(p.widths[i] / p.roll_width * (1 + spread * ((i * 7) % 5)));
        const double optimum = knapsack_optimum(duals.data(), n, guided);
        std::vector<int> counts;
        const pricing_result alone = price_pattern_table(p, duals.data(), counts, table);
        EXPECT_NEAR(alone.value, optimum, 1e-9) << spread;
        EXPECT_NEAR(value_of(counts, duals), optimum, 1e-9) << spread;
        EXPECT_LE(width_of(counts, p), p.roll_width * (1 + 1e-9)) << spread;
        const pricing_result bound = price_bounded_pattern(p, duals.data(), unbounded(n), counts, bounded);
        EXPECT_NEAR(bound.value, optimum, 1e-9) << spread;
        EXPECT_NEAR(value_of(counts, duals), optimum, 1e-9) << spread;
    }
}

// An instance at the roll's tolerance edge, as a file holds it: a roll of 60 to 1000, 2 to
// max_types types, 60% of the widths a whole fraction of the roll (kerf included) plus 10^-9 to
// 2*10^-8 of the roll or less 10^-9 of it, the rest whole; demands of 1 to max_demand.
std::string edge_instance(std::mt19937& random, bool with_kerf, int max_types, int max_demand) {
    std::uniform_int_distribution<int> roll_of(60, 1000), types_of(2, max_types), k_of(2, 8), demand_of(1, max_demand);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int roll = roll_of(random);
    const int kerf = with_kerf ? std::uniform_int_distribution<int>(1, 3)(random) : 0;
    const int types = types_of(random);
    std::string text = std::to_string(roll) + "\n" + std::to_string(kerf) + "\n";
    for (int t = 0; t < types; ++t) {
        double width;
        if (unit(random) < 0.6) {
            const double hair = unit(random) < 0.8 ? (1e-9 + unit(random) * 1.9e-8) * roll : -1e-9 * roll;
            width = static_cast<double>(roll + kerf) / k_of(random) - kerf + hair;
        } else {
            width = std::uniform_int_distribution<int>(std::max(1, roll / 12), roll * 2 / 3)(random);
        }
        char line[64];
        std::snprintf(line, sizeof line, "%.12g\n%d\n", width, demand_of(random));
        text += line;
    }
    return text;
}

// A deadline that has passed stops every pricing of a best-plan run: the answer is not exact (it
// bounds nothing), yet a pattern that fits and is worth what it claims. A deadline far off changes
// nothing. Forty equally efficient widths keep each knapsack busy for more than a moment: the
// searches visit far more nodes than they read the clock after, the tables take many rows.
TEST(Pricing, EveryKnapsackStopsAtAPassedDeadline) {
    std::vector<double> widths;
    for (int w = 1003; widths.size() < 40; w += 97) widths.push_back(w);
    const problem_data wide = make_instance(200000, 0, widths, std::vector<int>(widths.size(), 1));
    const problem_data narrow = make_instance(20000, 0, widths, std::vector<int>(widths.size(), 1));
    // lp_solve's branch and bound takes a minute over the narrow roll: a roll of five pieces.
    const problem_data short_roll = make_instance(5000, 0, widths, std::vector<int>(widths.size(), 1));
    const auto passed = std::chrono::steady_clock::now();
    const auto far_off = passed + std::chrono::hours(1);
    struct way {
        const char* name;
        const problem_data& p;
        using pricing = pricing_result(const problem_data&, const double*, std::vector<int>&, const deadline_point*);
        std::function<pricing> price;
    };
    const way ways[] = {
        {"lp_solve's knapsack", short_roll,
         [](const problem_data& p, const double* d, std::vector<int>& c, const deadline_point* t) {
             guided_workspace ws;
             return price_pattern(p, d, c, ws, lp_knapsack_nodes, t);
         }},
        {"lp_solve's bounded knapsack", short_roll,
         [](const problem_data& p, const double* d, std::vector<int>& c, const deadline_point* t) {
             const std::vector<long long> bounds = unbounded(p.item_count);
             return price_pattern_lp(p, d, c, &bounds, nullptr, lp_knapsack_nodes, t);
         }},
        {"the search before the table", wide,
         [](const problem_data& p, const double* d, std::vector<int>& c, const deadline_point* t) {
             table_workspace ws = make_table_workspace(p);
             return price_pattern_table(p, d, c, ws, lp_knapsack_nodes, t);
         }},
        {"the table", narrow,
         [](const problem_data& p, const double* d, std::vector<int>& c, const deadline_point* t) {
             table_workspace ws = make_table_workspace(p);
             return price_pattern_table(p, d, c, ws, lp_knapsack_nodes, t);
         }},
        {"the bounded search", wide,
         [](const problem_data& p, const double* d, std::vector<int>& c, const deadline_point* t) {
             bounded_workspace ws;
             return price_bounded_pattern(p, d, unbounded(p.item_count), c, ws, t);
         }},
        {"the bounded table", narrow,
         [](const problem_data& p, const double* d, std::vector<int>& c, const deadline_point* t) {
             bounded_workspace ws = make_bounded_workspace(p);
             return price_bounded_pattern(p, d, unbounded(p.item_count), c, ws, t);
         }},
    };
    for (const way& w : ways) {
        std::vector<double> duals{0.0};
        for (int i = 1; i <= w.p.item_count; ++i) duals.push_back(w.p.widths[i] / w.p.roll_width);
        std::vector<int> counts;
        const pricing_result late = w.price(w.p, duals.data(), counts, &passed);
        EXPECT_TRUE(solve_succeeded(late.status)) << w.name;
        EXPECT_FALSE(late.exact) << w.name;
        EXPECT_NEAR(value_of(counts, duals), late.value, 1e-9) << w.name;
        EXPECT_LE(width_of(counts, w.p), w.p.roll_width * (1 + 1e-9)) << w.name;
        std::vector<int> unhurried;
        const pricing_result in_time = w.price(w.p, duals.data(), unhurried, &far_off);
        const pricing_result free = w.price(w.p, duals.data(), counts, nullptr);
        EXPECT_EQ(in_time.exact, free.exact) << w.name;
        EXPECT_EQ(unhurried, counts) << w.name;
        EXPECT_NEAR(in_time.value, free.value, 1e-12) << w.name;
    }
}

// The knapsacks of the roll's tolerance edge, with the master's duals of a pass: lp_solve's own
// search hands back a pattern wider than the roll (2.99999994 pieces of 33.333334 taken for 3) or
// goes round without reaching any pattern. Priced again, every path gives the best pattern that
// truly fits, and the same one.
TEST(Pricing, PatternsAtTheToleranceEdgeArePricedAgainToOneThatFits) {
    struct edge_case {
        const char* name;
        knapsack_case knapsack;
        bool overfull;  // lp_solve's own pattern is wider than the roll (else its search fails)
    };
    const edge_case cases[] = {
        {"three pieces a hair above a third", {100, 0, {33.333334, 25, 16.6666667}, {0.5, 0.25, 0.2}}, true},
        {"with the kerf", {98, 2, {31.333334, 23, 14.6666667}, {0.5, 0.25, 0.2}}, true},
        {"seven a hair above a seventh, five a hair below a fifth",
         {90, 0, {12.8571431, 16, 30.0000001, 28, 17.9999999},
          {1.0 / 6, 0.16666666666666669, 0.33333333333333337, 1.0 / 3, 0.2}},
         false},
    };
    for (const edge_case& c : cases) {
        const problem_data p = instance_of(c.knapsack);
        const std::vector<double> duals = duals_of(c.knapsack);
        std::vector<int> raw;
        const pricing_result lp = price_pattern_lp(p, duals.data(), raw, nullptr, nullptr);
        // The fixture shows the fault: lp_solve's own answer does not stand, and its search ended
        // long before its node budget (a search that goes round is stopped by its depth).
        if (c.overfull) {
            EXPECT_FALSE(counts_fit(p, raw)) << c.name;
        } else {
            EXPECT_FALSE(lp.exact) << c.name;
        }
        EXPECT_LT(lp.seconds, 5.0) << c.name;

        double optimum = 0;
        for (const std::vector<int>& counts : fitting_patterns(p)) optimum = std::max(optimum, value_of(counts, duals));
        std::vector<int> plain_counts, fast_counts;
        guided_workspace plain_ws, fast_ws = make_guided_workspace(p);
        const pricing_result plain = price_pattern(p, duals.data(), plain_counts, plain_ws);
        const pricing_result fast = price_pattern_fast(p, duals.data(), fast_counts, fast_ws);
        struct priced_way {
            const char* way;
            const pricing_result& r;
            const std::vector<int>& counts;
        };
        for (const priced_way& w : {priced_way{"plain", plain, plain_counts}, priced_way{"fast", fast, fast_counts}}) {
            EXPECT_TRUE(w.r.exact) << c.name << " " << w.way;
            EXPECT_TRUE(counts_fit(p, w.counts)) << c.name << " " << w.way;
            EXPECT_NEAR(value_of(w.counts, duals), optimum, 1e-9) << c.name << " " << w.way;
            EXPECT_NEAR(w.r.value, optimum, 1e-9) << c.name << " " << w.way;
        }
        EXPECT_EQ(fast_counts, plain_counts) << c.name;
        EXPECT_EQ(fast.value, plain.value) << c.name;
    }
}

// The roll's tolerance edge, end to end: the two binaries print the same, the relaxation is the one
// over every pattern that fits, no priced pattern is one the master holds, the verdict is the
// exhaustive solver's, and a run takes well under the minute lp_solve's wandering search took.
TEST(Pricing, ToleranceEdgeRunsAreExactAndAlike) {
    std::vector<std::string> files;
    for (const char* file : {"hair_above_three_fractions.txt", "hair_above_a_third_beside_whole.txt",
                             "hairs_round_five_fractions.txt"})
        files.push_back(fixture(file));
    // And generated ones small enough for the exhaustive solver.
    std::mt19937 random(2027);
    for (int instance = 0; instance < 8; ++instance)
        files.push_back(write_temp_file(edge_instance(random, instance % 2 == 1, 3, 5)));
    for (const std::string& file : files) {
        problem_data p;
        problem_texts texts;
        std::string error;
        ASSERT_TRUE(read_problem(file.c_str(), p, texts, error)) << error;
        apply_kerf(p);
        const double relaxation = exhaustive_relaxation(p);
        const long long fewest = std::llround(cheapest_plan(p, file_roll_only(p)));
        for (const char* option : {"/o", "/c", "/f"}) {
            const std::string label = read_file(file) + option;
            const binary_run fast = run_binary({file, option}, "", standard_output::captured, 20);
            const binary_run plain = run_binary({file, option}, KELDRUN_PLAIN_BINARY, standard_output::captured, 20);
            EXPECT_FALSE(fast.timed_out || plain.timed_out) << label;
            if (fast.timed_out || plain.timed_out) continue;
            EXPECT_EQ(fast.status, 0) << label << fast.err;
            EXPECT_EQ(mask_timings(fast.out), mask_timings(plain.out)) << label;
            EXPECT_EQ(check_plan(file, fast.out), "") << label;
            const read_report_result report = read_report(fast.out);
            EXPECT_TRUE(report.relaxation_optimal) << label;
            EXPECT_NEAR(report.relaxation, relaxation, 1e-4 * relaxation) << label;  // printed with %g
            std::set<std::vector<std::pair<std::string, int>>> seen;
            for (const auto& [number, pieces] : report.patterns)
                EXPECT_TRUE(seen.insert(pieces).second) << label << ": pat_" << number << " twice";
            EXPECT_GE(report.total_rolls, fewest) << label;
            EXPECT_EQ(report.proven_optimal, report.total_rolls == fewest && fewest == std::ceil(relaxation - 1e-9))
                << label;
        }
    }
}

// Generated instances at the tolerance edge (widths a whole fraction of the roll, kerf included,
// plus 10^-9 to 2*10^-8 of the roll or less 10^-9 of it, beside whole widths; every other one with
// a kerf), under every starting model that prices, with and without "/1": the same bytes from both
// binaries, sound plans, each run in seconds.
TEST(Pricing, FastBinaryEqualsTheReferenceAtTheToleranceEdge) {
    std::mt19937 random(27);
    for (int instance = 0; instance < 12; ++instance) {
        const std::string text = edge_instance(random, instance % 2 == 1, 6, 40);
        const std::string path = write_temp_file(text);
        for (const char* start : {"/o", "/c", "/f"}) {
            for (bool once : {false, true}) {
                std::vector<std::string> args{path, start};
                if (once) args.push_back("/1");
                const std::string label = text + start + (once ? " /1" : "");
                const binary_run fast = run_binary(args, "", standard_output::captured, 20);
                const binary_run plain = run_binary(args, KELDRUN_PLAIN_BINARY, standard_output::captured, 20);
                EXPECT_FALSE(fast.timed_out || plain.timed_out) << label;
            if (fast.timed_out || plain.timed_out) continue;
                EXPECT_EQ(fast.status, 0) << label << fast.err;
                EXPECT_EQ(mask_timings(fast.out), mask_timings(plain.out)) << label;
                EXPECT_EQ(check_plan(path, fast.out), "") << label;
            }
        }
    }
}

// The fast and the reference binary print the same, byte for byte but for timings, on every fixture
// and option, degenerate duals (equal widths, zero demands) included.
TEST(Pricing, FastBinaryOutputEqualsTheReference) {
    const char* files[] = {"one_type.txt", "mixed.txt", "many_small.txt", "worked.txt", "equal_widths.txt",
                           "kerf_zero_demand.txt", "forty_four_types.txt", "fractional_widths.txt",
                           "all_zero_demands.txt", "hair_above_a_third.txt"};
    const std::vector<std::vector<std::string>> option_sets = {{}, {"/c"}, {"/f"}, {"/p"}};
    for (const char* file : files) {
        for (const auto& options : option_sets) {
            std::vector<std::string> args{fixture(file)};
            args.insert(args.end(), options.begin(), options.end());
            const binary_run fast = run_binary(args);
            const binary_run plain = run_binary(args, KELDRUN_PLAIN_BINARY);
            EXPECT_EQ(fast.status, 0);
            EXPECT_EQ(mask_timings(fast.out), mask_timings(plain.out)) << file;
            EXPECT_EQ(check_plan(fixture(file), fast.out), "") << file;
        }
    }
}

}  // namespace
