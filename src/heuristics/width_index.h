// The types still in play by width, so that a greedy pattern visits only the types that fit what is
// left of its roll instead of every type of the instance.
#pragma once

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
