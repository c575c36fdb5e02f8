// One random-fill packing: every demanded piece into rolls, types drawn from a fixed sequence.
#include <algorithm>
#include <cmath>

#include "heuristics/random_fill.h"

namespace {

// The pieces of every type of one packing still to be cut, narrowest type first; types whose demand
// is used up are removed between rolls, so positions shift.
struct fill_state {
    std::vector<double> w;  // 1..d
    std::vector<int> q;     // 1..d
    int d = 0;
};

bool any_demand(const fill_state& s) {
    for (int u = 1; u <= s.d; ++u)
        if (s.q[u] != 0) return true;
    return false;
}

// The widest type in play that still has demand and fits into space; 0 if there is none.
int widest_fitting(const fill_state& s, double space) {
    for (int u = s.d; u >= 1; --u)
        if (s.w[u] <= space && s.q[u] > 0) return u;
    return 0;
}

void compact(fill_state& s) {
    int j = 1;
    while (j <= s.d) {
        if (s.q[j] == 0) {
            for (int u = j; u < s.d; ++u) {
                s.w[u] = s.w[u + 1];
                s.q[u] = s.q[u + 1];
            }
            --s.d;
        } else {
            ++j;
        }
    }
}

// The draw reaches at most 43 positions and repeats every 43 draws, and nothing changes between
// draws that find no demand: after this many of them in a row no further draw can find any.
constexpr int draw_period = 43;

}  // namespace

int next_draw(draw_state& draws) {
    ++draws.draw_step;
    const std::int64_t e = 99 * draws.draw_step;
    return static_cast<int>(std::fmod(static_cast<double>(e), 43.0));
}

int draw_position(int x, int d) {
    const double scale = (d + 0.99) - 1.0;
    return static_cast<int>(x / 42.0 * scale + 1.0);
}

roll_list random_fill_packing(const problem_data& problem, draw_state& draws) {
    const double W = problem.roll_width;
    fill_state s;
    s.w = problem.widths;
    s.q = problem.demands;
    s.d = problem.item_count;
    roll_list list;
    std::vector<double> roll;
    // Under a knife limit a roll is closed once it holds that many pieces.
    const std::size_t knives = static_cast<std::size_t>(binding_knife_limit(problem));

    for (;;) {
        // Start a roll.
        double fill = 0.0;
        roll.clear();
        double narrowest = s.w[1];
        double widest = s.w[s.d];
        if (s.d > 1) {
            if (s.q[1] == 0) narrowest = s.w[2];
            if (s.q[s.d] == 0) widest = s.w[s.d - 1];
        }
        int fruitless = 0;

        bool top_up = false;
        for (;;) {
            const int x = next_draw(draws);
            int i = draw_position(x, s.d);
            if (s.q[i] <= 0) {
                if (!any_demand(s)) {
                    append_roll(list, roll.data(), static_cast<int>(roll.size()));
                    return list;
                }
                if (++fruitless < draw_period) continue;
                // Only positions the draw cannot reach still have demand: take the first of them.
                i = 1;
                while (s.q[i] <= 0) ++i;
            }
            fruitless = 0;
            if (fill <= W - s.w[i]) {
                fill += s.w[i];
                --s.q[i];
                roll.push_back(s.w[i]);
                if (s.q[i] == 0 && s.d > 1) {
                    if (i == 1) narrowest = s.w[2];
                    if (i == s.d) widest = s.w[s.d - 1];
                }
                if (knives > 0 && roll.size() >= knives) break;
            }
            const double rem = W - fill;
            if (narrowest > rem) break;
            if (rem > widest) continue;
            top_up = true;
            break;
        }

        if (top_up) {
            const int u = widest_fitting(s, W - fill);
            if (u != 0) {
                --s.q[u];
                roll.push_back(s.w[u]);
            }
        } else if (!roll.empty()) {
            // Upgrade: give the smallest piece back and take the widest piece that fits in its place.
            std::sort(roll.begin(), roll.end());
            const double p = roll.front();
            const double space = W - (fill - p);
            for (int u = 1; u <= s.d; ++u) {
                if (s.w[u] == p) {
                    ++s.q[u];
                    break;
                }
            }
            roll.erase(roll.begin());
            const int u = widest_fitting(s, space);
            if (u != 0) {
                --s.q[u];
                roll.push_back(s.w[u]);
            }
        }
        append_roll(list, roll.data(), static_cast<int>(roll.size()));

        compact(s);
        if (s.d == 0) return list;
    }
}

