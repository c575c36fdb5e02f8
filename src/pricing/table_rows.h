// One item's pass over a knapsack table by capacity, several capacities at a time: which capacities
// gain from the item follows no pattern a branch predictor learns, and these passes are most of the
// best-plan search's pricing. Each capacity gets the same sum and the same strict comparison as one
// at a time would give it, so the tables and their ties are those of the plain loops.
#pragma once

// The most capacities a block takes on this processor: 8 where it has AVX-512, 4 where it has AVX2,
// else 2.
int table_row_lanes();

// Any number of pieces of an item of weight w >= 1 and value v: value[c] becomes value[c - w] + v
// where that is more, choice[c] then i, for c from w up to capacity; in blocks of `lanes` (1, 2, and
// 4 or 8 where table_row_lanes allows).
void add_unbounded_item(double* value, int* choice, long long capacity, long long w, double v, int i,
                        int lanes = table_row_lanes());

// One chunk of weight w >= 1 and value v, taken at most once: value[c] becomes value[c - w] + v where
// that is more, for c from capacity down to w; taken[c], for every c from 0 to capacity, is 1 where
// the chunk gained and 0 elsewhere. In blocks as above.
void add_chunk(double* value, unsigned char* taken, long long capacity, long long w, double v,
               int lanes = table_row_lanes());
