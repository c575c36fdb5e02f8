// The subset-sum tables the packings by exact fills share (exact_fill.h, complete_packing.h): the
// open demand at the tables' scale, the table over the pieces a roll may take beside the widest one
// left, and the sets of pieces it reaches at a sum.
#pragma once

#include <cstdint>
#include <vector>

#include "master/master.h"
#include "problem/problem.h"
#include "search/exact_search.h"

// One roll of a candidate plan: its roll type and its pieces, in row order.
struct fill {
    pattern cut;
    double cost = 0;
    long long width = 0;  // scaled
};

// A packing under construction, at the tables' scale.
struct fill_search {
    const std::vector<roll_type>& types;
    long long table_words = 0;        // the most words one roll's table may hold
    std::vector<long long> weight;    // 1..n, scaled widths
    std::vector<int> by_width;        // the piece types, narrowest first
    std::vector<long long> capacity;  // per roll type, scaled; 0 where not whole at the scale
    std::vector<long long> open;      // 1..n
    std::vector<long long> stock;     // per roll type, below 0 unlimited
    long long open_width = 0;         // scaled
    double cost = 0;
    double least_rate = HUGE_VAL;     // the least cost per scaled width of a roll type it may cut
    double target = 0;
    long long work = 0;               // words of tables built
    bool stopped = false;             // out of work or past the deadline
};

// The table over the open pieces (one piece of type `first` set aside), narrowest type first:
// layer t holds the sums the first t types reach, up to its top.
struct fill_table {
    std::vector<int> types;     // the types of layers 1..m
    std::vector<long long> counts;
    long long words = 0;
    std::vector<std::uint64_t> layers;  // m + 1 layers of `words` words
    const std::uint64_t* layer(int t) const { return layers.data() + static_cast<std::size_t>(t) * words; }
};

// Sets f (its types and table_words given) to pack `open` (1..n) on `stock` within `target`,
// the widths whole at the scale of the widest roll. False where they are not.
bool start_fill_search(const problem_data& problem, const std::vector<long long>& open,
                       const std::vector<long long>& stock, double target, fill_search& f);

// The type of the widest open piece; 0 where nothing is open.
int widest_open(const fill_search& f);

// The next roll, which the widest open piece opens: that piece's type, with `table` built over
// the pieces that may go beside it, up to the most room any roll type with stock leaves. 0 where
// no such type holds it, or, with f.stopped set, where the table would pass f.table_words.
int open_roll(fill_search& f, fill_table& table);

// Builds the table over the open pieces less one of `first`, up to the sum `top`; false, with
// nothing built, where it would hold more than f.table_words words.
bool build_table(fill_search& f, int first, long long top, fill_table& table);

// Whether some set of the table's pieces sums to exactly s.
bool table_reaches(const fill_table& table, long long s);

// Up to `want` sets of the table's pieces summing to exactly s, widest pieces first (the set taking
// the most of the widest type, then of the next, ...), each added to `out` as its counts per layer
// (entry t the pieces of layer t's type).
void fills_at(const fill_search& f, const fill_table& table, long long s, long long want,
              std::vector<std::vector<long long>>& out);

// The roll of type k that cuts one piece of `first` and the table's pieces x (counts per layer),
// `sum` wide beside that piece.
fill make_fill(const fill_search& f, const fill_table& table, std::size_t k, int first, long long sum,
               const std::vector<long long>& x);

// Cuts the fill's roll (sign 1) or takes it back (sign -1).
void apply(fill_search& f, const fill& x, int sign);

// The plan of the rolls (each once, in any order), its patterns merged, and its cost.
void plan_of_fills(const std::vector<const fill*>& rolls, std::vector<pattern_rolls>& plan, double& cost);
