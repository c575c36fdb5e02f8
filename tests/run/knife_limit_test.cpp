// The knife limit ("/k:PIECES"): every knapsack against brute force with the limit, plans of tiny
// instances at the exhaustive optimum under it, every starting model and roll types within it, and the
// paper-mill example (bad values are the command line's tests).
#include <gtest/gtest.h>

#include <cmath>

#include "pricing/knapsack_search.h"
#include "pricing/pricing.h"
#include "search/exact_search.h"
#include "support/exhaustive.h"
#include "support/plan_checker.h"
#include "support/report_reader.h"
#include "support/support.h"

namespace {

struct tiny_case {
    const char* name;
    double roll;
    std::vector<double> widths;
    std::vector<int> demands;
    std::vector<long long> limits;  // each a "/k:" run; every one binds
};

// Narrow pieces, so that the roll holds more of them than the knives allow.
const tiny_case tiny_cases[] = {
    {"narrow pieces", 10, {3, 2, 1}, {3, 4, 5}, {1, 2, 3, 4}},
    {"one type", 10, {1}, {9}, {2, 4}},
    {"wide and narrow", 12, {5, 2, 1.5}, {2, 5, 4}, {2, 3}},
    {"many of one width", 100, {30, 12, 9, 7}, {2, 3, 5, 6}, {2, 3, 4, 5}},
};

// lp_solve's knapsack (one more row) and the branch-and-bound search (a count of pieces) give the
// most valuable pattern within the limit, as brute force over every pattern within it does; the
// search's bound on the pieces must not cut off the optimum.
TEST(KnifeLimit, KnapsacksHoldTheLimitAtTheOptimum) {
    const std::vector<std::vector<double>> dual_sets = {{0, 0.3, 0.2, 0.1}, {0, 0.25, 0.3, 0.05}, {0, 0.9, 0.1, 0.1}};
    for (long long k : {1, 2, 3, 5}) {
        problem_data p = make_instance(10, 0, {3, 2, 1}, {3, 4, 5});
        p.max_pieces = k;
        for (const std::vector<double>& duals : dual_sets) {
            double best = 0;
            for (const std::vector<int>& counts : fitting_patterns(p)) {
                double value = 0;
                for (int i = 1; i <= p.item_count; ++i) value += duals[i] * counts[i - 1];
                best = std::max(best, value);
            }
            std::vector<int> counts;
            const pricing_result lp = price_pattern_lp(p, duals.data(), counts, nullptr, nullptr);
            ASSERT_TRUE(solve_succeeded(lp.status));
            EXPECT_NEAR(lp.value, best, 1e-9) << "k " << k;
            long long pieces = 0;
            for (int c : counts) pieces += c;
            EXPECT_LE(pieces, k);

            const knapsack_search_result found =
                search_knapsack(duals.data(), p.widths, p.roll_width, nullptr, false, 1000000, nullptr, k);
            ASSERT_TRUE(found.complete);
            EXPECT_NEAR(found.best, best, 1e-9) << "k " << k;
            pieces = 0;
            for (int c : found.counts) pieces += c;
            EXPECT_LE(pieces, k);
        }
    }
}

// With "/b" the plan is the exhaustive optimum under the limit, and no pattern of any run (every
// starting model, the plain integer phase, "/s") holds more pieces than allowed.
TEST(KnifeLimit, TinyInstancesStayWithinTheLimitAtTheOptimum) {
    for (const tiny_case& c : tiny_cases) {
        const std::string path = write_temp_file(instance_text(c.roll, c.widths, c.demands));
        for (long long k : c.limits) {
            problem_data p = make_instance(c.roll, 0, c.widths, c.demands);
            p.max_pieces = k;
            const long long optimum = std::llround(cheapest_plan(p, file_roll_only(p)));
            const std::string knives = "/k:" + std::to_string(k);
            const std::vector<std::vector<std::string>> option_sets = {
                {"/b"}, {}, {"/f"}, {"/c"}, {"/p"}, {"/1"}, {"/b", "/s"}, {"/f", "/b"}};
            for (const std::vector<std::string>& options : option_sets) {
                std::vector<std::string> args{path, knives};
                args.insert(args.end(), options.begin(), options.end());
                std::string label = std::string(c.name) + " " + knives;
                for (const std::string& o : options) label += " " + o;
                const binary_run run = run_binary(args);
                ASSERT_EQ(run.status, 0) << label << "\n" << run.err;
                EXPECT_EQ(check_plan(path, run.out, k), "") << label << "\n" << run.out;
                const read_report_result report = read_report(run.out);
                EXPECT_GE(report.total_rolls, optimum) << label;
                if (!options.empty() && options.back() == "/b") {
                    EXPECT_EQ(report.total_rolls, optimum) << label;
                }
                if (report.proven_optimal) {
                    EXPECT_EQ(report.total_rolls, optimum) << label;
                }
                EXPECT_NE(run.out.find("; at most " + std::to_string(k) + (k == 1 ? " piece" : " pieces") +
                                       " a pattern"),
                          std::string::npos)
                    << label;
            }
        }
    }
}

// The exact search of small instances (the best-plan search's proof, the set-up stage's last step)
// under the limit: the exhaustive optimum within it, every pattern within it, none too wide.
TEST(KnifeLimit, ExactSearchHoldsTheLimitAtTheOptimum) {
    for (const tiny_case& c : tiny_cases)
        for (long long k : c.limits) {
            problem_data p = make_instance(c.roll, 0, c.widths, c.demands);
            p.max_pieces = k;
            const std::vector<roll_type> types{{p.roll_width, 1.0, -1}};
            std::vector<pattern_rolls> plan;
            double cost = 0;
            const std::string label = std::string(c.name) + " /k:" + std::to_string(k);
            ASSERT_TRUE(exact_plan(p, types, exact_limits{1000000, 10000000, nullptr}, plan, cost)) << label;
            EXPECT_EQ(cost, cheapest_plan(p, types)) << label;
            std::vector<long long> cut(p.item_count + 1, 0);
            for (const pattern_rolls& r : plan) {
                EXPECT_TRUE(pattern_fits(p, types, r.p)) << label;
                for (const piece_count& pc : r.p.pieces) cut[pc.type] += r.rolls * pc.count;
            }
            for (int i = 1; i <= p.item_count; ++i) EXPECT_GE(cut[i], p.demands[i]) << label << " type " << i;
        }
}

// Roll types with the limit: every pattern within it on its own roll.
TEST(KnifeLimit, RollTypesStayWithinTheLimit) {
    const std::string path = write_temp_file(instance_text(10, {3, 2, 1}, {3, 4, 5}));
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{"/r:12:1.1"}, {"/r:12:1.1", "/b"}, {"/r:7::2", "/b"}, {"/r:12", "/s"}}) {
        std::vector<std::string> args{path, "/k:2"};
        args.insert(args.end(), options.begin(), options.end());
        const binary_run run = run_binary(args);
        ASSERT_EQ(run.status, 0) << options[0] << "\n" << run.err;
        EXPECT_EQ(check_stock_plan(path, args, run.out), "") << options[0] << "\n" << run.out;
    }
}

// The paper-mill example: three pieces a pattern still cut it in 73 rolls, proven, and two in 110;
// both the bound of the relaxation over every pattern within the limit, rounded up.
TEST(KnifeLimit, PaperMillAtTheBoundOfEveryPatternWithinTheLimit) {
    const std::string path = std::string(KELDRUN_EXAMPLES) + "/paper_mill.txt";
    problem_data p = make_instance(5600, 0, {1380, 1520, 1560, 1710, 1820, 1880, 1930, 2000, 2050, 2100, 2140, 2150, 2200},
                                   {22, 25, 12, 14, 18, 18, 20, 10, 12, 14, 16, 18, 20});
    for (long long k : {3, 2}) {
        p.max_pieces = k;
        const double bound = std::ceil(exhaustive_relaxation(p) - 1e-6);
        const binary_run run = run_binary({path, "/b", "/k:" + std::to_string(k)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(check_plan(path, run.out, k), "");
        const read_report_result report = read_report(run.out);
        EXPECT_EQ(report.total_rolls, k == 3 ? 73 : 110);
        EXPECT_EQ(report.total_rolls, bound) << "k " << k;
        EXPECT_TRUE(report.proven_optimal) << "k " << k;
    }
}

}  // namespace
