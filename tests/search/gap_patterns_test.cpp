// The patterns within the gap against every pattern of tiny instances, filtered by their reduced
// costs one by one.
#include "search/gap_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "problem/limits.h"
#include "support/exhaustive.h"
#include "support/support.h"

namespace {

using counts_of_type = std::pair<int, std::vector<int>>;  // roll type, dense counts

// The reduced cost of a pattern of roll type k under duals (y, mu) scaled by 1 / rho.
double reduced_cost(const roll_type& type, int k, const std::vector<int>& counts, const gap_duals& d) {
    double value = d.stock.empty() ? 0.0 : d.stock[k];
    for (std::size_t i = 0; i < counts.size(); ++i) value += counts[i] * d.demand[i + 1];
    return type.cost - value / d.rho;
}

// The material's duals as the listing forms them on a roll of 100 at cost 1: each piece worth its
// width over 100.
gap_duals material_duals(const problem_data& p) {
    gap_duals material;
    material.demand.assign(p.item_count + 1, 0.0);
    material.rho = 1;
    material.bound = 0;
    for (int i = 1; i <= p.item_count; ++i) {
        material.demand[i] = p.widths[i] / 100;
        material.bound += p.demands[i] * material.demand[i];
    }
    return material;
}

// A roll of 100 with 3 types, and duals that price each piece at its width's worth, their bound the
// demand's.
struct listing_case {
    problem_data p;
    gap_duals d;
};
listing_case three_types_at_their_worth() {
    listing_case c{make_instance(100, 0, {30, 20, 15}, {3, 4, 5}), {}};
    c.d.demand = {0, 0.3, 0.2, 0.15};
    c.d.stock = {0};
    c.d.rho = 1;
    c.d.bound = 0.9 + 0.8 + 0.75;
    return c;
}

}  // namespace

// On random instances of one or two roll types (the second wider, dearer by width, limited in half
// the cases), random duals made feasible by the most any pattern is worth, and a random gap above
// their bound: every pattern whose reduced costs, under the duals and under the material's, lie
// within the gap by a margin is listed, and none that lies outside it by a margin. Leaving out the
// material's test, or a table that bounds a suffix too low, fails it.
TEST(GapPatterns, AreEveryPatternWithinTheGap) {
    std::mt19937 random(7);
    int listed = 0, left_out = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const problem_data p = random_small_instance(random);
        const int n = p.item_count;
        std::vector<roll_type> types = file_roll_only(p);
        if (trial % 2) types.push_back({150, 1.6, trial % 4 == 1 ? 2 : -1});
        gap_duals d;
        d.demand.assign(n + 1, 0.0);
        for (int i = 1; i <= n; ++i) d.demand[i] = std::uniform_real_distribution<double>(0, 1.3)(random) * p.widths[i] / 100;
        d.stock.assign(types.size(), 0.0);
        for (std::size_t k = 0; k < types.size(); ++k)
            if (limited(types[k])) d.stock[k] = -std::uniform_real_distribution<double>(0, 0.3)(random);
        std::vector<std::vector<std::vector<int>>> every;
        d.rho = 0;
        for (std::size_t k = 0; k < types.size(); ++k) {
            every.push_back(all_patterns(p, types[k].width, p.demands));
            for (const std::vector<int>& c : every.back()) {
                double value = d.stock[k];
                for (int i = 0; i < n; ++i) value += c[i] * d.demand[i + 1];
                d.rho = std::max(d.rho, value / types[k].cost);
            }
        }
        d.bound = 0;
        for (int i = 1; i <= n; ++i) d.bound += p.demands[i] * d.demand[i];
        for (std::size_t k = 0; k < types.size(); ++k) d.bound += limited(types[k]) ? types[k].count * d.stock[k] : 0;
        d.bound /= d.rho;
        const double target = d.bound + std::uniform_real_distribution<double>(0, 1.5)(random);
        const gap_duals material = material_duals(p);

        std::vector<pattern> found;
        ASSERT_TRUE(patterns_within_gap(p, types, {d}, target, {1000000, 10000000, 1000000, nullptr}, found)) << trial;
        std::set<counts_of_type> listed_set;
        for (const pattern& q : found) {
            std::vector<int> counts(n, 0);
            for (const piece_count& c : q.pieces) counts[c.type - 1] = c.count;
            EXPECT_TRUE(listed_set.insert({q.roll_type, counts}).second) << trial << ": a pattern listed twice";
        }
        for (std::size_t k = 0; k < types.size(); ++k)
            for (const std::vector<int>& c : every[k]) {
                const double worst = std::max(reduced_cost(types[k], static_cast<int>(k), c, d) - (target - d.bound),
                                              reduced_cost(types[k], static_cast<int>(k), c, material) - (target - material.bound));
                const bool in = listed_set.count({static_cast<int>(k), c}) > 0;
                if (worst < -1e-6) {
                    EXPECT_TRUE(in) << trial << ": a pattern within the gap left out";
                } else if (worst > 1e-6) {
                    EXPECT_FALSE(in) << trial << ": a pattern outside the gap listed";
                }
                listed += in;
                left_out += !in;
            }
        EXPECT_EQ(listed_set.size(), found.size());
    }
    EXPECT_GT(listed, 0);
    EXPECT_GT(left_out, 0);
}

// Past any of its limits it claims nothing, and demand ranges or a knife limit that binds, which
// the argument does not cover, are refused.
TEST(GapPatterns, ClaimNothingPastTheirLimitsOrOutsideTheArgument) {
    auto [p, d] = three_types_at_their_worth();
    const std::vector<roll_type> types = file_roll_only(p);
    std::vector<pattern> found;
    ASSERT_TRUE(patterns_within_gap(p, types, {d}, 4, {1000, 100000, 100000, nullptr}, found));
    const std::size_t all = found.size();
    ASSERT_GT(all, 2u);
    struct limit_case {
        const char* name;
        gap_limits limits;
    };
    const limit_case cases[] = {
        {"patterns", {static_cast<long long>(all) - 1, 100000, 100000, nullptr}},
        {"nodes", {1000, 5, 100000, nullptr}},
        {"table cells", {1000, 100000, 200, nullptr}},
    };
    for (const limit_case& c : cases) {
        found.assign(1, pattern{});
        EXPECT_FALSE(patterns_within_gap(p, types, {d}, 4, c.limits, found)) << c.name;
        EXPECT_TRUE(found.empty()) << c.name;
    }
    // A target below the bound: no plan costs so little, so none cuts any pattern. A hair below it
    // may be the bound itself, as its sums are rounded: the patterns at the bound are listed.
    EXPECT_TRUE(patterns_within_gap(p, types, {d}, 2, {1000, 100000, 100000, nullptr}, found));
    EXPECT_TRUE(found.empty());
    d.bound = 3;
    EXPECT_TRUE(patterns_within_gap(p, types, {d}, 3 - 1e-11, {1000, 100000, 100000, nullptr}, found));
    EXPECT_FALSE(found.empty());
    problem_data ranged = p;
    ranged.max_demands = {0, 4, 5, 6};
    EXPECT_FALSE(patterns_within_gap(ranged, types, {d}, 4, {1000, 100000, 100000, nullptr}, found));
    problem_data knives = p;
    knives.max_pieces = 2;
    EXPECT_FALSE(patterns_within_gap(knives, types, {d}, 4, {1000, 100000, 100000, nullptr}, found));
}

// The climb skips the root's duals where gap_tables_fit says the listing cannot bound its search
// with them: it must say so exactly where the listing refuses for its tables. A roll of 100 with 3
// types needs tables of (3 + 1) x 101 = 404 cells each, the material's alone or with the first
// duals' beside it; the cells on either side of one and of two tables, with and without duals, and
// the cases refused whatever the cells.
TEST(GapPatterns, TablesFitExactlyWhereTheListingCanBound) {
    auto [p, d] = three_types_at_their_worth();
    const std::vector<roll_type> types = file_roll_only(p);
    problem_data ranged = p;
    ranged.max_demands = {0, 4, 5, 6};
    problem_data knives = p;
    knives.max_pieces = 2;
    struct fit_case {
        const char* name;
        const problem_data* problem;
        long long cells;
        bool with_duals;
        bool fits;
    };
    const fit_case cases[] = {
        {"no table", &p, 403, false, false},      {"the material's", &p, 404, false, true},
        {"one table of two", &p, 807, true, false}, {"both tables", &p, 808, true, true},
        {"ample", &p, 100000, true, true},          {"demand ranges", &ranged, 100000, false, false},
        {"a binding knife limit", &knives, 100000, false, false},
    };
    for (const fit_case& c : cases) {
        EXPECT_EQ(gap_tables_fit(*c.problem, types, c.with_duals, c.cells), c.fits) << c.name;
        std::vector<pattern> found;
        const std::vector<gap_duals> duals = c.with_duals ? std::vector<gap_duals>{d} : std::vector<gap_duals>{};
        EXPECT_EQ(patterns_within_gap(*c.problem, types, duals, 4, {1000, 100000, c.cells, nullptr}, found), c.fits)
            << c.name;
    }
}

// Under several sets of duals the listing is what every set's test leaves, whether each set bounds
// the search by its own table or, past the cells, only tests the patterns found: on random
// instances and random feasible duals (each scaled by its own rho), against the brute-force filter
// of every pattern. Where the cells allow only the material's and the first set's tables, a listing
// that skipped the other sets' tests lists patterns outside the gap; the trials count how often the
// intersection is smaller than the first set's listing alone, so that the case is exercised.
TEST(GapPatterns, UnderSeveralDualsAreWhatEverySetLeaves) {
    std::mt19937 random(11);
    int narrower = 0, untabled = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const problem_data p = random_small_instance(random);
        const int n = p.item_count;
        const std::vector<roll_type> types = file_roll_only(p);
        const std::vector<std::vector<int>> every = all_patterns(p, 100, p.demands);
        std::vector<gap_duals> sets(3);
        for (gap_duals& d : sets) {
            d.demand.assign(n + 1, 0.0);
            for (int i = 1; i <= n; ++i)
                d.demand[i] = std::uniform_real_distribution<double>(0.5, 1.3)(random) * p.widths[i] / 100;
            d.stock.assign(1, 0.0);
            d.rho = 0;
            for (const std::vector<int>& c : every) {
                double value = 0;
                for (int i = 0; i < n; ++i) value += c[i] * d.demand[i + 1];
                d.rho = std::max(d.rho, value);
            }
            d.bound = 0;
            for (int i = 1; i <= n; ++i) d.bound += p.demands[i] * d.demand[i];
            d.bound /= d.rho;
        }
        double highest = 0;
        for (const gap_duals& d : sets) highest = std::max(highest, d.bound);
        const double target = highest + std::uniform_real_distribution<double>(0, 0.6)(random);
        // Two tables (the material's and the first set's) or every one.
        const bool all_tabled = trial % 2 == 0;
        const long long cells = all_tabled ? 1000000 : 2LL * (n + 1) * 101;
        untabled += !all_tabled;
        std::vector<pattern> found, first_alone;
        ASSERT_TRUE(patterns_within_gap(p, types, sets, target, {1000000, 10000000, cells, nullptr}, found)) << trial;
        ASSERT_TRUE(patterns_within_gap(p, types, {sets[0]}, target, {1000000, 10000000, 1000000, nullptr}, first_alone))
            << trial;
        std::set<std::vector<int>> listed;
        for (const pattern& q : found) {
            std::vector<int> counts(n, 0);
            for (const piece_count& c : q.pieces) counts[c.type - 1] = c.count;
            EXPECT_TRUE(listed.insert(counts).second) << trial << ": a pattern listed twice";
        }
        const gap_duals material = material_duals(p);
        for (const std::vector<int>& c : every) {
            double worst = reduced_cost(types[0], 0, c, material) - (target - material.bound);
            for (const gap_duals& d : sets) worst = std::max(worst, reduced_cost(types[0], 0, c, d) - (target - d.bound));
            const bool in = listed.count(c) > 0;
            if (worst < -1e-6) {
                EXPECT_TRUE(in) << trial << ": a pattern within every gap left out";
            } else if (worst > 1e-6) {
                EXPECT_FALSE(in) << trial << ": a pattern outside some gap listed (" << (all_tabled ? "tabled" : "untabled") << ")";
            }
        }
        EXPECT_LE(found.size(), first_alone.size()) << trial;
        narrower += !all_tabled && found.size() < first_alone.size();
    }
    EXPECT_GT(untabled, 0);
    EXPECT_GT(narrower, 10);
}
