// Packing by exact fills: a depth-first search over rolls, each filled from a subset-sum table.
#include "search/exact_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "pricing/pricing.h"
#include "plan/plan.h"
#include "search/fill_table.h"

namespace {

bool bit(const std::uint64_t* b, long long s) { return (b[s >> 6] >> (s & 63)) & 1U; }

// b |= b << shift, over its words (what passes the last word is dropped).
void or_shifted(std::uint64_t* b, long long words, long long shift) {
    const long long whole = shift >> 6;
    const int part = static_cast<int>(shift & 63);
    for (long long w = words - 1; w >= whole; --w) {
        std::uint64_t v = b[w - whole] << part;
        if (part > 0 && w - whole > 0) v |= b[w - whole - 1] >> (64 - part);
        b[w] |= v;
    }
}

}  // namespace

bool build_table(fill_search& f, int first, long long top, fill_table& table) {
    table.types.clear();
    table.counts.clear();
    for (int i : f.by_width) {
        const long long count = f.open[i] - (i == first ? 1 : 0);
        if (count > 0 && f.weight[i] <= top) {
            table.types.push_back(i);
            table.counts.push_back(count);
        }
    }
    const long long m = static_cast<long long>(table.types.size());
    table.words = top / 64 + 1;
    if ((m + 1) * table.words > f.table_words) return false;
    table.layers.assign(static_cast<std::size_t>((m + 1) * table.words), 0);
    f.work += (m + 1) * table.words;
    table.layers[0] = 1;
    for (long long t = 1; t <= m; ++t) {
        std::uint64_t* b = table.layers.data() + t * table.words;
        std::copy(b - table.words, b, b);
        // Binary splitting of the count: chunks of 1, 2, 4, ... and the rest reach every count.
        const long long w = f.weight[table.types[t - 1]];
        long long left = std::min(table.counts[t - 1], top / w);
        for (long long chunk = 1; left > 0; chunk *= 2) {
            const long long take = std::min(chunk, left);
            or_shifted(b, table.words, take * w);
            left -= take;
            f.work += table.words;
        }
    }
    return true;
}

// Every branch the enumeration enters reaches s: a layer's bit says some count of its type does.
bool table_reaches(const fill_table& table, long long s) {
    return s >= 0 && s < table.words * 64 && bit(table.layer(static_cast<int>(table.types.size())), s);
}

void fills_at(const fill_search& f, const fill_table& table, long long s, long long want,
              std::vector<std::vector<long long>>& out) {
    const int m = static_cast<int>(table.types.size());
    std::vector<long long> x(m + 1, -1), rest(m + 1, 0);
    auto next = [&](int t, long long from) {
        const long long w = f.weight[table.types[t - 1]];
        for (long long c = from; c >= 0; --c)
            if (bit(table.layer(t - 1), rest[t] - c * w)) return c;
        return -1LL;
    };
    auto most = [&](int t) { return std::min(table.counts[t - 1], rest[t] / f.weight[table.types[t - 1]]); };
    if (m == 0) {
        if (s == 0) out.emplace_back(1, 0);
        return;
    }
    int t = m;
    rest[m] = s;
    x[m] = next(m, most(m));
    long long found = 0;
    while (t <= m) {
        if (x[t] < 0) {
            ++t;
            if (t <= m) x[t] = next(t, x[t] - 1);
            continue;
        }
        if (t == 1) {
            out.emplace_back(x.begin(), x.end());
            if (++found >= want) return;
            x[1] = next(1, x[1] - 1);
            continue;
        }
        rest[t - 1] = rest[t] - x[t] * f.weight[table.types[t - 1]];
        --t;
        x[t] = next(t, most(t));
    }
}

fill make_fill(const fill_search& f, const fill_table& table, std::size_t k, int first, long long sum,
               const std::vector<long long>& x) {
    fill next;
    next.cut.roll_type = static_cast<int>(k);
    next.cost = f.types[k].cost;
    next.width = f.weight[first] + sum;
    for (std::size_t t = 1; t <= table.types.size(); ++t)
        if (x[t] > 0) next.cut.pieces.push_back({table.types[t - 1], static_cast<int>(x[t])});
    bool placed = false;
    for (piece_count& c : next.cut.pieces)
        if (c.type == first) {
            ++c.count;
            placed = true;
        }
    if (!placed) next.cut.pieces.push_back({first, 1});
    std::sort(next.cut.pieces.begin(), next.cut.pieces.end(),
              [](const piece_count& a, const piece_count& b) { return a.type < b.type; });
    return next;
}

void apply(fill_search& f, const fill& x, int sign) {
    for (const piece_count& c : x.cut.pieces) f.open[c.type] -= sign * c.count;
    if (f.stock[x.cut.roll_type] >= 0) f.stock[x.cut.roll_type] -= sign;
    f.open_width -= sign * x.width;
    f.cost += sign * x.cost;
}

int widest_open(const fill_search& f) {
    for (auto it = f.by_width.rbegin(); it != f.by_width.rend(); ++it)
        if (f.open[*it] > 0) return *it;
    return 0;
}

int open_roll(fill_search& f, fill_table& table) {
    const int first = widest_open(f);
    const long long w = f.weight[first];
    long long top = -1;
    for (std::size_t k = 0; k < f.types.size(); ++k)
        if (f.capacity[k] >= w && f.stock[k] != 0) top = std::max(top, f.capacity[k] - w);
    if (top < 0) return 0;
    if (!build_table(f, first, top, table)) {
        f.stopped = true;
        return 0;
    }
    return first;
}

bool start_fill_search(const problem_data& problem, const std::vector<long long>& open,
                       const std::vector<long long>& stock, double target, fill_search& f) {
    const std::vector<roll_type>& types = f.types;
    std::size_t widest = 0;
    for (std::size_t k = 1; k < types.size(); ++k)
        if (types[k].width > types[widest].width) widest = k;
    // Whole at the scale of the widest roll: the table's weights, each roll's capacity on top.
    const scaled_widths scaled = scale_widths(problem_on_roll(problem, types[widest]), LLONG_MAX);
    if (!scaled.usable) return false;
    const double scale = static_cast<double>(scaled.capacity) / types[widest].width;
    const int n = problem.item_count;
    f.weight = scaled.weights;
    f.by_width = items_by_width(problem, width_ascending);
    f.by_width.erase(f.by_width.begin());
    f.open.assign(open.begin(), open.begin() + n + 1);
    f.stock = stock;
    f.capacity.clear();
    f.least_rate = HUGE_VAL;
    for (const roll_type& type : types) {
        const double y = type.width * scale;
        const long long c = std::llround(y);
        const bool whole = std::fabs(y - static_cast<double>(c)) <= rounding_slack * y;
        f.capacity.push_back(whole ? c : 0);
        if (whole && c > 0) f.least_rate = std::min(f.least_rate, type.cost / static_cast<double>(c));
    }
    f.open_width = 0;
    for (int i = 1; i <= n; ++i) f.open_width += f.open[i] * f.weight[i];
    f.cost = 0;
    f.target = target;
    f.work = 0;
    f.stopped = false;
    return true;
}

void plan_of_fills(const std::vector<const fill*>& rolls, std::vector<pattern_rolls>& plan, double& cost) {
    plan.clear();
    cost = 0;
    pattern_index at;
    for (const fill* x : rolls) {
        const auto [it, added] = at.emplace(x->cut, static_cast<int>(plan.size()));
        if (added) plan.push_back({x->cut, 0});
        ++plan[it->second].rolls;
        cost += x->cost;
    }
}

namespace {

// The fills to try for the next roll, best first: each holds the widest piece left; on each roll
// type with stock, the fullest fill the table reaches, kept where it leaves the target reachable at
// the least cost per width, lower costs beyond the pieces' worth first, then widest pieces first.
std::vector<fill> next_fills(fill_search& f, int alternatives) {
    std::vector<fill> fills;
    if (f.cost + f.least_rate * static_cast<double>(f.open_width) > f.target + cost_tolerance(f.target)) return fills;
    fill_table table;
    const int first = open_roll(f, table);
    if (first == 0) return fills;
    const long long w = f.weight[first];
    struct roll_choice {
        std::size_t k;
        long long sum;
        double beyond;  // the roll's cost beyond its pieces' worth at the least rate
    };
    std::vector<roll_choice> rolls;
    for (std::size_t k = 0; k < f.types.size(); ++k) {
        if (f.capacity[k] < w || f.stock[k] == 0) continue;
        long long s = f.capacity[k] - w;
        while (s >= 0 && !table_reaches(table, s)) --s;
        const long long width = w + s;
        const double after = f.cost + f.types[k].cost + f.least_rate * static_cast<double>(f.open_width - width);
        if (after > f.target + cost_tolerance(f.target)) continue;
        rolls.push_back({k, s, f.types[k].cost - f.least_rate * static_cast<double>(width)});
    }
    // Fewest costs beyond the pieces' worth first (as computed), then the fullest fill.
    std::stable_sort(rolls.begin(), rolls.end(), [](const roll_choice& a, const roll_choice& b) {
        return a.beyond < b.beyond || (a.beyond == b.beyond && a.sum > b.sum);
    });
    // Each roll type's fills in turn, its best first: the first fills tried span the roll types.
    std::vector<std::vector<std::vector<long long>>> sets(rolls.size());
    for (std::size_t r = 0; r < rolls.size(); ++r) fills_at(f, table, rolls[r].sum, alternatives, sets[r]);
    for (int rank = 0; static_cast<int>(fills.size()) < alternatives; ++rank) {
        bool any = false;
        for (std::size_t r = 0; r < rolls.size() && static_cast<int>(fills.size()) < alternatives; ++r) {
            if (rank >= static_cast<int>(sets[r].size())) continue;
            any = true;
            fills.push_back(make_fill(f, table, rolls[r].k, first, rolls[r].sum, sets[r][rank]));
        }
        if (!any) break;
    }
    return fills;
}

}  // namespace

bool exact_fill_plan(const problem_data& problem, const std::vector<roll_type>& types,
                     const std::vector<long long>& open, const std::vector<long long>& stock, double target,
                     const fill_limits& limits, std::vector<pattern_rolls>& plan, double& cost) {
    plan.clear();
    cost = 0;
    const int n = problem.item_count;
    if (types.empty() || limits.alternatives < 1 || limits.tries < 1 || !(std::fabs(target) < HUGE_VAL)) return false;
    long long pieces = 0;
    for (int i = 1; i <= n; ++i) pieces += open[i];
    if (pieces > limits.pieces) return false;
    if (pieces == 0) return target >= -cost_tolerance(target);
    fill_search f{types, limits.table_words, {}, {}, {}, {}, {}, 0, 0, HUGE_VAL, target, 0, false};
    if (!start_fill_search(problem, open, stock, target, f)) return false;

    struct level {
        std::vector<fill> fills;
        std::size_t next = 0;
    };
    std::vector<level> stack;
    bool done = false;
    std::mt19937 random(1);
    const std::vector<long long> open_at_start = f.open, stock_at_start = f.stock;
    const long long width_at_start = f.open_width;
    for (int attempt = 0; attempt < limits.tries && !done && !f.stopped; ++attempt) {
        // Each attempt after the first tries each roll's fills in an order drawn at random.
        auto expand = [&]() {
            std::vector<fill> fills = next_fills(f, limits.alternatives);
            if (attempt > 0) std::shuffle(fills.begin(), fills.end(), random);
            return level{std::move(fills), 0};
        };
        f.open = open_at_start;
        f.stock = stock_at_start;
        f.open_width = width_at_start;
        f.cost = 0;
        const long long attempt_work = f.work + limits.work / limits.tries;
        stack.clear();
        stack.push_back(expand());
        while (!stack.empty() && !f.stopped) {
            level& top = stack.back();
            if (top.next > 0) apply(f, top.fills[top.next - 1], -1);
            if (top.next == top.fills.size()) {
                stack.pop_back();
                continue;
            }
            apply(f, top.fills[top.next++], 1);
            if (f.open_width == 0) {
                done = true;
                break;
            }
            if (past_deadline(limits.deadline)) {
                f.stopped = true;
                break;
            }
            if (f.work > attempt_work) break;
            stack.push_back(expand());
        }
    }
    if (!done) return false;
    std::vector<const fill*> rolls;
    for (const level& l : stack) rolls.push_back(&l.fills[l.next - 1]);
    plan_of_fills(rolls, plan, cost);
    return true;
}
