// Packing by exact fills, from its data: the plan a small instance needs backtracking for, its
// counts, the stock it is given and what it must refuse.
#include "search/exact_fill.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "plan/plan.h"
#include "problem/limits.h"
#include "support/support.h"

namespace {

// What is wrong with a plan of the step's: a roll that does not fit, a roll type cut more often
// than the stock given, pieces cut other than the open demand, a cost that is not its rolls'.
std::string fill_fault(const problem_data& p, const std::vector<roll_type>& types, const std::vector<long long>& open,
                       const std::vector<long long>& stock, const std::vector<pattern_rolls>& plan, double cost) {
    std::vector<long long> cut(p.item_count + 1, 0), used(types.size(), 0);
    double sum = 0;
    for (const pattern_rolls& r : plan) {
        double width = 0;
        for (const piece_count& c : r.p.pieces) {
            width += c.count * p.widths[c.type];
            cut[c.type] += c.count * r.rolls;
        }
        if (!fits_width(width, types[r.p.roll_type].width)) return "a pattern wider than its roll";
        if (r.rolls < 1) return "a pattern of no rolls";
        used[r.p.roll_type] += r.rolls;
        sum += r.rolls * types[r.p.roll_type].cost;
    }
    for (std::size_t k = 0; k < types.size(); ++k)
        if (stock[k] >= 0 && used[k] > stock[k]) return "roll type " + std::to_string(k) + " beyond its stock";
    for (int i = 1; i <= p.item_count; ++i)
        if (cut[i] != open[i]) return "type " + std::to_string(i) + " cut " + std::to_string(cut[i]) + " times";
    if (std::fabs(sum - cost) > 1e-9) return "a cost that is not its rolls'";
    return "";
}

std::vector<long long> demand_of(const problem_data& p) {
    std::vector<long long> open(p.item_count + 1, 0);
    for (int i = 1; i <= p.item_count; ++i) open[i] = p.demands[i];
    return open;
}

}  // namespace

// Rolls of 10 and of 16 (cost 1.6, by width); pieces 7, 7, 6, 6, 4, 3, 3, 36 wide in all. The
// widest piece's fullest fill, 7 + 6 + 3 on a 16, taken twice leaves the 4 alone: the only
// plan without waste, 7 + 6 + 3 on a 16 and 7 + 3 and 6 + 4 on 10s (cost 3.6), needs the second
// fill of a roll. Each row changes one thing and says what the step must then return.
TEST(ExactFill, FindsTheZeroWastePlanWithinItsCountsAndStock) {
    const problem_data p = make_instance(10, 0, {7, 6, 4, 3}, {2, 2, 1, 2});
    const std::vector<roll_type> types{{10, 1.0, -1}, {16, 1.6, -1}};
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    struct fill_case {
        const char* name;
        long long work;
        int alternatives;
        int tries;
        long long sixteens;  // the stock of 16s given; below 0 unlimited
        double target;
        const std::chrono::steady_clock::time_point* deadline;
        bool found;
        double cost;       // where found
        long long on_16s;  // rolls of 16, where found
    };
    const fill_case cases[] = {
        {"the least cost", 1000000, 2, 1, -1, 3.6, nullptr, true, 3.6, 1},
        {"one fill a roll", 1000000, 1, 1, -1, 3.6, nullptr, false, 0, 0},
        {"one fill a roll, tried again in other orders", 1000000, 1, 30, -1, 3.6, nullptr, false, 0, 0},
        {"no work", 1, 2, 1, -1, 3.6, nullptr, false, 0, 0},
        {"past the deadline", 1000000, 2, 1, -1, 3.6, &past, false, 0, 0},
        {"one 16 in stock", 1000000, 2, 1, 1, 3.6, nullptr, true, 3.6, 1},
        {"no 16 in stock", 1000000, 2, 1, 0, 3.6, nullptr, false, 0, 0},
        {"no 16 in stock, four 10s allowed", 1000000, 2, 1, 0, 4.0, nullptr, true, 4.0, 0},
        {"a target below the least cost", 1000000, 4, 30, -1, 3.6 - 1e-6, nullptr, false, 0, 0},
    };
    for (const fill_case& c : cases) {
        const std::vector<long long> stock{-1, c.sixteens}, open = demand_of(p);
        const fill_limits limits{c.work, c.alternatives, c.tries, 1 << 20, 1000, c.deadline};
        std::vector<pattern_rolls> plan;
        double cost = -1;
        const bool found = exact_fill_plan(p, types, open, stock, c.target, limits, plan, cost);
        ASSERT_EQ(found, c.found) << c.name;
        if (!found) continue;
        EXPECT_EQ(fill_fault(p, types, open, stock, plan, cost), "") << c.name;
        EXPECT_NEAR(cost, c.cost, 1e-9) << c.name;
        long long on_16s = 0;
        for (const pattern_rolls& r : plan) on_16s += r.p.roll_type == 1 ? r.rolls : 0;
        EXPECT_EQ(on_16s, c.on_16s) << c.name;
    }
}

// What is open is packed, not the instance's demand; and the step claims nothing where its tables
// do not apply: widths not whole at any scale they allow, a knife limit that binds, more pieces than
// its limit.
TEST(ExactFill, PacksTheOpenDemandAndRefusesWhatItsTablesCannotHold) {
    const problem_data p = make_instance(10, 0, {7, 6, 4, 3}, {2, 2, 1, 2});
    const std::vector<roll_type> types{{10, 1.0, -1}, {16, 1.6, -1}};
    const fill_limits limits{1000000, 2, 1, 1 << 20, 1000, nullptr};
    std::vector<pattern_rolls> plan;
    double cost = 0;
    const std::vector<long long> open{0, 1, 0, 0, 1}, unlimited{-1, -1};
    ASSERT_TRUE(exact_fill_plan(p, types, open, unlimited, 1.0, limits, plan, cost));
    EXPECT_EQ(fill_fault(p, types, open, unlimited, plan, cost), "");
    EXPECT_NEAR(cost, 1.0, 1e-12);

    problem_data hair = make_instance(10, 0, {7.0000001, 6, 4, 3}, {2, 2, 1, 2});
    problem_data knife = p;
    knife.max_pieces = 2;
    const fill_limits few_pieces{1000000, 2, 1, 1 << 20, 6, nullptr};
    EXPECT_FALSE(exact_fill_plan(hair, types, demand_of(hair), unlimited, 4.0, limits, plan, cost));
    EXPECT_FALSE(exact_fill_plan(knife, types, demand_of(knife), unlimited, 4.0, limits, plan, cost));
    EXPECT_FALSE(exact_fill_plan(p, types, demand_of(p), unlimited, 4.0, few_pieces, plan, cost));
    EXPECT_TRUE(exact_fill_plan(p, types, demand_of(p), unlimited, 4.0, limits, plan, cost));
}
