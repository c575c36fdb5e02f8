// The knapsack tables' passes in blocks of capacities against the loops they stand for, one capacity
// at a time: the same values, bit for bit, and the same choices, ties included.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pricing/table_rows.h"

namespace {

void plain_unbounded(std::vector<double>& value, std::vector<int>& choice, long long w, double v, int i) {
    for (long long c = w; c < static_cast<long long>(value.size()); ++c)
        if (value[c - w] + v > value[c]) {
            value[c] = value[c - w] + v;
            choice[c] = i;
        }
}

void plain_chunk(std::vector<double>& value, std::vector<unsigned char>& taken, long long w, double v) {
    for (long long c = static_cast<long long>(value.size()) - 1; c >= w; --c)
        if (value[c - w] + v > value[c]) {
            value[c] = value[c - w] + v;
            taken[c] = 1;
        }
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

std::vector<int> lane_counts() {
    std::vector<int> lanes;
    for (int width = 1; width <= table_row_lanes(); width *= 2) lanes.push_back(width);
    return lanes;
}

}  // namespace

// Tables of every capacity up to 40 (tails of every length after the blocks), items of weight 1 to 9
// (below, at and above a block's width), values drawn from a few halves and thirds so that sums tie
// and a hair apart: a block that read a capacity it had just written, wrote a tie, or mishandled its
// tail would leave a different table.
TEST(TableRows, BlocksGiveThePlainLoopsTables) {
    std::mt19937 rng(7);
    const double values[] = {0.5, 1.0, 1.5, 1.0 / 3, 2.0 / 3, 0.1, 0.2, 0.30000000000000004};
    for (int lanes : lane_counts())
        for (long long capacity = 0; capacity <= 40; ++capacity)
            for (int trial = 0; trial < 20; ++trial) {
                const long long size = capacity + 1;
                std::vector<double> plain(size, 0.0), blocked(size, 0.0);
                std::vector<int> plain_choice(size, 0), blocked_choice(size, 0);
                std::vector<double> plain_chunks(size, 0.0), blocked_chunks(size, 0.0);
                for (int i = 1; i <= 6; ++i) {
                    const long long w = 1 + static_cast<long long>(rng() % 9);
                    const double v = values[rng() % 8] * static_cast<double>(1 + rng() % 3);
                    plain_unbounded(plain, plain_choice, w, v, i);
                    add_unbounded_item(blocked.data(), blocked_choice.data(), capacity, w, v, i, lanes);
                    ASSERT_TRUE(same_bits(plain, blocked)) << lanes << " lanes, capacity " << capacity << ", w " << w;
                    ASSERT_EQ(plain_choice, blocked_choice) << lanes << " lanes, capacity " << capacity;

                    // The pass writes every capacity's flag, whatever the row held before.
                    std::vector<unsigned char> plain_taken(size, 0), blocked_taken(size, 7);
                    plain_chunk(plain_chunks, plain_taken, w, v);
                    add_chunk(blocked_chunks.data(), blocked_taken.data(), capacity, w, v, lanes);
                    ASSERT_TRUE(same_bits(plain_chunks, blocked_chunks))
                        << lanes << " lanes, capacity " << capacity << ", w " << w;
                    ASSERT_EQ(plain_taken, blocked_taken) << lanes << " lanes, capacity " << capacity;
                }
            }
}
