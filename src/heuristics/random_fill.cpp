// The random-fill packing, its improvement, and the starting model made from the best of five tries.
#include "heuristics/random_fill.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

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

int improve_packing(const problem_data& problem, roll_list& list, int* passes) {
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
        for (int j = 0; j <= R - 2; ++j) {
            if (fill[j] > thr) continue;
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
        if (unchanged) break;
    }
    if (passes) *passes = pass;

    int used = 0;
    for (int r = 0; r < R; ++r)
        if (list.piece_counts[r] > 0) ++used;
    return used;
}

random_fill_result random_fill_patterns(const problem_data& problem, draw_state& draws) {
    const int n = problem.item_count;
    random_fill_result result;
    bool have_best = false;
    int best_distinct = 0;
    roll_list best_list;
    merged_patterns best_merged;

    for (fill_try& t : result.tries) {
        roll_list packing = random_fill_packing(problem, draws);
        t.rolls = improve_packing(problem, packing);
        // The first try always becomes the best: a fixed initial bound could leave no best at all.
        if (!have_best || t.rolls <= result.best_rolls) {
            roll_list merged_list = copy_roll_list(packing);
            merged_patterns merged = merge_patterns(merged_list);
            if (!have_best || merged.distinct < best_distinct) {
                have_best = true;
                best_distinct = merged.distinct;
                result.best_rolls = t.rolls;
                best_list = std::move(merged_list);
                best_merged = std::move(merged);
                t.improved = true;
                t.distinct = best_distinct;
            }
        }
    }

    std::vector<bool> covered(n + 1, false);
    for (int r = 0; r < best_list.roll_count; ++r) {
        if (best_merged.multiplicities[r] == 0) continue;
        std::vector<double> col(n + 1, 0.0);
        col[0] = 1.0;
        for (int p = 0; p < best_list.piece_counts[r]; ++p) {
            const double piece = best_list.pieces[r][p];
            for (int t = 1; t <= n; ++t) {
                if (problem.widths[t] == piece) {
                    col[t] += 1.0;
                    covered[t] = true;
                    break;
                }
            }
        }
        result.patterns.columns.push_back(std::move(col));
        result.patterns.upper_bounds.push_back(-1.0);
    }
    // A later type of the same width as an earlier one gets no pieces of its own above; its one-cut
    // pattern keeps the model feasible and lets pricing mix the two.
    for (int i = 1; i <= n; ++i) {
        if (covered[i] || problem.demands[i] <= 0) continue;
        std::vector<double> col(n + 1, 0.0);
        col[0] = 1.0;
        col[i] = std::floor(problem.roll_width / problem.widths[i]);
        result.patterns.columns.push_back(std::move(col));
        result.patterns.upper_bounds.push_back(-1.0);
    }
    // With no demand at all every roll is empty and merged away; lp_solve will not solve a model
    // without columns, so the plan of nothing gets its one empty pattern, as first fit gives it.
    if (result.patterns.columns.empty()) {
        std::vector<double> col(n + 1, 0.0);
        col[0] = 1.0;
        result.patterns.columns.push_back(std::move(col));
        result.patterns.upper_bounds.push_back(-1.0);
    }
    return result;
}

lp_handle random_fill_model(std::FILE* out, problem_data& problem, draw_state& draws) {
    std::fprintf(out, "Randfill starting model\n");
    sort_items_by_width(problem, width_ascending);
    const random_fill_result fill = random_fill_patterns(problem, draws);
    for (const fill_try& t : fill.tries) {
        std::fprintf(out, "Rols: %d\n", t.rolls);
        if (t.improved) std::fprintf(out, "Improved: %d %d\n", t.rolls, t.distinct);
    }
    lp_handle lp = list_starting_model(out, problem, fill.patterns);
    set_break_at_value(lp.get(), fill.best_rolls + 1e-6);
    return lp;
}
