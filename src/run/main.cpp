// keldrun: one-dimensional cutting stock by column generation.
#include <cstdio>

#include <malloc.h>

#include "run/run.h"

// The reference build prices with lp_solve's knapsack alone, for the benchmark to compare against.
#ifdef KELDRUN_PLAIN_PRICING
constexpr pricing_method pricing = pricing_method::plain;
#else
constexpr pricing_method pricing = pricing_method::fast;
#endif

int main(int argc, char** argv) {
    // lp_solve allocates and frees its branch-and-bound matrices at every solve, hundreds of times a
    // run: by default the allocator hands the top of the heap back to the system at each free, and
    // blocks above 128 KiB go to mmap, so each solve faulted the same memory in afresh. Kept in the
    // heap instead, it is reused.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return check_output_written(run_keldrun(argc, argv, stdout, stderr, pricing), stdout, stderr);
}
