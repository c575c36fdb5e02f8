// Every call lp_solve refuses ends the run with exit status 3, the call named on standard error and
// no plan printed, on every path: keldrun-refusing (support/refusing_lp.cpp) refuses the N-th call
// of one lp_solve function, and each option set below is run once for every call and every N its
// run makes. Without a refusal the seam changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "support/support.h"

namespace {

struct option_set {
    const char* name;
    const char* fixture;
    std::vector<std::string> options;
    // Calls the path must make at least this often, so that the sweep reaches the step it names.
    std::map<std::string, long long> reaches;
};

// worked.txt prices with lp_solve's knapsack (its only add_constraint) and ends in the integer
// phase (set_int); the best-plan runs build residual models (make_lp after the master's, each
// sized by resize_lp) and, on demands_in_billions.txt, end in the branch and bound (set_int), with
// several widths too where the costs are whole (the only ones lp_solve's branch and bound is told
// the plan in hand by; the limited stock of worked.txt is solved at its bound, before any branch
// and bound); "/b /1" dives without pricing.
const option_set option_sets[] = {
    {"OneCut", "worked.txt", {}, {{"add_constraint", 1}, {"get_ptr_dual_solution", 2}, {"set_int", 1}}},
    {"Chvatal", "worked.txt", {"/c"}, {{"add_constraint", 1}, {"set_int", 1}}},
    {"FirstFitDecreasing", "worked.txt", {"/f"}, {{"add_constraint", 1}, {"set_int", 1}}},
    {"RandomFill", "worked.txt", {"/p"}, {{"add_constraint", 1}, {"set_int", 1}}},
    {"StopAfterOne", "worked.txt", {"/1"}, {{"set_int", 1}, {"get_ptr_variables", 1}}},
    {"IntegerPhaseTopUp", "demands_in_billions.txt", {"/c"}, {{"set_int", 1}}},
    {"BestPlanDivesAndBranchAndBound", "demands_in_billions.txt", {"/b"}, {{"make_lp", 2}, {"set_int", 1}}},
    {"BestPlanResidualPricing", "fractional_widths.txt", {"/b"},
     {{"make_lp", 2}, {"resize_lp", 1}, {"get_ptr_dual_solution", 2}}},
    {"BestPlanWithoutPricing", "worked.txt", {"/b", "/1"}, {{"make_lp", 2}}},
    {"SeveralWidths", "worked.txt", {"/r:120:1.1"}, {{"set_int", 1}}},
    {"SeveralWidthsBestPlan", "demands_in_billions.txt", {"/r:900:1", "/b"}, {{"make_lp", 3}, {"set_int", 1}}},
    {"SeveralWidthsLimitedBestPlan", "equal_widths.txt", {"/r:120:1.1:2", "/b"}, {{"make_lp", 3}}},
    // The set-up stage's exact model (make_lp after the master's, its objective and integers).
    {"FewestSetups", "worked.txt", {"/s:0.5"}, {{"make_lp", 2}, {"set_obj_fn", 1}, {"set_int", 1}}},
    // The knife limit's row in lp_solve's knapsack (its second add_constraint).
    {"KnifeLimit", "worked.txt", {"/k:2"}, {{"add_constraint", 2}}},
};

std::map<std::string, long long> read_counts(const std::string& path) {
    std::map<std::string, long long> counts;
    std::ifstream in(path);
    std::string call;
    long long n = 0;
    while (in >> call >> n) counts[call] = n;
    return counts;
}

class RefusedCalls : public testing::TestWithParam<option_set> {};

TEST_P(RefusedCalls, EndTheRunWithTheCallNamed) {
    const option_set& set = GetParam();
    std::vector<std::string> args{fixture(set.fixture)};
    args.insert(args.end(), set.options.begin(), set.options.end());

    const std::string counts_path = make_scratch_folder() + "/counts";
    setenv("KELDRUN_CALL_COUNTS", counts_path.c_str(), 1);
    const binary_run seamed = run_binary(args, KELDRUN_REFUSING_BINARY);
    unsetenv("KELDRUN_CALL_COUNTS");
    const binary_run plain = run_binary(args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(seamed.status, 0);
    EXPECT_EQ(mask_timings(seamed.out), mask_timings(plain.out));
    EXPECT_EQ(seamed.err, plain.err);

    const std::map<std::string, long long> counts = read_counts(counts_path);
    ASSERT_FALSE(counts.empty());
    for (const auto& [call, least] : set.reaches) {
        ASSERT_TRUE(counts.count(call)) << call;
        EXPECT_GE(counts.at(call), least) << call << ": the run no longer reaches the step the table names";
    }

    const std::string expected_prefix = "keldrun: " + fixture(set.fixture) + ": ";
    for (const auto& [call, made] : counts) {
        for (long long k = 1; k <= made; ++k) {
            const std::string label = call + " #" + std::to_string(k);
            setenv("KELDRUN_REFUSE", (call + ":" + std::to_string(k)).c_str(), 1);
            const binary_run refused = run_binary(args, KELDRUN_REFUSING_BINARY, standard_output::captured, 60);
            unsetenv("KELDRUN_REFUSE");
            EXPECT_EQ(refused.status, 3) << label << "\n" << refused.err;
            EXPECT_EQ(refused.err, expected_prefix + "lp_solve's " + call + " failed\n") << label;
            EXPECT_EQ(refused.out.find("most optimal solution"), std::string::npos) << label << "\n" << refused.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OptionSets, RefusedCalls, testing::ValuesIn(option_sets),
                         [](const testing::TestParamInfo<option_set>& info) { return std::string(info.param.name); });

}  // namespace
