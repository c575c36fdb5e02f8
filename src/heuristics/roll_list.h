// A packing as a list of rolls, and its reduction to distinct patterns.
#pragma once

#include <vector>

// Rolls and their pieces are numbered from 0. A piece width includes the kerf.
struct roll_list {
    std::vector<std::vector<double>> pieces;  // pieces[r]: the widths cut from roll r, in order
    std::vector<int> piece_counts;            // kept apart: a dropped roll keeps its count, loses its pieces
    int roll_count = 0;
};

// Stores a copy of the first k entries of buffer as a new roll.
void append_roll(roll_list& list, const double* buffer, int k);

// A deep copy, each roll holding exactly its count of pieces.
roll_list copy_roll_list(const roll_list& list);

struct merged_patterns {
    int distinct = 0;
    std::vector<int> multiplicities;  // per roll: > 0 for the first roll of a group of identical rolls
};

// Sorts every roll's pieces ascending, then merges identical rolls into the first of them and drops
// empty rolls (their pieces are released, their counts kept).
merged_patterns merge_patterns(roll_list& list);
