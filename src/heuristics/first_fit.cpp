// First fit decreasing over a demand, by counts.
#include "heuristics/first_fit.h"
#include "problem/limits.h"

#include <algorithm>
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

}  // namespace

std::vector<roll_group> first_fit_rolls(const problem_data& problem, const std::vector<roll_type>& types,
                                        const std::vector<long long>& demand, std::vector<long long> remaining,
                                        bool& complete) {
    const int n = problem.item_count;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return problem.widths[a] > problem.widths[b]; });
    std::vector<roll_group> groups;
    std::vector<double> room;  // what each roll of a group has left
    // The pieces each roll of a group may still take under a knife limit ("/k:").
    const long long unlimited = std::numeric_limits<long long>::max();
    const long long limit = problem.max_pieces > 0 ? problem.max_pieces : unlimited;
    std::vector<long long> knives;
    complete = true;
    for (int i : order) {
        const double w = problem.widths[i];
        long long left = demand[i];
        // A piece goes into the first roll with room for it, so the pieces of one type fill the open
        // rolls in order: every roll of a group takes the same, until too few are left for one.
        for (std::size_t g = 0; g < groups.size() && left > 0; ++g) {
            double after = room[g];
            const long long per_roll =
                fill_room(after, w, types[groups[g].cut.roll_type].width, std::min(left, knives[g]));
            if (per_roll == 0) continue;
            const long long filled = std::min(groups[g].rolls, left / per_roll);
            if (filled < groups[g].rolls) {
                // The rolls after the filled ones stay as they were, for what is left.
                roll_group rest = groups[g];
                rest.rolls -= filled;
                groups.insert(groups.begin() + g + 1, rest);
                room.insert(room.begin() + g + 1, room[g]);
                knives.insert(knives.begin() + g + 1, knives[g]);
                groups[g].rolls = filled;
            }
            // Each type is packed once, so it is new to the group.
            groups[g].cut.pieces.push_back({i, static_cast<int>(per_roll)});
            room[g] = after;
            if (knives[g] != unlimited) knives[g] -= per_roll;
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
            left -= fresh.rolls * per_roll;
        }
        if (!complete) break;
    }
    for (roll_group& group : groups)
        std::sort(group.cut.pieces.begin(), group.cut.pieces.end(),
                  [](const piece_count& a, const piece_count& b) { return a.type < b.type; });
    return groups;
}
