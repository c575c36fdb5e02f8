// Several roll types, in-process: pricing against brute force, plans against an exhaustive solver of
// tiny instances, the verdict, the cost unit and the covering check.
#include "colgen/multi_stock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "report/report.h"
#include "colgen/stock_model.h"
#include "search/stock_search.h"
#include "support/support.h"

namespace {

// Compares the multi-roll-type code with slow, simple counterparts on instances small enough to
// enumerate. patterns_with lists patterns, and exhaustive_solver searches over them for the least
// cost. run_stock follows the order the library needs: stock_shortage comes first and fills the
// covering patterns, which then go into multi_stock_generation. Roll type 0 is the instance's own
// roll throughout, a count of -1 means unlimited stock, and infinity as a cost means that no plan
// exists.
const double none = std::numeric_limits<double>::infinity();

// Puts the file's roll first, so its index is 0, and the others after it in the order given. A
// count of 0 keeps a type in the list but makes it unavailable, which lets a test switch a width
// off without shifting the indices.
std::vector<roll_type> roll_types(const problem_data& p, const std::vector<roll_type>& others, double file_cost = 1,
                                  long long file_count = -1) {
    std::vector<roll_type> types{{p.roll_width, file_cost, file_count}};
    for (roll_type t : others) {
        // p.roll_width already includes the kerf, so the other widths need it too before they can
        // be compared with the widened piece widths.
        t.width += p.kerf;
        types.push_back(t);
    }
    return types;
}

// Every pattern of roll type k that cuts at most residual[i] of type i and at least one of type
// `first`, as dense counts.
void patterns_with(const problem_data& p, double width, const std::vector<int>& residual, int first, int i,
                   double room, std::vector<int>& counts, std::vector<std::vector<int>>& out) {
    const int n = p.item_count;
    if (i > n) {
        // The condition on `first` is tested only once the pattern is complete, so counts of zero
        // for that type are still walked through and dropped here.
        if (counts[first - 1] > 0) out.push_back(counts);
        return;
    }
    // residual is indexed from 1 and counts from 0. The tolerance depends on the full roll width,
    // not on the shrinking room, so it stays the same at every depth: on a roll of 10, two pieces
    // of 5 fit with 1e-8 to spare.
    for (int c = 0; c <= residual[i] && c * p.widths[i] <= room + 1e-9 * width; ++c) {
        counts[i - 1] = c;
        patterns_with(p, width, residual, first, i + 1, room - c * p.widths[i], counts, out);
    }
    // Leaves the shared scratch vector with a zero in this place when the loop is done, so the
    // caller can use it again.
    counts[i - 1] = 0;
}

// The cheapest plan by exhaustive search over what is left to cut and the stock left: some roll
// must cut a piece of the first open type, so only those rolls are tried. Infinity where none is.
struct exhaustive_solver {
    const problem_data& p;
    const std::vector<roll_type>& types;
    // Keyed by what is left to cut and the stock left, because the cheapest completion depends on
    // nothing else. Rolls already cut do not enter the key.
    std::map<std::pair<std::vector<int>, std::vector<int>>, double> memo;

    // Returns the least cost of cutting `residual` from `stock`. Each pattern tried cuts at least
    // one piece of the first open type, so the residual shrinks with every call and the recursion
    // ends. Patterns never cut more than is left; this loses nothing, since dropping a surplus
    // piece leaves the cost of the roll unchanged.
    double solve(const std::vector<int>& residual, const std::vector<int>& stock) {
        int first = 0;
        for (int i = 1; i <= p.item_count && !first; ++i)
            if (residual[i] > 0) first = i;
        if (!first) return 0;
        const auto key = std::make_pair(residual, stock);
        if (auto found = memo.find(key); found != memo.end()) return found->second;
        double best = none;
        for (std::size_t k = 0; k < types.size(); ++k) {
            // Only 0 means used up; the -1 of an unlimited type passes.
            if (stock[k] == 0) continue;
            std::vector<std::vector<int>> options;
            std::vector<int> counts(p.item_count, 0);
            patterns_with(p, types[k].width, residual, first, 1, types[k].width, counts, options);
            for (const std::vector<int>& c : options) {
                std::vector<int> rest = residual, left = stock;
                for (int i = 1; i <= p.item_count; ++i) rest[i] -= c[i - 1];
                // An unlimited type stays at -1. Counting it down would make equal situations look
                // different to the memo.
                if (left[k] > 0) --left[k];
                // A dead end returns infinity, which stays infinite when the roll's cost is added
                // and so never beats a real plan.
                best = std::min(best, types[k].cost + solve(rest, left));
            }
        }
        // Infinity is stored as well, so a situation without a plan is explored only once.
        memo[key] = best;
        return best;
    }

    double minimum() {
        std::vector<int> stock;
        // Narrows the counts to int and maps every unlimited type to the same -1 that solve
        // expects.
        for (const roll_type& t : types) stock.push_back(limited(t) ? static_cast<int>(t.count) : -1);
        return solve(p.demands, stock);
    }
};

double cheapest(const problem_data& p, const std::vector<roll_type>& types) {
    exhaustive_solver solver{p, types, {}};
    return solver.minimum();
}

// The result of one run. When shortage is not empty the generation was not started, and status,
// result and out carry nothing from it.
struct stock_run {
    outcome status;
    std::string shortage;
    stock_plan result;
    std::string out;
};

// Runs the shortage check and then the generation, as one call for the tests. Without `start`, the
// generation begins from the one-cut patterns of the file's roll; the relaxation test passes its
// own list instead.
stock_run run_stock(const problem_data& p, const std::vector<roll_type>& types, bool best_plan,
                    bool stop_after_one = false, const std::vector<pattern>* start = nullptr) {
    stock_run run;
    std::vector<pattern> covering;
    // Besides the message, this fills `covering`, which the generation below takes as further
    // columns. The two calls therefore cannot change places.
    run.shortage = stock_shortage(p, types, covering);
    if (!run.shortage.empty()) return run;
    colgen_options options;
    options.best_plan = best_plan;
    options.stop_after_one = stop_after_one;
    captured_output out;
    run.status = multi_stock_generation(out.file(), p, types, start ? *start : one_cut_patterns(p).patterns, 0,
                                        covering, options, run.result);
    run.out = mask_timings(out.text());
    return run;
}

// Adds up the rolls of the plan by roll type. The vector has an entry for every type, so unused
// widths show as 0 and can be compared with a full list.
std::vector<double> rolls_by_type(const stock_plan& s) {
    std::vector<double> rolls(s.types.size(), 0.0);
    for (std::size_t j = 0; j < s.result.patterns.size(); ++j) rolls[s.result.patterns[j].roll_type] += s.result.rolls[j];
    return rolls;
}

// The shortage is tested first, because status means something only when the generation ran.
bool succeeded(const stock_run& run) { return run.shortage.empty() && !failed(run.status); }

TEST(StockPricing, TableAndKnapsackGiveTheBestPatternOfEveryRollType) {
    struct pricing_case {
        const char* name;
        double roll;
        std::vector<double> widths;
        std::vector<double> duals;  // 1..n
        std::vector<double> rolls;  // the other roll types' widths
        // Whether the table is expected to be usable. The last row has widths such as 1/3 and 1/7,
        // so it must take the other way and still find the optimum.
        bool table;
    };
    const pricing_case cases[] = {
        {"whole widths", 100, {45, 36, 31, 14}, {0.45, 0.37, 0.3, 0.15}, {60, 130, 71}, true},
        {"a zero dual", 100, {45, 36, 31, 14}, {0.45, 0, 0.3, 0.15}, {80}, true},
        {"tenths", 10, {4.5, 3.6, 3.1, 1.4}, {0.45, 0.37, 0.3, 0.15}, {6.1, 13.3}, true},
        {"widths whole at no scale", 1, {1 / 3.0, 1 / 7.0, 0.29}, {0.34, 0.15, 0.3}, {1.5, 0.8}, false},
    };
    for (const pricing_case& c : cases) {
        const problem_data p = make_instance(c.roll, 0, c.widths, std::vector<int>(c.widths.size(), 1));
        std::vector<roll_type> others;
        for (double w : c.rolls) others.push_back({w, 1, -1});
        const std::vector<roll_type> types = roll_types(p, others);
        stock_pricing pricing = make_stock_pricing(p, types);
        EXPECT_EQ(pricing.table, c.table) << c.name;
        std::vector<double> duals{0.0};
        duals.insert(duals.end(), c.duals.begin(), c.duals.end());
        std::vector<std::vector<int>> counts;
        std::vector<double> values;
        double seconds = 0;
        ASSERT_EQ(price_roll_types(p, types, duals.data(), pricing, counts, values, seconds), OPTIMAL) << c.name;
        for (std::size_t k = 0; k < types.size(); ++k) {
            // Brute force over every pattern of the roll.
            double best = 0;
            // Stands in for no limit: at most ten pieces fit on a roll in these cases (1/7 on
            // 1.5), so 1000 never binds. The inserted entry 0 makes the vector 1-based, as
            // patterns_with reads it.
            std::vector<int> all(p.item_count, 1000);
            all.insert(all.begin(), 0);
            // Going through all values of `first` reaches every non-empty pattern. A pattern with
            // several types turns up once for each of them, which does no harm to a maximum. The
            // empty pattern is covered by best starting at 0.
            for (int first = 1; first <= p.item_count; ++first) {
                std::vector<std::vector<int>> patterns;
                std::vector<int> scratch(p.item_count, 0);
                patterns_with(p, types[k].width, all, first, 1, types[k].width, scratch, patterns);
                for (const auto& q : patterns) {
                    double v = 0;
                    for (int i = 1; i <= p.item_count; ++i) v += q[i - 1] * duals[i];
                    best = std::max(best, v);
                }
            }
            EXPECT_NEAR(values[k], best, 1e-9) << c.name << " roll type " << k;
            pattern q = pattern_of_counts(counts[k]);
            // The pattern is to be measured against the roll it was priced for, so its type must
            // be set before the fit is checked.
            q.roll_type = static_cast<int>(k);
            EXPECT_TRUE(fits_roll_type(p, types, q)) << c.name << " roll type " << k;
            double v = 0;
            for (int i = 1; i <= p.item_count; ++i) v += counts[k][i - 1] * duals[i];
            // The counts must earn the value reported with them; a right value beside a wrong
            // pattern would pass the brute-force check alone.
            EXPECT_NEAR(v, values[k], 1e-9) << c.name << " roll type " << k;
        }
    }
}

TEST(MultiStock, TwoWidthsBeatEitherAlone) {
    // Two pieces of 5 fill a roll of 10, a piece of 7 one of 7: 1.7, against 2 on tens alone and
    // 2.1 on sevens alone; every roll is full, so the material proves 1.7.
    const problem_data p = make_instance(10, 0, {5, 7}, {2, 1});
    const std::vector<roll_type> both = roll_types(p, {{7, 0.7, -1}});
    // A count of 0 switches the sevens off here, and the next line does the same to the tens, so
    // that each width is priced alone.
    const std::vector<roll_type> tens = roll_types(p, {{7, 0.7, 0}});
    const std::vector<roll_type> sevens = roll_types(p, {{7, 0.7, -1}}, 1, 0);
    const double alone = std::min(cheapest(p, tens), cheapest(p, sevens));
    for (bool best : {false, true}) {
        const stock_run run = run_stock(p, both, best);
        ASSERT_TRUE(succeeded(run)) << run.shortage << run.status.error;
        EXPECT_LT(run.result.total_cost, alone - 1e-9);
        EXPECT_NEAR(run.result.total_cost, 1.7, 1e-9);
        // Both rolls cost 0.1 per unit of width, and the pieces need 2 * 5 + 7 = 17 units, so no
        // plan can cost less than 1.7.
        EXPECT_TRUE(stock_plan_proven(run.result));
        EXPECT_EQ(rolls_by_type(run.result), (std::vector<double>{1, 1}));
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
    // Eight pieces need two rolls of 20 or four of 10. At 1.5 the wide rolls cost 3 against 4; at
    // 2.5 they cost 5 against 4. With a single wide roll in stock, it takes four pieces and two
    // narrow ones the rest, for 1.5 + 2 = 3.5.
    const width_case cases[] = {
        {"the wider roll cheaper per width", {20, 1.5, -1}, {0, 2}},
        {"the wider roll dearer per width", {20, 2.5, -1}, {4, 0}},
        {"one wide roll in stock: the rest on the narrow one", {20, 1.5, 1}, {2, 1}},
    };
    for (const width_case& c : cases) {
        const std::vector<roll_type> types = roll_types(p, {c.twenty});
        const double minimum = cheapest(p, types);
        const stock_run run = run_stock(p, types, true);
        ASSERT_TRUE(succeeded(run)) << c.name;
        EXPECT_EQ(rolls_by_type(run.result), c.rolls) << c.name;
        EXPECT_NEAR(run.result.total_cost, minimum, 1e-9) << c.name;
        EXPECT_EQ(stock_plan_fault(p, run.result), "") << c.name;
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
    // In the first case the tens are unlimited but too narrow for 15, so only the two twenties
    // count: 3 * 15 = 45 against 40. In the third case the material would do, 21 against 24, but a
    // roll of 12 holds a single piece of 7, and two rolls leave the third piece uncut.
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
        EXPECT_EQ(stock_shortage(p, types, covering), c.message) << c.name;
        // Ties the message to the truth: there must be a message exactly where the exhaustive
        // search finds no plan. Comparing with == is exact, since a missing plan is infinity
        // itself.
        EXPECT_EQ(cheapest(p, types) == none, !c.message.empty()) << c.name;
    }
}

TEST(MultiStock, VerdictFromNumbers) {
    struct verdict_case {
        const char* name;
        pricing_end ended;
        bool complete, exhaustive;
        double cost, bound;
        bool proven;
    };
    // A proof needs pricing that converged and a search that was complete, and then either a cost
    // at the bound or an exhaustive search. The last row is proven with its cost above the bound,
    // while the row after one solve is not, although its search was exhaustive and its cost is at
    // the bound.
    const verdict_case cases[] = {
        {"at the bound", pricing_end::converged, true, false, 15.6, 15.6, true},
        {"a hair above it", pricing_end::converged, true, false, 15.6 + 1e-12, 15.6, true},
        {"a cost unit above it", pricing_end::converged, true, false, 15.7, 15.6, false},
        {"relaxation unproven", pricing_end::column_limit, true, false, 15.6, 15.6, false},
        {"after one solve", pricing_end::stopped_after_one, true, true, 15.6, 15.6, false},
        {"cut short by the deadline", pricing_end::converged, false, false, 15.6, 15.6, false},
        {"exhaustive over every pattern", pricing_end::converged, true, true, 15.7, 15.6, true},
    };
    for (const verdict_case& c : cases) {
        stock_plan s;
        s.result.ended = c.ended;
        s.result.search_complete = c.complete;
        s.search_exhaustive = c.exhaustive;
        s.total_cost = c.cost;
        s.cost_bound = c.bound;
        EXPECT_EQ(stock_plan_proven(s), c.proven) << c.name;
    }
}

TEST(MultiStock, CostUnit) {
    struct unit_case {
        std::vector<double> costs;
        double unit;
    };
    // The unit divides all the costs: 1, 1.2 and 0.7 are whole multiples of 0.1, while 1 and 1.25
    // need 0.25. A cost of zero does not affect it, and 1 with a third gives 0. Every row needs at
    // least two costs, because the failure message prints the second.
    const unit_case cases[] = {
        {{1, 2, 3}, 1}, {{1, 1.2, 0.7}, 0.1}, {{1, 1.25}, 0.25}, {{2, 4}, 2}, {{1, 1 / 3.0}, 0}, {{0, 1.5}, 1.5},
    };
    for (const unit_case& c : cases) {
        std::vector<roll_type> types;
        for (double cost : c.costs) types.push_back({10, cost, -1});
        EXPECT_NEAR(common_cost_unit(types), c.unit, 1e-12) << c.costs[1];
    }
}

// Generated tiny instances, each solved exhaustively: "/b" finds the cheapest plan, no verdict
// claims a cost that is not the minimum, the relaxation is the one over every pattern, and a plan
// is given exactly where one exists.
// First fit with several roll types as the search once packed it, piece by piece: the reference
// for the packing by counts. Rolls as (type, dense counts) in the order they were opened.
bool first_fit_piece_by_piece(const problem_data& problem, const std::vector<roll_type>& types,
                              const std::vector<long long>& demand, std::vector<long long> remaining,
                              std::vector<std::pair<int, std::vector<int>>>& opened) {
    std::vector<int> order;
    for (int i = 1; i <= problem.item_count; ++i) order.push_back(i);
    // Widest first. The stable sort keeps equal widths in item order, which decides the counts and
    // so must match the packing it is compared with.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return problem.widths[a] > problem.widths[b]; });
    std::vector<double> room;
    opened.clear();
    for (int i : order) {
        const double w = problem.widths[i];
        for (long long piece = 0; piece < demand[i]; ++piece) {
            // The search starts again from the oldest roll for each piece, so a narrow piece can
            // still go into a gap left early on.
            std::size_t r = 0;
            while (r < opened.size() && !(room[r] >= w - 1e-9 * types[opened[r].first].width)) ++r;
            if (r == opened.size()) {
                int best = -1;
                for (std::size_t k = 0; k < types.size(); ++k) {
                    // Skips types that are used up and those too narrow for the piece; a negative
                    // count is unlimited and passes.
                    if (remaining[k] == 0 || types[k].width + 1e-9 * types[k].width < w) continue;
                    // Opens the type that is cheapest per unit of width. The strict comparison
                    // leaves a tie with the type listed first.
                    if (best < 0 || types[k].cost / types[k].width < types[best].cost / types[best].width)
                        best = static_cast<int>(k);
                }
                // Gives up at the first piece that no available roll can take. `opened` then holds
                // only the part packed so far and is not to be used.
                if (best < 0) return false;
                if (remaining[best] > 0) --remaining[best];
                opened.emplace_back(best, std::vector<int>(problem.item_count, 0));
                // room and opened grow together, as index r refers to the same roll in both.
                room.push_back(types[best].width);
            }
            room[r] -= w;
            ++opened[r].second[i - 1];
        }
    }
    return true;
}

TEST(StockSearch, FirstFitByCountsPacksAsPieceByPiece) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // A fresh generator for each seed makes a failing case repeatable from the seed in its
        // message, without running those before it.
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const double roll = pick(10, 40);
        std::vector<double> widths;
        std::vector<int> demands;
        const int n = pick(1, 5);
        // At most five of the fractional widths share this roll, so their excess is at most 5e-10
        // of its width, inside the tolerance of 1e-9. On a roll of 20, four pieces of 5 + 2e-9
        // overshoot by 8e-9, where 2e-8 is allowed.
        for (int i = 0; i < n; ++i) {
            // Whole widths, and widths a hair above a whole fraction of the roll, where the
            // tolerance decides.
            widths.push_back(pick(0, 3) == 0 ? roll / pick(2, 5) + 1e-10 * roll : pick(1, 12));
            demands.push_back(pick(0, 40));
        }
        const problem_data p = make_instance(roll, 0, widths, demands);
        std::vector<roll_type> others;
        for (int k = pick(0, 2); k > 0; --k)
            others.push_back({static_cast<double>(pick(12, 50)), 0.1 * pick(5, 30), pick(0, 2) ? -1 : pick(0, 6)});
        const std::vector<roll_type> types = roll_types(p, others, 1, pick(0, 2) ? -1 : pick(0, 8));
        std::vector<long long> demand(p.item_count + 1, 0);
        for (int i = 1; i <= p.item_count; ++i) demand[i] = p.demands[i];
        std::vector<long long> remaining;
        for (const roll_type& t : types) remaining.push_back(t.count);

        std::vector<std::pair<int, std::vector<int>>> opened;
        const bool reference = first_fit_piece_by_piece(p, types, demand, remaining, opened);
        std::vector<std::pair<pattern, long long>> rolls;
        const bool packed = first_fit_stock(p, types, demand, remaining, rolls);
        ASSERT_EQ(packed, reference) << "seed " << seed;
        // Where packing fails, only the verdict is compared; the partial rolls are not.
        if (!packed) continue;
        // The same rolls, merged into (type, counts) in the order first opened.
        std::vector<std::pair<pattern, long long>> expected;
        // The reference lists rolls one by one, while first_fit_stock gives groups with a count.
        // Equal rolls are merged into the group where they first appeared, even if others were
        // opened in between, so the order of the groups is checked too.
        for (const auto& [type, counts] : opened) {
            pattern q = pattern_of_counts(counts);
            q.roll_type = type;
            auto found = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == q; });
            if (found != expected.end())
                ++found->second;
            else
                expected.emplace_back(q, 1);
        }
        ASSERT_EQ(rolls.size(), expected.size()) << "seed " << seed;
        for (std::size_t r = 0; r < rolls.size(); ++r) {
            EXPECT_TRUE(rolls[r].first == expected[r].first) << "seed " << seed << " group " << r;
            EXPECT_EQ(rolls[r].second, expected[r].second) << "seed " << seed << " group " << r;
        }
    }
}

TEST(StockSearch, FirstFitOfABillionPieces) {
    // Piece by piece this runs for minutes; by counts at once. 10^9 + 1 pieces of 3 on rolls of 10
    // (three each) and of 7 (two each), five of the sevens in stock and cheaper per width.
    const problem_data p = make_instance(10, 0, {3}, {1000000001});
    const std::vector<roll_type> types = roll_types(p, {{7, 0.6, 5}});
    std::vector<std::pair<pattern, long long>> rolls;
    // Both vectors follow their own index: demand has an unused entry 0 ahead of the one item
    // type, and the remaining stock starts with the unlimited tens.
    ASSERT_TRUE(first_fit_stock(p, types, {0, 1000000001}, {-1, 5}, rolls));
    auto of = [](int type, int count) {
        pattern q = pattern_of_counts({count});
        q.roll_type = type;
        return q;
    };
    // A seven costs 0.6 / 7, about 0.086 per unit, against 0.1 for a ten, so the five sevens go
    // first and take 10 pieces. Of the 999999991 left, 333333330 tens take three each, and the
    // last piece gets a roll to itself.
    ASSERT_EQ(rolls.size(), 3u);
    EXPECT_TRUE(rolls[0].first == of(1, 2));
    EXPECT_EQ(rolls[0].second, 5);
    EXPECT_TRUE(rolls[1].first == of(0, 3));
    EXPECT_EQ(rolls[1].second, 333333330);
    EXPECT_TRUE(rolls[2].first == of(0, 1));
    EXPECT_EQ(rolls[2].second, 1);
}

TEST(MultiStock, MatchesTheExhaustiveSolverOnTinyInstances) {
    struct generated_case {
        unsigned seed;
        int types;       // item types
        int roll_types;  // besides the file's roll
        bool counts;     // limited stock
        bool whole_costs;
    };
    std::vector<generated_case> cases;
    // The seed alone fixes the shape of a case. Seed 6 gives two item types, one further roll
    // type, limited stock and whole costs. Two to four item types and one or two further rolls
    // keep the exhaustive search affordable.
    for (unsigned seed = 1; seed <= 400; ++seed)
        cases.push_back({seed, 2 + static_cast<int>(seed % 3), 1 + static_cast<int>(seed % 2), seed % 4 >= 2,
                         seed % 3 == 0});
    int feasible = 0, proven_b = 0;
    for (const generated_case& c : cases) {
        std::mt19937 rng(c.seed);
        // All values of a case come from one stream, so an added or moved draw changes everything
        // drawn after it.
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const double roll = pick(8, 14);
        std::vector<double> widths;
        std::vector<int> demands;
        for (int i = 0; i < c.types; ++i) {
            widths.push_back(pick(2, 8));
            demands.push_back(pick(0, 4));
        }
        const problem_data p = make_instance(roll, 0, widths, demands);
        std::vector<roll_type> others;
        for (int k = 0; k < c.roll_types; ++k) {
            const double w = pick(6, 16);
            // Costs that are not whole follow the width, times a factor from 0.8 to 1.2: on a file
            // roll of 10, a roll of 15 costs between 1.2 and 1.8. Neither width then wins by
            // default.
            const double cost = c.whole_costs ? pick(1, 3) : w / roll * (0.8 + 0.1 * pick(0, 4));
            others.push_back({w, cost, c.counts ? pick(0, 3) : -1});
        }
        // Drops cases where a piece is wider than all the rolls. Stock counts are ignored here, so
        // a case whose only wide enough roll has a count of 0 goes on and must be refused where
        // that piece is demanded.
        bool wide_enough = true;
        for (double w : widths) {
            bool fits = w <= roll;
            for (const roll_type& t : others) fits = fits || w <= t.width;
            wide_enough = wide_enough && fits;
        }
        if (!wide_enough) continue;
        const std::vector<roll_type> types = roll_types(p, others, c.whole_costs ? 2 : 1, c.counts ? pick(0, 3) : -1);
        const double minimum = cheapest(p, types);
        std::string label = "seed " + std::to_string(c.seed) + ": roll " + width_text(roll) + ", items";
        for (int i = 1; i <= p.item_count; ++i)
            label += " " + width_text(p.widths[i]) + "x" + std::to_string(p.demands[i]);
        for (const roll_type& t : types)
            label += ", stock " + width_text(t.width) + " at " + width_text(t.cost) + " x" + std::to_string(t.count);

        const stock_run best = run_stock(p, types, true);
        const stock_run plain = run_stock(p, types, false);
        if (minimum == none) {
            // No plan exists: an error, never a plan.
            EXPECT_FALSE(succeeded(best)) << label;
            EXPECT_FALSE(succeeded(plain)) << label;
            continue;
        }
        ++feasible;
        ASSERT_TRUE(succeeded(best)) << label << ": " << best.shortage << best.status.error;
        ASSERT_TRUE(succeeded(plain)) << label << ": " << plain.shortage << plain.status.error << plain.out;
        EXPECT_EQ(stock_plan_fault(p, best.result), "") << label;
        EXPECT_EQ(stock_plan_fault(p, plain.result), "") << label;
        EXPECT_NEAR(best.result.total_cost, minimum, 1e-9) << label << "\n" << best.out;
        // Without best_plan the plan may cost more than the minimum, but less would mean that one
        // of the two solvers is wrong.
        EXPECT_GE(plain.result.total_cost, minimum - 1e-9) << label;
        // A bound above the true minimum would let a dearer plan pass as proven.
        EXPECT_LE(best.result.cost_bound, minimum + 1e-9) << label;
        for (const stock_run* run : {&best, &plain})
            if (stock_plan_proven(run->result)) {
                EXPECT_NEAR(run->result.total_cost, minimum, 1e-9) << label;
            }
        proven_b += stock_plan_proven(best.result);

        // The relaxation over every pattern, solved once, is the one pricing converged to.
        std::vector<pattern> all;
        // Again a limit that never binds: the widest roll is 16 and the narrowest piece 2, so at
        // most eight fit.
        const std::vector<int> unbounded(p.item_count + 1, 50);
        for (std::size_t k = 0; k < types.size(); ++k) {
            for (int first = 1; first <= p.item_count; ++first) {
                std::vector<std::vector<int>> dense;
                std::vector<int> scratch(p.item_count, 0);
                // The enumeration starts at `first` itself, and the earlier counts stay 0. Each
                // non-empty pattern is thus listed once, under its lowest-numbered type, and no
                // duplicate columns reach the model.
                patterns_with(p, types[k].width, unbounded, first, first, types[k].width, scratch, dense);
                for (const std::vector<int>& d : dense) {
                    pattern q = pattern_of_counts(d);
                    q.roll_type = static_cast<int>(k);
                    all.push_back(q);
                }
            }
        }
        std::vector<pattern> start;
        for (const pattern& q : all)
            if (q.roll_type == 0) start.push_back(q);
        // The other roll types' patterns go in as covering columns.
        const stock_run full = [&] {
            stock_run run;
            std::vector<pattern> covering;
            for (const pattern& q : all)
                if (q.roll_type != 0) covering.push_back(q);
            colgen_options options;
            // With all patterns present from the start there is nothing left for pricing to add,
            // so a single solve gives the full relaxation.
            options.stop_after_one = true;
            captured_output out;
            run.status = multi_stock_generation(out.file(), p, types, start, 0, covering, options, run.result);
            return run;
        }();
        ASSERT_TRUE(succeeded(full)) << label;
        // Reaching the same relaxation from a few starting patterns shows that pricing did not
        // stop while a useful pattern was still missing.
        EXPECT_NEAR(best.result.result.relaxation, full.result.result.relaxation, 1e-6) << label;
    }
    // The table must hold cases of both kinds, else it tests nothing.
    EXPECT_GE(feasible, 20);
    EXPECT_GE(proven_b, 10);
}

}  // namespace
