// The types still in play by width, so that a greedy pattern visits only the types that fit what is
// left of its roll instead of every type of the instance; and the greedy pattern itself, the one
// step of the first-fit-decreasing and chvatal starting models.
#pragma once

#include <utility>
#include <vector>

#include "problem/problem.h"

// A tree over the types 1..n holding the width of each type in play (every type at first).
class width_index {
public:
    explicit width_index(const problem_data& problem);

    // Takes type i out of play, or puts it back.
    void withdraw(int i);
    void restore(int i);

    // The first type in play from `from` on whose width is at most `room`, or 0 if there is none.
    // A width a hair above room may be found too (a relative 10^-12): the caller's own test decides.
    int first_fitting(int from, double room) const;

private:
    int size_ = 1;               // leaves, a power of two
    std::vector<double> least_;  // least width in play below each node; leaves from size_ on
    const problem_data& problem_;
    void set(int i, double width);
};

// A greedy pattern and its type of the lowest ratio: the types in play, in order, each taking as many
// pieces as fit what its predecessors left (at most its remaining demand where capped_by_demand),
// the pattern closed at the knife limit where one binds; a type that fits not once takes none.
struct greedy_pattern {
    std::vector<std::pair<int, double>> pieces;  // type and pieces
    int best = 0;                                // of the lowest remaining / pieces, the earliest; 0 if none
    double best_ratio = 0.0;
};
greedy_pattern fill_greedy_pattern(const problem_data& problem, const width_index& in_play,
                                   const std::vector<long long>& remaining, bool capped_by_demand);
