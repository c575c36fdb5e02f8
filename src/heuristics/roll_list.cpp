// Packings as roll lists: storing rolls, copying a packing, merging identical rolls.
#include "heuristics/roll_list.h"

#include <algorithm>

namespace {

bool piece_ascending(double a, double b) { return a < b; }

void drop_pieces(roll_list& list, int r) { std::vector<double>().swap(list.pieces[r]); }

}  // namespace

void append_roll(roll_list& list, const double* buffer, int k) {
    list.pieces.emplace_back(buffer, buffer + k);
    list.piece_counts.push_back(k);
    ++list.roll_count;
}

roll_list copy_roll_list(const roll_list& list) {
    roll_list copy;
    copy.roll_count = list.roll_count;
    copy.piece_counts = list.piece_counts;
    copy.pieces.reserve(list.roll_count);
    for (int r = 0; r < list.roll_count; ++r) {
        const std::vector<double>& p = list.pieces[r];
        const auto count = std::min<std::size_t>(p.size(), static_cast<std::size_t>(list.piece_counts[r]));
        copy.pieces.emplace_back(p.begin(), p.begin() + count);
    }
    return copy;
}

merged_patterns merge_patterns(roll_list& list) {
    const int R = list.roll_count;
    merged_patterns merged;
    merged.multiplicities.assign(R, 1);
    std::vector<int>& mult = merged.multiplicities;
    for (int r = 0; r < R; ++r)
        std::sort(list.pieces[r].begin(), list.pieces[r].begin() + list.piece_counts[r], piece_ascending);

    for (int r = 0; r < R; ++r) {
        if (mult[r] == 0) continue;
        if (list.piece_counts[r] == 0) {
            mult[r] = 0;
            drop_pieces(list, r);
            continue;
        }
        ++merged.distinct;
        const int count = list.piece_counts[r];
        const double* a = list.pieces[r].data();
        for (int s = r + 1; s < R; ++s) {
            if (mult[s] == 0 || list.piece_counts[s] != count) continue;
            const double* b = list.pieces[s].data();
            int p = count - 1;
            while (p >= 0 && a[p] == b[p]) --p;
            if (p < 0) {
                mult[r] += mult[s];
                mult[s] = 0;
                drop_pieces(list, s);
            }
        }
    }
    return merged;
}
