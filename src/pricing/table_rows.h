// One item's pass over a knapsack table by capacity, four capacities at a time: which capacities
// gain from the item follows no pattern a branch predictor learns, and these passes are most of the
// best-plan search's pricing. Each capacity gets the same sum and the same strict comparison as one
// at a time would give it, so the tables and their ties are those of the plain loops.
#pragma once

#include <cstring>

namespace table_rows {

typedef double lanes __attribute__((vector_size(16)));
typedef long long masks __attribute__((vector_size(16)));
typedef int choices __attribute__((vector_size(8)));
constexpr long long width = 2;

// By reference: a 32-byte vector passed by value has an ABI of its own where AVX is not enabled.
inline void load(lanes& x, const double* from) { std::memcpy(&x, from, sizeof x); }
inline void store(double* to, const lanes& x) { std::memcpy(to, &x, sizeof x); }

}  // namespace table_rows

// Any number of pieces of an item of weight w >= 1 and value v: value[c] becomes value[c - w] + v
// where that is more, choice[c] then i, for c from w up to capacity. Upward, value[c - w] already
// holds the item; four capacities at a time read only capacities below them where w >= 4.
inline void add_unbounded_item(double* value, int* choice, long long capacity, long long w, double v, int i) {
    using namespace table_rows;
    long long c = w;
    if (w >= width) {
        const choices item = {i, i};
        for (; c + width - 1 <= capacity; c += width) {
            lanes with, now;
            load(with, value + c - w);
            load(now, value + c);
            with += v;
            const masks gains = with > now;
            const lanes best = gains ? with : now;
            store(value + c, best);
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

// One chunk of weight w >= 1 and value v, taken at most once: value[c] becomes value[c - w] + v where
// that is more, taken[c] then 1, for c from capacity down to w. Downward, value[c - w] is still the
// table without the chunk, whatever w is: a block of capacities reads its values before it writes.
inline void add_chunk(double* value, unsigned char* taken, long long capacity, long long w, double v) {
    using namespace table_rows;
    long long c = capacity;
    for (; c - width + 1 >= w; c -= width) {
        const long long low = c - width + 1;
        lanes with, now;
        load(with, value + low - w);
        load(now, value + low);
        with += v;
        const masks gains = with > now;
        const lanes best = gains ? with : now;
        store(value + low, best);
        for (long long k = 0; k < width; ++k) taken[low + k] = gains[k] ? 1 : 0;
    }
    for (; c >= w; --c) {
        const double with = value[c - w] + v;
        if (with > value[c]) {
            value[c] = with;
            taken[c] = 1;
        }
    }
}
