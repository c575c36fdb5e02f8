// The random-fill starting model: five deterministic pseudo-random packings, tightened and merged.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "heuristics/roll_list.h"
#include "master/master.h"
#include "problem/problem.h"

// The draw counter of the random fill. One per run, never reset, so that each packing continues the
// sequence where the previous one stopped and the same input always gives the same packings.
struct draw_state {
    std::int64_t draw_step = 0;
};

// Advances the counter and returns the drawn value x in 0..42 (13, 26, 39, 9, ... from the start).
int next_draw(draw_state& draws);

// The type position 1..d that a drawn value x picks when d types are in play.
int draw_position(int x, int d);

// Packs every demanded piece of an instance ordered narrowest first into rolls.
roll_list random_fill_packing(const problem_data& problem, draw_state& draws);

// Exchanges and moves single pieces between pairs of rolls so that the emptier roll of a pair
// empties further; at most 10 passes (the number run is stored in passes when given). Returns the
// number of rolls still holding pieces. With a deadline it stops there, the packing as sound as
// after any exchange.
int improve_packing(const problem_data& problem, roll_list& list, int* passes = nullptr,
                    const std::chrono::steady_clock::time_point* deadline = nullptr);

struct fill_try {
    int rolls = 0;          // rolls in use after the improvement
    bool improved = false;  // the try became the best so far
    int distinct = 0;       // its distinct patterns, where it became the best
};

struct random_fill_result {
    std::vector<fill_try> tries;  // five, unless a deadline ended them early
    int best_rolls = 0;
    pattern_set patterns;  // one column per distinct pattern of the best try, no upper bounds
};

// Runs the five tries on an instance ordered narrowest first and returns the best try's columns. With
// a deadline, no try starts after it (the first always runs).
random_fill_result random_fill_patterns(const problem_data& problem, draw_state& draws,
                                        const std::chrono::steady_clock::time_point* deadline = nullptr);
