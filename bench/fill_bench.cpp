// Times the steps of the random-fill starting model on one instance: five packings, their
// improvement and their merge into patterns, as the builder runs them.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "heuristics/random_fill.h"
#include "problem/problem.h"

namespace {

// FNV-1a over every roll's pieces and count, so that two builds can be checked for the same packings.
void digest(std::uint64_t& h, const void* data, std::size_t size) {
    // Bytes are hashed as they lie in memory and h carries over from call to call, so the order of
    // the calls changes the result.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: keldrun_fill_bench FILE\n");
        return 2;
    }
    problem_data problem;
    problem_texts texts;
    std::string error;
    // Validation runs only after a successful read, and its message lands in error through the
    // assignment, so one branch reports both failures.
    if (!read_problem(argv[1], problem, texts, error) || !(error = validate_problem(problem, texts)).empty()) {
        std::fprintf(stderr, "keldrun_fill_bench: %s\n", error.c_str());
        return 2;
    }
    apply_kerf(problem);
    sort_items_by_width(problem, width_ascending);
    long long pieces = 0;
    for (int i = 1; i <= problem.item_count; ++i) pieces += problem.demands[i];

    draw_state draws;
    double pack = 0, improve = 0, merge = 0;
    int best = 0;
    std::uint64_t hash = 1469598103934665603ull;
    // The total also spans the hashing between the steps, so it exceeds the sum of the three step
    // times.
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < 5; ++t) {
        auto step = std::chrono::steady_clock::now();
        roll_list list = random_fill_packing(problem, draws);
        pack += seconds_since(step);
        step = std::chrono::steady_clock::now();
        const int used = improve_packing(problem, list);
        improve += seconds_since(step);
        for (int r = 0; r < list.roll_count; ++r) {
            // Each count is hashed ahead of its pieces to mark where a roll ends: rolls {1, 2},
            // {3} and {1}, {2, 3} would otherwise feed the same piece bytes. This sits outside the
            // step timers.
            digest(hash, &list.piece_counts[r], sizeof(int));
            digest(hash, list.pieces[r].data(), sizeof(double) * list.piece_counts[r]);
        }
        step = std::chrono::steady_clock::now();
        // The copy is made after the timer restarts, so merge_s includes its cost.
        roll_list copy = copy_roll_list(list);
        merge_patterns(copy);
        merge += seconds_since(step);
        // The first round must set best unconditionally, since no roll count would fall below its
        // initial 0.
        if (t == 0 || used < best) best = used;
    }
    const double total = seconds_since(start);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("pieces %lld types %d best_rolls %d pack_s %.4f improve_s %.4f merge_s %.4f total_s %.4f peak_kib %ld digest %016llx\n",
                pieces, problem.item_count, best, pack, improve, merge, total, usage.ru_maxrss,
                static_cast<unsigned long long>(hash));
    return 0;
}
