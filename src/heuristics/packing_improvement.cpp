// The packing improvement: exchanges and moves of single pieces between pairs of rolls.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "heuristics/random_fill.h"
#include "problem/limits.h"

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

// The exchanges and moves between giving roll j and partner k (possibly j itself); a move only into
// a roll below the knife limit (knives, 0 for none). Returns whether anything changed.
bool improve_pair(roll_list& list, std::vector<double>& fill, int j, int k, double W, int knives) {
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
            if ((knives == 0 || ck < knives) && fill[k] + a <= W && W - std::min(fill[j] - a, fill[k] + a) > B) {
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

// Which partners a giving roll can change anything with, without asking each. With giving roll j
// (pieces a, fill fj, slack sj = W - fj) and partner k (pieces b, fill fk, slack sk), a move or an
// exchange passes the tests of pair_can_change only where the emptier roll of the pair empties
// further and the fuller one still fits; worked through each case (fk >= fj or fk < fj; a move, an
// exchange that gives k the difference or one that gives it to j), that needs one of
//   - a piece a of j at most sk (a move),
//   - a piece b of k below a piece a with a within [b, b + sk],
//   - a piece b of k above a piece a with a + sj within [b, b + sk],
//   - fk < fj and a piece b of k above a piece a within [a, a + sj].
// The sums of pair_can_change differ from these by a few units in the last place, which the
// tolerance covers; the comparisons of pieces are exact there too. Widths are taken in buckets of
// the roll width: masks of the buckets that k's intervals touch and that its pieces lie in, and the
// giver's points and intervals likewise. A node of the tree below holds the union of its partners'
// masks and the extremes of their slacks, pieces and fills, so a subtree whose best misses the
// giver holds no partner that can change.
constexpr int bucket_words = 4;
constexpr int bucket_count = 64 * bucket_words;

struct bucket_mask {
    std::uint64_t words[bucket_words] = {};

    void mark(int from, int to) {
        for (int b = from; b <= to; ++b) words[b / 64] |= std::uint64_t{1} << (b % 64);
    }
    bool meets(const bucket_mask& other) const {
        for (int w = 0; w < bucket_words; ++w)
            if (words[w] & other.words[w]) return true;
        return false;
    }
    void add(const bucket_mask& other) {
        for (int w = 0; w < bucket_words; ++w) words[w] |= other.words[w];
    }
};

struct buckets {
    double per_width;  // buckets per unit of width
    int of(double x) const {
        const double b = x * per_width;
        if (!(b > 0)) return 0;
        return b >= bucket_count - 1 ? bucket_count - 1 : static_cast<int>(b);
    }
};

struct partner_offer {
    bucket_mask intervals;  // [b, b + sk] for each piece b, widened by the tolerance
    bucket_mask pieces;     // each piece b
    double fill = HUGE_VAL;
    double slack = -HUGE_VAL;
    double narrowest = HUGE_VAL;
    double widest = -HUGE_VAL;
};

// The giving roll's probes: its points a and a + sj, its intervals [a, a + sj], its extremes.
struct giver {
    bucket_mask points;         // a
    bucket_mask slack_points;   // a + sj
    bucket_mask intervals;      // [a, a + sj]
    double fill = 0;
    double narrowest = HUGE_VAL;
    double widest = -HUGE_VAL;
    bool empty = true;
};

bool may_change(const giver& g, const partner_offer& o, double tolerance) {
    if (o.slack >= g.narrowest - tolerance) return true;
    if (o.narrowest < g.widest && o.intervals.meets(g.points)) return true;
    if (o.widest > g.narrowest && o.intervals.meets(g.slack_points)) return true;
    return o.fill < g.fill && o.widest > g.narrowest && o.pieces.meets(g.intervals);
}

// Partners that hold the same pieces (in whatever order) with the same fill, to the bit, answer
// pair_can_change alike: within a scan of one giving roll each class is asked once.
class partner_classes {
public:
    int classify(const std::vector<double>& pieces, int count, double fill) {
        sorted_.assign(pieces.begin(), pieces.begin() + count);
        std::sort(sorted_.begin(), sorted_.end());
        key_.assign(reinterpret_cast<const char*>(&fill), sizeof fill);
        key_.append(reinterpret_cast<const char*>(sorted_.data()), sizeof(double) * sorted_.size());
        const auto found = ids_.emplace(key_, static_cast<int>(ids_.size()));
        if (found.second) {
            pieces_.push_back(sorted_);
            fills_.push_back(fill);
        }
        return found.first->second;
    }
    int count() const { return static_cast<int>(ids_.size()); }
    // The pieces and the fill of class c.
    const std::vector<double>& pieces(int c) const { return pieces_[c]; }
    double fill(int c) const { return fills_[c]; }

private:
    std::unordered_map<std::string, int> ids_;
    std::vector<std::vector<double>> pieces_;
    std::vector<double> fills_;
    std::vector<double> sorted_;
    std::string key_;
};

// The partners 1..R-1 in blocks of consecutive rolls, each leaf the union of its block's offers
// (none for roll 0 or an empty roll). Within a block that may hold a partner, the rolls are asked
// one by one, each class of partners once while the giving roll stays as it is.
class partner_tree {
public:
    partner_tree(roll_list& list, const std::vector<double>& fill, double W)
        : list_(list), fill_(fill), W_(W), tolerance_(fit_slack * W), buckets_{bucket_count / W} {
        const int blocks = (list.roll_count + block_rolls - 1) / block_rolls;
        while (size_ < blocks) size_ *= 2;
        nodes_.assign(2 * size_, partner_offer{});
        for (int b = 0; b < blocks; ++b) nodes_[size_ + b] = block_offer(b);
        for (int v = size_ - 1; v >= 1; --v) join(v);
        class_of_.resize(list.roll_count);
        for (int r = 0; r < list.roll_count; ++r) class_of_[r] = classes_.classify(list.pieces[r], list.piece_counts[r], fill[r]);
    }

    // After rolls j and k changed.
    void update(int j, int k) {
        for (int r : {j, k}) {
            const int was = class_of_[r];
            class_of_[r] = classes_.classify(list_.pieces[r], list_.piece_counts[r], fill_[r]);
            if (class_of_[r] != was) arrivals_.push_back(class_of_[r]);
            int v = size_ + r / block_rolls;
            nodes_[v] = block_offer(r / block_rolls);
            for (v /= 2; v >= 1; v /= 2) join(v);
        }
    }

    // The giving roll j as it now stands: answers of pair_can_change asked before are void.
    giver giver_of(int j) {
        ++stamp_;
        giver g;
        g.fill = fill_[j];
        const double slack = W_ - fill_[j];
        const double* p = list_.pieces[j].data();
        for (int q = 0; q < list_.piece_counts[j]; ++q) {
            g.empty = false;
            g.points.mark(buckets_.of(p[q] - tolerance_), buckets_.of(p[q] + tolerance_));
            g.slack_points.mark(buckets_.of(p[q] + slack - tolerance_), buckets_.of(p[q] + slack + tolerance_));
            g.intervals.mark(buckets_.of(p[q] - tolerance_), buckets_.of(p[q] + slack + tolerance_));
            g.narrowest = std::min(g.narrowest, p[q]);
            g.widest = std::max(g.widest, p[q]);
        }
        return g;
    }

    // The first partner of giving roll j from `from` on, other than j, with which pair_can_change
    // finds a change; 0 if there is none.
    int first_partner(const giver& g, int j, int from) {
        while (from < list_.roll_count) {
            const int block = search(1, 0, size_ - 1, g, from / block_rolls);
            if (block < 0) return 0;
            const int end = std::min(list_.roll_count, (block + 1) * block_rolls);
            for (int k = std::max(from, block * block_rolls); k < end; ++k)
                if (k != j && k >= 1 && can_change(j, k)) return k;
            from = end;
        }
        return 0;
    }

    // How many times a roll has entered a class other than its own.
    long long arrivals() const { return static_cast<long long>(arrivals_.size()); }

    // Whether giving roll j is known to have no partner but itself: a roll of its class had none
    // (record_partnerless), and no class a roll has entered since can change with it. Partners can
    // only come from classes that rolls entered. Not for roll 0: it is nobody's partner, so a roll
    // of its class that found none was not asked whether it changes with roll 0.
    bool partnerless(int j) {
        if (j == 0) return false;
        const int c = class_of_[j];
        if (c >= static_cast<int>(clear_since_.size())) clear_since_.resize(classes_.count(), -1);
        long long& since = clear_since_[c];
        if (since < 0) return false;
        for (; since < arrivals(); ++since) {
            const int other = arrivals_[since];
            const std::vector<double>& pk = classes_.pieces(other);
            if (pair_can_change(list_.pieces[j].data(), list_.piece_counts[j], fill_[j], pk.data(),
                                static_cast<int>(pk.size()), classes_.fill(other), W_)) {
                since = -1;
                return false;
            }
        }
        return true;
    }

    // Giving roll j found no partner but itself, and no roll changed class meanwhile.
    void record_partnerless(int j) {
        const int c = class_of_[j];
        if (c >= static_cast<int>(clear_since_.size())) clear_since_.resize(classes_.count(), -1);
        clear_since_[c] = arrivals();
    }

private:
    static constexpr int block_rolls = 32;

    bool can_change(int j, int k) {
        const int c = class_of_[k];
        if (c >= static_cast<int>(asked_at_.size())) {
            asked_at_.resize(classes_.count(), 0);
            answer_.resize(classes_.count(), 0);
        }
        if (asked_at_[c] != stamp_) {
            asked_at_[c] = stamp_;
            answer_[c] = pair_can_change(list_.pieces[j].data(), list_.piece_counts[j], fill_[j],
                                         list_.pieces[k].data(), list_.piece_counts[k], fill_[k], W_);
        }
        return answer_[c] != 0;
    }

    void join(int v) {
        partner_offer& o = nodes_[v];
        o = nodes_[2 * v];
        add_offer(o, nodes_[2 * v + 1]);
    }

    static void add_offer(partner_offer& o, const partner_offer& other) {
        o.intervals.add(other.intervals);
        o.pieces.add(other.pieces);
        o.fill = std::min(o.fill, other.fill);
        o.slack = std::max(o.slack, other.slack);
        o.narrowest = std::min(o.narrowest, other.narrowest);
        o.widest = std::max(o.widest, other.widest);
    }

    partner_offer block_offer(int b) const {
        partner_offer o;
        const int end = std::min(list_.roll_count, (b + 1) * block_rolls);
        for (int r = std::max(1, b * block_rolls); r < end; ++r) {
            const int count = list_.piece_counts[r];
            if (count == 0) continue;
            const double slack = W_ - fill_[r];
            const double* p = list_.pieces[r].data();
            for (int q = 0; q < count; ++q) {
                o.intervals.mark(buckets_.of(p[q] - tolerance_), buckets_.of(p[q] + slack + tolerance_));
                o.pieces.mark(buckets_.of(p[q]), buckets_.of(p[q]));
                o.narrowest = std::min(o.narrowest, p[q]);
                o.widest = std::max(o.widest, p[q]);
            }
            o.fill = std::min(o.fill, fill_[r]);
            o.slack = std::max(o.slack, slack);
        }
        return o;
    }

    // The first block from `from` on whose offer may_change admits; -1 if there is none.
    int search(int v, int lo, int hi, const giver& g, int from) const {
        if (hi < from || !may_change(g, nodes_[v], tolerance_)) return -1;
        if (lo == hi) return lo;
        const int mid = (lo + hi) / 2;
        const int left = search(2 * v, lo, mid, g, from);
        return left >= 0 ? left : search(2 * v + 1, mid + 1, hi, g, from);
    }

    roll_list& list_;
    const std::vector<double>& fill_;
    double W_;
    double tolerance_;
    buckets buckets_;
    int size_ = 1;
    std::vector<partner_offer> nodes_;
    partner_classes classes_;
    std::vector<int> class_of_;
    std::vector<long long> asked_at_;
    std::vector<char> answer_;
    long long stamp_ = 0;
    std::vector<int> arrivals_;           // the class each roll entered, in order
    std::vector<long long> clear_since_;  // per class: the arrivals it is known clear of, or -1
};

}  // namespace

int improve_packing(const problem_data& problem, roll_list& list, int* passes,
                    const std::chrono::steady_clock::time_point* deadline) {
    const double W = problem.roll_width;
    const int R = list.roll_count;
    const int knives = static_cast<int>(std::min<long long>(binding_knife_limit(problem), 1 << 30));
    std::vector<double> fill(R, 0.0);
    for (int r = 0; r < R; ++r)
        for (int p = 0; p < list.piece_counts[r]; ++p) fill[r] += list.pieces[r][p];

    // The partners a giving roll is paired with are those of the plain loop over k = 1..R-1: every
    // k that pair_can_change admits, and j itself (which it would not need to admit). The tree finds
    // the next such k without visiting the partners it rules out, most of them on a packing whose
    // rolls are alike or nearly full.
    partner_tree partners(list, fill, W);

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
            giver g = partners.giver_of(j);
            const long long arrivals = partners.arrivals();
            // A giver of a class that found no partner looks for none until a roll enters a class
            // that can change with it: on packings of few kinds of roll most givers are such.
            bool known = partners.partnerless(j);
            bool found = false;
            for (int from = 1; from <= R - 1;) {
                int k = g.empty || known ? 0 : partners.first_partner(g, j, from);
                if (j >= from && (k == 0 || j < k)) k = j;
                if (k == 0) break;
                found = found || k != j;
                if (improve_pair(list, fill, j, k, W, knives)) {
                    unchanged = false;
                    partners.update(j, k);
                    g = partners.giver_of(j);
                    known = known && partners.arrivals() == arrivals;
                }
                from = k + 1;
            }
            if (!found && partners.arrivals() == arrivals) partners.record_partnerless(j);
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

