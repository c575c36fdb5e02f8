// keldrun: one-dimensional cutting stock by column generation.
#include <cstdio>

#include "run/run.h"

// The reference build prices with lp_solve's knapsack alone, for the benchmark to compare against.
#ifdef KELDRUN_PLAIN_PRICING
constexpr pricing_method pricing = pricing_method::plain;
#else
constexpr pricing_method pricing = pricing_method::fast;
#endif

int main(int argc, char** argv) {
    return check_output_written(run_keldrun(argc, argv, stdout, stderr, pricing), stdout, stderr);
}
