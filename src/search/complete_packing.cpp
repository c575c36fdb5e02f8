// The complete packing search: bin completion over the subset-sum tables of exact fills, with
// dominance between a roll's fills and a memo of open demands that have no packing.
#include "search/complete_packing.h"

#include <algorithm>
#include <random>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_map>

#include "plan/plan.h"
#include "search/fill_table.h"

namespace {

// The least cost of rolls, any number of each type, whose capacities add up to at least each scaled
// width from 0 to `top`: a bound on what the open demand's rolls cost, sharper than its width's
// worth where few rolls are left (their capacities add up to few sums). Empty where the widths are
// more than `entries`.
std::vector<double> least_cover(const fill_search& f, long long top, long long entries) {
    std::vector<double> least;
    if (top + 1 > entries) return least;
    least.assign(static_cast<std::size_t>(top) + 1, HUGE_VAL);
    least[0] = 0;
    for (long long x = 1; x <= top; ++x)
        for (std::size_t k = 0; k < f.types.size(); ++k)
            if (f.capacity[k] > 0)
                least[x] = std::min(least[x], f.types[k].cost + least[std::max(0LL, x - f.capacity[k])]);
    return least;
}

// A roll's fills, best first, and how far the search below them got.
struct completion_level {
    std::vector<fill> fills;
    std::size_t next = 0;
    bool complete = true;  // every fill listed and every search below it ended by itself
};

// The bits of the memo's key: each open count and each limited stock count, in as many bits as
// its count at the start needs. Where most demands are 1 (Hard28's 160 pieces), a key is 20 bytes
// where a byte a count made the memo's 200,000 keys cost 70 MB.
struct key_layout {
    std::vector<int> open_bits;   // 1..n
    std::vector<int> stock_bits;  // per roll type, 0 where unlimited
};

int bits_for(long long most) {
    int bits = 0;
    while (most > 0) {
        ++bits;
        most >>= 1;
    }
    return bits;
}

key_layout layout_of(const fill_search& f) {
    key_layout layout;
    for (long long count : f.open) layout.open_bits.push_back(bits_for(count));
    for (long long left : f.stock) layout.stock_bits.push_back(left > 0 ? bits_for(left) : 0);
    return layout;
}

// The open demand and stock as a key of the memo.
std::string state_key(const fill_search& f, const key_layout& layout) {
    std::string key;
    unsigned byte = 0;
    int used = 0;
    auto put = [&](long long v, int bits) {
        for (int b = 0; b < bits; ++b) {
            byte |= static_cast<unsigned>((v >> b) & 1) << used;
            if (++used == 8) {
                key.push_back(static_cast<char>(byte));
                byte = 0;
                used = 0;
            }
        }
    };
    for (std::size_t i = 1; i < f.open.size(); ++i) put(f.open[i], layout.open_bits[i]);
    for (std::size_t k = 0; k < f.stock.size(); ++k) put(f.stock[k], layout.stock_bits[k]);
    if (used > 0) key.push_back(static_cast<char>(byte));
    return key;
}

// The open piece types by scaled width, narrowest first, to find a piece outside a fill within a
// range of widths.
struct open_widths {
    std::vector<long long> weight;
    std::vector<int> type;
};

open_widths widths_open(const fill_search& f) {
    open_widths w;
    for (int i : f.by_width)
        if (f.open[i] > 0) {
            w.weight.push_back(f.weight[i]);
            w.type.push_back(i);
        }
    return w;
}

// Whether some open piece outside the fill (`used` of each type in it) is from lo to hi wide.
bool outside_within(const fill_search& f, const open_widths& w, const std::vector<long long>& used, long long lo,
                    long long hi) {
    for (auto it = std::lower_bound(w.weight.begin(), w.weight.end(), lo); it != w.weight.end() && *it <= hi; ++it) {
        const int i = w.type[static_cast<std::size_t>(it - w.weight.begin())];
        if (f.open[i] > used[i]) return true;
    }
    return false;
}

// Whether another fill of the same roll is as good for any packing (Martello and Toth's criterion,
// for the replacements of none, one or two pieces by one): a packing that cuts this fill, its pieces
// swapped with that piece where another roll holds it, cuts the other at the same cost. `waste` is
// what the fill leaves of its roll, scaled; the widest piece's own copy is never swapped, as every
// fill of the roll holds it.
bool dominated(const fill_search& f, const open_widths& w, const fill& x, int first, long long waste,
               std::vector<long long>& used) {
    std::vector<long long> in;  // the fill's pieces that may be swapped, as scaled widths
    for (const piece_count& c : x.cut.pieces) {
        used[c.type] = c.count;
        for (int k = c.type == first ? 1 : 0; k < c.count; ++k) in.push_back(f.weight[c.type]);
    }
    bool beaten = outside_within(f, w, used, 0, waste);
    for (std::size_t a = 0; a < in.size() && !beaten; ++a) {
        if (a > 0 && in[a] == in[a - 1]) continue;
        beaten = outside_within(f, w, used, in[a] + 1, in[a] + waste);
        for (std::size_t b = a + 1; b < in.size() && !beaten; ++b)
            beaten = outside_within(f, w, used, in[a] + in[b], in[a] + in[b] + waste);
    }
    for (const piece_count& c : x.cut.pieces) used[c.type] = 0;
    return beaten;
}

// The next roll's fills, undominated, best first: the least cost beyond the pieces' worth at the
// least cost per width first, then the widest pieces first. Cut short (the level incomplete) past
// limits.fills listed; f.stopped where a table would pass its words.
completion_level next_level(fill_search& f, const completion_limits& limits, const std::vector<double>& cover,
                            std::vector<long long>& used) {
    completion_level level;
    const double ceiling = f.target + cost_tolerance(f.target);
    if (f.cost + f.least_rate * static_cast<double>(f.open_width) > ceiling) return level;
    if (!cover.empty() && f.cost + cover[static_cast<std::size_t>(f.open_width)] > ceiling) return level;
    fill_table table;
    const int first = open_roll(f, table);
    if (first == 0) return level;
    const long long w = f.weight[first];
    const open_widths open = widths_open(f);
    // The cost the roll may add beyond its pieces' worth.
    const double budget = ceiling - f.cost - f.least_rate * static_cast<double>(f.open_width);
    std::vector<std::pair<double, std::size_t>> order;  // cost beyond the pieces' worth, fill
    std::vector<fill> fills;
    std::vector<std::vector<long long>> sets;
    long long listed = 0;
    for (std::size_t k = 0; k < f.types.size() && level.complete; ++k) {
        if (f.capacity[k] < w || f.stock[k] == 0) continue;
        const double cost = f.types[k].cost;
        // The narrowest fill within the budget, a step below to be safe from rounding: each sum is
        // judged exactly below.
        const double least = std::floor((cost - budget) / f.least_rate) - 1;
        const long long lo = std::max(0LL, least > static_cast<double>(w) ? static_cast<long long>(least) - w : 0LL);
        for (long long s = f.capacity[k] - w; s >= lo && level.complete; --s) {
            if (!table_reaches(table, s)) continue;
            const double after = f.cost + cost + f.least_rate * static_cast<double>(f.open_width - w - s);
            if (after > ceiling) continue;
            if (!cover.empty() && f.cost + cost + cover[static_cast<std::size_t>(f.open_width - w - s)] > ceiling) continue;
            sets.clear();
            fills_at(f, table, s, limits.fills - listed + 1, sets);
            listed += static_cast<long long>(sets.size());
            f.work += static_cast<long long>(sets.size() * table.types.size());
            if (listed > limits.fills) {
                level.complete = false;
                break;
            }
            for (const std::vector<long long>& x : sets) {
                fill next = make_fill(f, table, k, first, s, x);
                if (dominated(f, open, next, first, f.capacity[k] - next.width, used)) continue;
                order.emplace_back(cost - f.least_rate * static_cast<double>(next.width), fills.size());
                fills.push_back(std::move(next));
            }
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [beyond, j] : order) level.fills.push_back(std::move(fills[j]));
    return level;
}

// The fills in an order drawn at random where their costs beyond the pieces' worth tie.
std::vector<fill> shuffled_ties(const fill_search& f, std::vector<fill> fills, std::mt19937& random) {
    std::shuffle(fills.begin(), fills.end(), random);
    auto beyond = [&](const fill& x) {
        return f.types[static_cast<std::size_t>(x.cut.roll_type)].cost - f.least_rate * static_cast<double>(x.width);
    };
    std::stable_sort(fills.begin(), fills.end(), [&](const fill& a, const fill& b) { return beyond(a) < beyond(b); });
    return fills;
}

}  // namespace

completion_result complete_packing(const problem_data& problem, const std::vector<roll_type>& types,
                                   const std::vector<long long>& open, const std::vector<long long>& stock,
                                   double target, const completion_limits& limits, std::vector<pattern_rolls>& plan,
                                   double& cost) {
    plan.clear();
    cost = 0;
    completion_result result;
    const int n = problem.item_count;
    if (types.empty() || limits.nodes < 1 || limits.fills < 1 || !(std::fabs(target) < HUGE_VAL)) return result;
    long long pieces = 0;
    for (int i = 1; i <= n; ++i) pieces += open[i];
    if (pieces > limits.pieces) return result;
    if (pieces == 0) {
        if (target >= -cost_tolerance(target)) result.end = completion_end::found;
        return result;
    }
    fill_search f{types, limits.table_words, {}, {}, {}, {}, {}, 0, 0, HUGE_VAL, target, 0, false};
    if (!start_fill_search(problem, open, stock, target, f)) return result;
    // A roll type left out of the tables would leave its packings unsearched.
    for (long long capacity : f.capacity)
        if (capacity <= 0) return result;

    std::unordered_map<std::string, double> refuted;  // open demand and stock: the most cost searched
    std::vector<long long> used(static_cast<std::size_t>(n) + 1, 0);
    const std::vector<double> cover = least_cover(f, f.open_width, limits.cover_entries);
    const key_layout layout = layout_of(f);
    std::vector<completion_level> stack;
    std::mt19937 random(1);
    const std::vector<long long> open_at_start = f.open, stock_at_start = f.stock;
    const long long width_at_start = f.open_width;
    bool found = false, ended = false;
    // Depth-first search thrashes near the bottom of a tree whose top holds the mistake: the search
    // starts again with a node cap that doubles, the ties of each roll's fills in an order drawn at
    // random after the first try; what the memo holds stays true across the tries, and only a try
    // that ends by itself refutes.
    long long cap = limits.restart_nodes > 0 ? limits.restart_nodes : limits.nodes;
    for (int attempt = 0; !found && !ended && !f.stopped &&
                          result.nodes < limits.nodes && f.work <= limits.work && !past_deadline(limits.deadline);
         ++attempt, cap = cap > LLONG_MAX / 4 ? cap : cap * 2) {
        const long long attempt_end = std::min(limits.nodes, result.nodes + cap);
        auto expand = [&]() {
            completion_level level = next_level(f, limits, cover, used);
            if (attempt > 0) level.fills = shuffled_ties(f, std::move(level.fills), random);
            return level;
        };
        f.open = open_at_start;
        f.stock = stock_at_start;
        f.open_width = width_at_start;
        f.cost = 0;
        stack.clear();
        stack.push_back(expand());
        while (!stack.empty() && !f.stopped) {
            completion_level& top = stack.back();
            if (top.next > 0) apply(f, top.fills[top.next - 1], -1);
            if (top.next == top.fills.size()) {
                const bool complete = top.complete;
                if (complete && static_cast<long long>(refuted.size()) < limits.memo) {
                    double& most = refuted.emplace(state_key(f, layout), -HUGE_VAL).first->second;
                    most = std::max(most, f.target - f.cost);
                }
                stack.pop_back();
                if (stack.empty()) {
                    // Ended by itself: with every fill listed, a refutation; else no try does better.
                    ended = true;
                    if (complete) result.end = completion_end::refuted;
                } else if (!complete) {
                    stack.back().complete = false;
                }
                continue;
            }
            apply(f, top.fills[top.next++], 1);
            ++result.nodes;
            if (f.open_width == 0) {
                found = true;
                break;
            }
            if (result.nodes >= attempt_end || f.work > limits.work || past_deadline(limits.deadline)) break;
            if (!refuted.empty()) {
                const auto it = refuted.find(state_key(f, layout));
                if (it != refuted.end() && f.target - f.cost <= it->second) continue;
            }
            stack.push_back(expand());
        }
    }
    result.work = f.work;
    if (!found) return result;
    std::vector<const fill*> rolls;
    for (const completion_level& l : stack) rolls.push_back(&l.fills[l.next - 1]);
    plan_of_fills(rolls, plan, cost);
    result.end = completion_end::found;
    return result;
}
