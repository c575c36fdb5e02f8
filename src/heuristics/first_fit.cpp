// First fit decreasing over a demand, by counts.
#include "heuristics/first_fit.h"
#include "problem/limits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace {

// How many pieces of width w, at most `most`, go into room one after the other on a roll of width
// `roll`; room is left with what they leave. A piece fits where it is at most 1e-9 of the roll wider
// than the room, the tolerance of the plan check (three pieces of 0.1 fill a roll of 0.3, though
// their sum in doubles is above it). The same subtractions as piece by piece, so that the rooms
// agree to the last bit.
long long fill_room(double& room, double w, double roll, long long most) {
    long long k = 0;
    while (k < most && room >= w - fit_slack * roll) {
        room -= w;
        ++k;
    }
    return k;
}

// The cheapest stock per width that holds a piece of width w and has rolls left, or -1.
int cheapest_holding(const std::vector<roll_type>& types, const std::vector<long long>& remaining, double w) {
    int best = -1;
    for (std::size_t k = 0; k < types.size(); ++k) {
        if (remaining[k] == 0 || !fits_width(w, types[k].width)) continue;
        if (best < 0 || types[k].cost / types[k].width < types[best].cost / types[best].width)
            best = static_cast<int>(k);
    }
    return best;
}

// The open groups in the order first fit tries them, as a treap ordered by position: a group split
// in two gets its rest right behind it, and the first group that may take a piece is found in
// logarithmic time. Each node is a group's number; reach[v] is a bound on the widest piece the
// group may take (room plus twice the fit slack, -inf once its knives are used up), most[v] the
// largest reach below v. The bound lets through every group that fill_room's test accepts, as
// twice the slack is far beyond the rounding of the sums; that test still decides.
struct open_groups {
    std::vector<int> left, right, size;
    std::vector<std::uint32_t> priority;
    std::vector<double> reach, most;
    int root = -1;
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
};

int size_of(const open_groups& t, int v) { return v < 0 ? 0 : t.size[v]; }

double most_of(const open_groups& t, int v) { return v < 0 ? -HUGE_VAL : t.most[v]; }

void pull(open_groups& t, int v) {
    t.size[v] = 1 + size_of(t, t.left[v]) + size_of(t, t.right[v]);
    t.most[v] = std::fmax(t.reach[v], std::fmax(most_of(t, t.left[v]), most_of(t, t.right[v])));
}

int join(open_groups& t, int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    if (t.priority[a] > t.priority[b]) {
        t.right[a] = join(t, t.right[a], b);
        pull(t, a);
        return a;
    }
    t.left[b] = join(t, a, t.left[b]);
    pull(t, b);
    return b;
}

// Splits v into its first k nodes (a) and the rest (b).
void split(open_groups& t, int v, int k, int& a, int& b) {
    if (v < 0) {
        a = b = -1;
        return;
    }
    if (size_of(t, t.left[v]) < k) {
        split(t, t.right[v], k - size_of(t, t.left[v]) - 1, t.right[v], b);
        a = v;
    } else {
        split(t, t.left[v], k, a, t.left[v]);
        b = v;
    }
    pull(t, v);
}

// Puts group v (numbered in order of creation) at position pos.
void insert_group(open_groups& t, int v, int pos, double reach) {
    t.seed = t.seed * 6364136223846793005ULL + 1442695040888963407ULL;
    t.left.push_back(-1);
    t.right.push_back(-1);
    t.size.push_back(1);
    t.priority.push_back(static_cast<std::uint32_t>(t.seed >> 32));
    t.reach.push_back(reach);
    t.most.push_back(reach);
    int a = -1, b = -1;
    split(t, t.root, pos, a, b);
    t.root = join(t, join(t, a, v), b);
}

void set_reach(open_groups& t, int v, int pos, double reach) {
    const int before = size_of(t, t.left[v]);
    if (pos < before)
        set_reach(t, t.left[v], pos, reach);
    else if (pos > before)
        set_reach(t, t.right[v], pos - before - 1, reach);
    else
        t.reach[v] = reach;
    pull(t, v);
}

// The first group at position `from` or later whose reach is at least w, and its position; -1 if
// there is none. Only the path to `from` and one descent that cannot fail are visited.
int first_reaching(const open_groups& t, int v, int offset, int from, double w, int& pos) {
    if (v < 0 || t.most[v] < w || offset + t.size[v] <= from) return -1;
    const int here = offset + size_of(t, t.left[v]);
    const int found = first_reaching(t, t.left[v], offset, from, w, pos);
    if (found >= 0) return found;
    if (here >= from && t.reach[v] >= w) {
        pos = here;
        return v;
    }
    return first_reaching(t, t.right[v], here + 1, from, w, pos);
}

void in_order(const open_groups& t, int v, std::vector<int>& out) {
    while (v >= 0) {
        in_order(t, t.left[v], out);
        out.push_back(v);
        v = t.right[v];
    }
}

}  // namespace

std::vector<roll_group> first_fit_rolls(const problem_data& problem, const std::vector<roll_type>& types,
                                        const std::vector<long long>& demand, std::vector<long long> remaining,
                                        bool& complete) {
    const int n = problem.item_count;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return problem.widths[a] > problem.widths[b]; });
    std::vector<roll_group> groups;  // in order of creation; the treap holds the order first fit sees
    std::vector<double> room;        // what each roll of a group has left
    // The pieces each roll of a group may still take under a knife limit ("/k:").
    const long long unlimited = std::numeric_limits<long long>::max();
    const long long limit = problem.max_pieces > 0 ? problem.max_pieces : unlimited;
    std::vector<long long> knives;
    open_groups open;
    auto reach = [&](int g) {
        return knives[g] == 0 ? -HUGE_VAL : room[g] + 2 * fit_slack * types[groups[g].cut.roll_type].width;
    };
    complete = true;
    for (int i : order) {
        const double w = problem.widths[i];
        long long left = demand[i];
        // A piece goes into the first roll with room for it, so the pieces of one type fill the open
        // rolls in order: every roll of a group takes the same, until too few are left for one.
        int pos = -1;
        for (int from = 0; left > 0; from = pos + 1) {
            const int g = first_reaching(open, open.root, 0, from, w, pos);
            if (g < 0) break;
            double after = room[g];
            const long long per_roll =
                fill_room(after, w, types[groups[g].cut.roll_type].width, std::min(left, knives[g]));
            if (per_roll == 0) continue;
            const long long filled = std::min(groups[g].rolls, left / per_roll);
            if (filled < groups[g].rolls) {
                // The rolls after the filled ones stay as they were, for what is left.
                roll_group rest = groups[g];
                rest.rolls -= filled;
                groups.push_back(rest);
                room.push_back(room[g]);
                knives.push_back(knives[g]);
                insert_group(open, static_cast<int>(groups.size()) - 1, pos + 1, reach(g));
                groups[g].rolls = filled;
            }
            // Each type is packed once, so it is new to the group.
            groups[g].cut.pieces.push_back({i, static_cast<int>(per_roll)});
            room[g] = after;
            if (knives[g] != unlimited) knives[g] -= per_roll;
            set_reach(open, open.root, pos, reach(g));
            left -= filled * per_roll;
        }
        // New rolls: as many full ones as the demand fills and the stock allows, then the next.
        while (left > 0) {
            const int k = cheapest_holding(types, remaining, w);
            double after = k < 0 ? 0.0 : types[k].width;
            const long long per_roll = k < 0 ? 0 : fill_room(after, w, types[k].width, std::min(left, limit));
            if (per_roll == 0) {
                complete = false;
                break;
            }
            roll_group fresh{pattern{{{i, static_cast<int>(per_roll)}}, k}, left / per_roll};
            if (remaining[k] > 0) {
                fresh.rolls = std::min(fresh.rolls, remaining[k]);
                remaining[k] -= fresh.rolls;
            }
            groups.push_back(fresh);
            room.push_back(after);
            knives.push_back(limit == unlimited ? unlimited : limit - per_roll);
            const int g = static_cast<int>(groups.size()) - 1;
            insert_group(open, g, g, reach(g));
            left -= fresh.rolls * per_roll;
        }
        if (!complete) break;
    }
    std::vector<int> sequence;
    sequence.reserve(groups.size());
    in_order(open, open.root, sequence);
    std::vector<roll_group> packed;
    packed.reserve(groups.size());
    for (int g : sequence) {
        packed.push_back(std::move(groups[g]));
        std::sort(packed.back().cut.pieces.begin(), packed.back().cut.pieces.end(),
                  [](const piece_count& a, const piece_count& b) { return a.type < b.type; });
    }
    return packed;
}
