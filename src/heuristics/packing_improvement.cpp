// The packing improvement: exchanges and moves of single pieces between pairs of rolls.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "heuristics/random_fill.h"

namespace {

// Whether the pair loop of giving roll j and partner k would change anything: the same tests in the
// same order, on the pair as it stands, stopping at the first that passes. Until a test passes the
// loop changes nothing, so a pair for which this is false can be passed over; it reads nothing but
// locals, which keeps the scan over all partners fast.
bool pair_can_change(const double* pj, int cj, double fj, const double* pk, int ck, double fk, double W) {
    if (ck == 0) return false;
    const double B = W - std::min(fj, fk);
    for (int l = 0; l < cj; ++l) {
        const double a = pj[l];
        for (int m = 0; m < ck; ++m) {
            const double b = pk[m];
            const double new_j = b - a + fj;
            const double new_k = a - b + fk;
            if (new_j <= W && new_k <= W && W - std::min(new_j, new_k) > B) return true;
        }
        if (fk + a <= W && W - std::min(fj - a, fk + a) > B) return true;
    }
    return false;
}

// The exchanges and moves between giving roll j and partner k (possibly j itself). Returns whether
// anything changed.
bool improve_pair(roll_list& list, std::vector<double>& fill, int j, int k, double W) {
    std::vector<double>& pj = list.pieces[j];
    std::vector<double>& pk = list.pieces[k];
    int& cj = list.piece_counts[j];
    int& ck = list.piece_counts[k];
    bool changed = false;
    double B = W - std::min(fill[j], fill[k]);
    for (int l = 0; l < cj; ++l) {
        for (int m = 0; m < ck && l < cj; ++m) {
            double a = pj[l];
            const double b = pk[m];
            const double new_j = b - a + fill[j];
            const double new_k = a - b + fill[k];
            if (new_j <= W && new_k <= W && W - std::min(new_j, new_k) > B) {
                // One after the other: with k = j the second reads the first's result.
                fill[j] = b - a + fill[j];
                fill[k] = a - b + fill[k];
                std::swap(pj[l], pk[m]);
                B = W - std::min(fill[j], fill[k]);
                changed = true;
            }
            a = pj[l];
            if (fill[k] + a <= W && W - std::min(fill[j] - a, fill[k] + a) > B) {
                fill[j] = fill[j] - a;
                fill[k] = fill[k] + a;
                pk.push_back(a);
                ++ck;
                pj.erase(pj.begin() + l);
                --cj;
                B = W - std::min(fill[j], fill[k]);
                changed = true;
            }
        }
    }
    return changed;
}

// Partners that hold the same pieces (in whatever order) with the same fill, to the bit, answer
// pair_can_change alike: the scan of a giving roll over all partners asks each class once.
class partner_classes {
public:
    int classify(const std::vector<double>& pieces, int count, double fill) {
        sorted_.assign(pieces.begin(), pieces.begin() + count);
        std::sort(sorted_.begin(), sorted_.end());
        key_.assign(reinterpret_cast<const char*>(&fill), sizeof fill);
        key_.append(reinterpret_cast<const char*>(sorted_.data()), sizeof(double) * sorted_.size());
        const auto found = ids_.emplace(key_, static_cast<int>(ids_.size()));
        return found.first->second;
    }
    int count() const { return static_cast<int>(ids_.size()); }

private:
    std::unordered_map<std::string, int> ids_;
    std::vector<double> sorted_;
    std::string key_;
};

}  // namespace

int improve_packing(const problem_data& problem, roll_list& list, int* passes,
                    const std::chrono::steady_clock::time_point* deadline) {
    const double W = problem.roll_width;
    const int R = list.roll_count;
    std::vector<double> fill(R, 0.0);
    for (int r = 0; r < R; ++r)
        for (int p = 0; p < list.piece_counts[r]; ++p) fill[r] += list.pieces[r][p];

    partner_classes classes;
    std::vector<int> class_of(R);
    for (int r = 0; r < R; ++r) class_of[r] = classes.classify(list.pieces[r], list.piece_counts[r], fill[r]);
    // What pair_can_change said for a class, valid while the stamp is the giving roll's current one.
    std::vector<long long> asked_at;
    std::vector<char> can_change;
    long long stamp = 0;

    static const double factors[] = {0.90, 0.94, 0.96, 0.98};
    int pass = 0;
    while (pass < 10) {
        bool unchanged = true;
        const double thr = (pass < 4 ? factors[pass] : 0.99) * W;
        bool late = false;
        for (int j = 0; j <= R - 2 && !late; ++j) {
            if (fill[j] > thr) continue;
            late = deadline && std::chrono::steady_clock::now() >= *deadline;
            if (late) break;
            ++stamp;
            // k starts at 1 for every j: earlier rolls and roll j itself are partners too.
            for (int k = 1; k <= R - 1; ++k) {
                if (k != j) {
                    const int c = class_of[k];
                    if (c >= static_cast<int>(asked_at.size())) {
                        asked_at.resize(classes.count(), 0);
                        can_change.resize(classes.count(), 0);
                    }
                    if (asked_at[c] != stamp) {
                        asked_at[c] = stamp;
                        can_change[c] = pair_can_change(list.pieces[j].data(), list.piece_counts[j], fill[j],
                                                        list.pieces[k].data(), list.piece_counts[k], fill[k], W);
                    }
                    if (!can_change[c]) continue;
                }
                if (improve_pair(list, fill, j, k, W)) {
                    unchanged = false;
                    ++stamp;  // roll j is another giver now
                    class_of[j] = classes.classify(list.pieces[j], list.piece_counts[j], fill[j]);
                    class_of[k] = classes.classify(list.pieces[k], list.piece_counts[k], fill[k]);
                }
            }
        }
        ++pass;
        if (unchanged || late) break;
    }
    if (passes) *passes = pass;

    int used = 0;
    for (int r = 0; r < R; ++r)
        if (list.piece_counts[r] > 0) ++used;
    return used;
}

