// Replays the default run's column generation on one instance and prices every pass twice: with
// lp_solve's knapsack (whose pattern is added, as the plain run does) and with the branch-and-bound
// search; prints per pass the two times, the search's nodes and whether the values agree, and the
// time of the guided pricing (the default run's) and whether its pattern is lp_solve's.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pricing/knapsack_search.h"
#include "pricing/pricing.h"
#include "master/master.h"
#include "problem/problem.h"
#include "run/starting_model.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: keldrun_knapsack_bench FILE [NODE_LIMIT [PASSES]]\n");
        return 2;
    }
    // atoll and atoi turn text that is not a number into 0, and a pass limit of 0 prints just the
    // header and the summary.
    const long long node_limit = argc > 2 ? std::atoll(argv[2]) : 10000000;
    const int pass_limit = argc > 3 ? std::atoi(argv[3]) : 1000;
    problem_data problem;
    std::string error;
    problem_texts texts;
    if (!read_problem(argv[1], problem, texts, error) || !(error = validate_problem(problem, texts)).empty()) {
        std::fprintf(stderr, "keldrun_knapsack_bench: %s\n", error.c_str());
        return 2;
    }
    apply_kerf(problem);
    std::FILE* sink = std::fopen("/dev/null", "w");
    // The model builder gets the /dev/null stream, so what it writes there stays out of the table
    // on standard output.
    lp_handle lp = std::move(one_cut_model(sink, problem).lp);
    const int n = problem.item_count;
    std::vector<int> counts;
    // This workspace is built once, outside the timers, and kept across passes, whereas the plain
    // pricing below constructs a new one inside its timed section each pass.
    guided_workspace guided = make_guided_workspace(problem);
    double lp_total = 0, search_total = 0, guided_total = 0;
    int guided_differs = 0;
    long long nodes_max = 0;
    int passes = 0, disagree = 0, incomplete = 0, unique = 0, same_pattern = 0;
    std::printf("pass\tlp_solve_s\tsearch_s\tnodes\tvalue\tsecond\tagree\tguided_s\n");
    for (int ncol = get_Ncolumns(lp.get()); passes < pass_limit; ++passes) {
        if (!solve_succeeded(solve(lp.get()))) break;
        double* duals = nullptr;
        get_ptr_dual_solution(lp.get(), &duals);
        // A copy gives all three pricings the same numbers, apart from the array lp_solve owns. It
        // has n + 1 entries because items count from 1.
        std::vector<double> values(duals, duals + n + 1);
        auto start = std::chrono::steady_clock::now();
        guided_workspace plain_workspace;
        const pricing_result plain = price_pattern(problem, values.data(), counts, plain_workspace);
        const double lp_seconds = seconds_since(start);
        start = std::chrono::steady_clock::now();
        const knapsack_search_result found =
            search_knapsack(values.data(), problem.widths, problem.roll_width, nullptr, true, node_limit);
        const double search_seconds = seconds_since(start);
        std::vector<int> guided_counts;
        start = std::chrono::steady_clock::now();
        price_pattern_fast(problem, values.data(), guided_counts, guided);
        const double guided_seconds = seconds_since(start);
        guided_total += guided_seconds;
        // Whole patterns are compared, so a different pattern of equal value counts as a
        // difference too.
        if (guided_counts != counts) ++guided_differs;
        lp_total += lp_seconds;
        search_total += search_seconds;
        nodes_max = std::max(nodes_max, found.nodes);
        // The tolerance is relative above 1 and absolute below: a best of 40 allows a gap of 4e-8,
        // a best of 0.5 allows 1e-9.
        const double scale = std::max(1.0, std::fabs(found.best));
        const bool agree = found.complete && std::fabs(found.best - plain.value) <= 1e-9 * scale;
        if (!found.complete) ++incomplete;
        else if (!agree) ++disagree;
        // Patterns are compared only where the best clearly beats the second. With values 1.5 and
        // 1.5 either pattern is a right answer, so a mismatch would say nothing.
        if (found.complete && found.best - found.second > 1e-6 * scale) {
            ++unique;
            if (found.counts == counts) ++same_pattern;
        }
        std::printf("%d\t%.4f\t%.4f\t%lld\t%.12g\t%.12g\t%s\t%.4f\n", passes + 1, lp_seconds, search_seconds,
                    found.nodes, found.best, found.second, found.complete ? (agree ? "yes" : "NO") : "incomplete",
                    guided_seconds);
        // A roll costs 1 in the master, so a pattern pays only if its value exceeds 1: at 1.25 it
        // is added, at 1.0000005 the loop ends. The margin keeps rounding noise from adding
        // columns endlessly.
        if (plain.value < 1.000001) break;
        ++ncol;
        // Only the plain pricing's pattern enters the master, so the next pass's duals do not
        // depend on what the other two found.
        add_pattern_column(problem, lp.get(), ncol, pattern_of_counts(counts));
    }
    std::printf("# passes %d lp_solve %.3f s search %.3f s nodes_max %lld disagree %d incomplete %d unique %d "
                "unique_same_pattern %d guided %.3f s guided_differs %d\n",
                passes, lp_total, search_total, nodes_max, disagree, incomplete, unique, same_pattern, guided_total,
                guided_differs);
    std::fclose(sink);
    // Only a completed search with a different value fails the run; incomplete searches and
    // differing guided patterns are just reported.
    return disagree == 0 ? 0 : 1;
}
