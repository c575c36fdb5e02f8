// First fit decreasing over a demand, by counts.
#include "heuristics/first_fit.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// How many pieces of width w, at most `most`, go into room one after the other; room is left with
// what they leave. The same subtractions as piece by piece, so that the rooms agree to the last bit.
long long fill_room(double& room, double w, long long most) {
    long long k = 0;
    while (k < most && room >= w) {
        room -= w;
        ++k;
    }
    return k;
}

}  // namespace

std::vector<roll_group> first_fit_rolls(const problem_data& problem, const std::vector<long long>& demand) {
    const int n = problem.item_count;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return problem.widths[a] > problem.widths[b]; });
    std::vector<roll_group> groups;
    std::vector<double> room;  // what each roll of a group has left
    std::vector<long long> knives;  // the pieces each roll of a group may still take under a knife limit
    const long long limit = binding_knife_limit(problem);
    const long long unlimited = std::numeric_limits<long long>::max();
    for (int i : order) {
        const double w = problem.widths[i];
        long long left = demand[i];
        // A piece goes into the first roll with room for it, so the pieces of one type fill the open
        // rolls in order: every roll of a group takes the same, until too few are left for one.
        for (std::size_t g = 0; g < groups.size() && left > 0; ++g) {
            double after = room[g];
            const long long per_roll = fill_room(after, w, std::min(left, knives[g]));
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
            if (limit > 0) knives[g] -= per_roll;
            left -= filled * per_roll;
        }
        // New rolls: as many full ones as the demand fills, then one with what is left.
        while (left > 0) {
            double after = problem.roll_width;
            const long long per_roll = fill_room(after, w, limit > 0 ? std::min(left, limit) : left);
            if (per_roll == 0) break;  // wider than the roll: validation keeps such widths out
            roll_group fresh{pattern{{{i, static_cast<int>(per_roll)}}, 0}, left / per_roll};
            groups.push_back(fresh);
            room.push_back(after);
            knives.push_back(limit > 0 ? limit - per_roll : unlimited);
            left -= fresh.rolls * per_roll;
        }
    }
    for (roll_group& group : groups)
        std::sort(group.cut.pieces.begin(), group.cut.pieces.end(),
                  [](const piece_count& a, const piece_count& b) { return a.type < b.type; });
    return groups;
}
