// The knapsack tables' passes by capacity, in blocks of capacities a vector holds.
#include "pricing/table_rows.h"

#include <cstring>

namespace {

// Blocks of lanes capacities: two doubles in the vectors every x86-64 has, four with AVX2, eight
// with AVX-512; one is the plain loop.
template <int lanes>
struct block {
    typedef double values __attribute__((vector_size(8 * lanes)));
    typedef long long masks __attribute__((vector_size(8 * lanes)));
    typedef int choices __attribute__((vector_size(4 * lanes)));
    typedef signed char flags __attribute__((vector_size(lanes)));
};

// Upward, value[c - w] already holds the item; a block reads only capacities below it where w is at
// least the block's width.
template <int lanes>
inline __attribute__((always_inline)) void unbounded_blocks(double* value, int* choice, long long capacity,
                                                            long long w, double v, int i) {
    typedef typename block<lanes>::values values;
    typedef typename block<lanes>::masks masks;
    typedef typename block<lanes>::choices choices;
    long long c = w;
    if (w >= lanes) {
        choices item;
        for (int k = 0; k < lanes; ++k) item[k] = i;
        for (; c + lanes - 1 <= capacity; c += lanes) {
            values with, now;
            std::memcpy(&with, value + c - w, sizeof with);
            std::memcpy(&now, value + c, sizeof now);
            with += v;
            const masks gains = with > now;
            const values best = gains ? with : now;
            std::memcpy(value + c, &best, sizeof best);
            choices old;
            std::memcpy(&old, choice + c, sizeof old);
            const choices taken = __builtin_convertvector(gains, choices);
            old = (taken & item) | (~taken & old);
            std::memcpy(choice + c, &old, sizeof old);
        }
    }
    for (; c <= capacity; ++c) {
        const double with = value[c - w] + v;
        if (with > value[c]) {
            value[c] = with;
            choice[c] = i;
        }
    }
}

// Downward, value[c - w] is still the table without the chunk, whatever w is: a block reads its
// values before it writes.
template <int lanes>
inline __attribute__((always_inline)) void chunk_blocks(double* value, unsigned char* taken, long long capacity,
                                                        long long w, double v) {
    typedef typename block<lanes>::values values;
    typedef typename block<lanes>::masks masks;
    typedef typename block<lanes>::flags flags;
    long long c = capacity;
    for (; c - lanes + 1 >= w; c -= lanes) {
        const long long low = c - lanes + 1;
        values with, now;
        std::memcpy(&with, value + low - w, sizeof with);
        std::memcpy(&now, value + low, sizeof now);
        with += v;
        const masks gains = with > now;
        const values best = gains ? with : now;
        std::memcpy(value + low, &best, sizeof best);
        const flags gained = __builtin_convertvector(gains, flags) & 1;
        std::memcpy(taken + low, &gained, sizeof gained);
    }
    for (; c >= w; --c) {
        const double with = value[c - w] + v;
        const bool gains = with > value[c];
        if (gains) value[c] = with;
        taken[c] = gains ? 1 : 0;
    }
    if (c >= 0) std::memset(taken, 0, static_cast<std::size_t>(c + 1));
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KELDRUN_X86_ROWS 1
__attribute__((target("avx2"))) void unbounded_avx2(double* value, int* choice, long long capacity, long long w,
                                                    double v, int i) {
    unbounded_blocks<4>(value, choice, capacity, w, v, i);
}
__attribute__((target("avx2"))) void chunk_avx2(double* value, unsigned char* taken, long long capacity, long long w,
                                                double v) {
    chunk_blocks<4>(value, taken, capacity, w, v);
}
__attribute__((target("avx512f"))) void unbounded_avx512(double* value, int* choice, long long capacity,
                                                         long long w, double v, int i) {
    unbounded_blocks<8>(value, choice, capacity, w, v, i);
}
__attribute__((target("avx512f"))) void chunk_avx512(double* value, unsigned char* taken, long long capacity,
                                                     long long w, double v) {
    chunk_blocks<8>(value, taken, capacity, w, v);
}
#endif

}  // namespace

int table_row_lanes() {
#ifdef KELDRUN_X86_ROWS
    static const int lanes = __builtin_cpu_supports("avx512f") ? 8 : __builtin_cpu_supports("avx2") ? 4 : 2;
    return lanes;
#else
    return 2;
#endif
}

void add_unbounded_item(double* value, int* choice, long long capacity, long long w, double v, int i, int lanes) {
#ifdef KELDRUN_X86_ROWS
    if (lanes >= 8) return unbounded_avx512(value, choice, capacity, w, v, i);
    if (lanes >= 4) return unbounded_avx2(value, choice, capacity, w, v, i);
#endif
    if (lanes >= 2) return unbounded_blocks<2>(value, choice, capacity, w, v, i);
    unbounded_blocks<1>(value, choice, capacity, w, v, i);
}

void add_chunk(double* value, unsigned char* taken, long long capacity, long long w, double v, int lanes) {
#ifdef KELDRUN_X86_ROWS
    if (lanes >= 8) return chunk_avx512(value, taken, capacity, w, v);
    if (lanes >= 4) return chunk_avx2(value, taken, capacity, w, v);
#endif
    if (lanes >= 2) return chunk_blocks<2>(value, taken, capacity, w, v);
    chunk_blocks<1>(value, taken, capacity, w, v);
}
