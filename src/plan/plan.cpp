// The verdict on a plan, its check and its top-up.
#include "plan/plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>

#include "problem/number.h"
#include "problem/limits.h"

double cost_tolerance(double cost) { return fit_slack * std::max(1.0, std::fabs(cost)); }

double common_cost_unit(const std::vector<roll_type>& types) {
    for (double scale = 1; scale <= max_cost_scale; scale *= 10) {
        long long unit = 0;
        bool whole = true;
        for (const roll_type& type : types) {
            const double y = type.cost * scale;
            if (!(y < 1e12)) return 0.0;
            const long long c = std::llround(y);
            if (std::fabs(y - static_cast<double>(c)) > fit_slack * std::max(1.0, y)) {
                whole = false;
                break;
            }
            unit = std::gcd(unit, c);
        }
        if (whole) return unit > 0 ? static_cast<double>(unit) / scale : 0.0;
    }
    return 0.0;
}

namespace {

// The least k up to lattice_scale_limit found among the convergents h / k of x's continued fraction
// with x·k within lattice_slack of h, or 0 where none is.
double lattice_denominator(double x) {
    double h1 = 1, h2 = 0, k1 = 0, k2 = 1;
    double rest = x;
    for (int step = 0; step < 64; ++step) {
        const double a = std::floor(rest);
        const double h = a * h1 + h2, k = a * k1 + k2;
        if (!(k <= lattice_scale_limit) || !(h < 1e15)) return 0;
        if (std::fabs(x * k - h) <= lattice_slack) return k;
        const double fraction = rest - a;
        if (!(fraction > 0)) return 0;
        rest = 1 / fraction;
        h2 = h1;
        h1 = h;
        k2 = k1;
        k1 = k;
    }
    return 0;
}

// bits |= bits shifted up by `by` places, within the bits the table holds.
void or_shifted(std::vector<std::uint64_t>& bits, long long by) {
    const long long words = static_cast<long long>(bits.size()), whole = by / 64;
    const int part = static_cast<int>(by % 64);
    for (long long i = words - 1; i >= whole; --i) {
        std::uint64_t moved = bits[static_cast<std::size_t>(i - whole)] << part;
        if (part > 0 && i - whole - 1 >= 0) moved |= bits[static_cast<std::size_t>(i - whole - 1)] >> (64 - part);
        bits[static_cast<std::size_t>(i)] |= moved;
    }
}

// The costs as whole multiples of one measure: type k's is value[k] measures, a measure being
// measure / scale of cost; `error`, in 1 / scale of cost, the most their rounding adds up to over any plan
// that costs at most `ceiling`. False where the costs are not all whole multiples of 1 / S for an S
// up to lattice_scale_limit, or where that error could reach a thousandth of a measure: below it,
// every such plan's total is a whole number of measures.
bool cost_lattice(const std::vector<roll_type>& types, double ceiling, std::vector<long long>& value, double& scale,
                  long long& measure, double& error) {
    scale = 1;
    for (const roll_type& type : types) {
        if (!(type.cost >= 0) || !std::isfinite(type.cost)) return false;
        const double k = lattice_denominator(type.cost);
        if (!(k > 0)) return false;
        scale = scale / static_cast<double>(std::gcd(static_cast<long long>(scale), static_cast<long long>(k))) * k;
        if (!(scale <= lattice_scale_limit)) return false;
    }
    if (!(ceiling * scale < 1e15)) return false;
    value.clear();
    measure = 0;
    error = 0;
    for (const roll_type& type : types) {
        const double scaled = type.cost * scale;
        value.push_back(std::llround(scaled));
        measure = std::gcd(measure, value.back());
        if (type.cost > 0) error += std::max(ceiling, 0.0) / type.cost * std::fabs(scaled - static_cast<double>(value.back()));
    }
    if (measure == 0 || !(error <= 1e-3)) return false;
    for (long long& v : value) v /= measure;
    return true;
}

// Bit t set where whole rolls (none more often than its count) add up to t units, for t up to top.
std::vector<std::uint64_t> reachable_totals(const std::vector<roll_type>& types, const std::vector<long long>& value,
                                            long long top) {
    std::vector<std::uint64_t> reach(static_cast<std::size_t>(top / 64 + 1), 0);
    reach[0] = 1;
    for (std::size_t k = 0; k < types.size(); ++k) {
        if (value[k] == 0) continue;
        long long rolls = top / value[k];
        if (limited(types[k])) rolls = std::min(rolls, types[k].count);
        // 1, 2, 4, ... rolls at a time: every count up to `rolls` is a sum of the steps.
        for (long long step = 1; rolls > 0; step *= 2) {
            const long long taken = std::min(step, rolls);
            or_shifted(reach, taken * value[k]);
            rolls -= taken;
        }
    }
    return reach;
}

bool reached(const std::vector<std::uint64_t>& reach, long long t) {
    return reach[static_cast<std::size_t>(t / 64)] >> (t % 64) & 1;
}

}  // namespace

double least_cost_at_or_above(const std::vector<roll_type>& types, double bound, double& unit) {
    unit = 0;
    double dearest = 0;
    for (const roll_type& type : types) dearest = std::max(dearest, type.cost);
    // The plans that matter cost less than the bound plus the dearest roll.
    std::vector<long long> value;
    double scale = 1, error = 0;
    long long measure = 0;
    if (!cost_lattice(types, std::max(bound, 0.0) + dearest, value, scale, measure, error)) return -HUGE_VAL;
    // In multiples of the measure, as round_up_to_unit rounds.
    const double least = std::max(0.0, std::ceil((bound * scale - error) / static_cast<double>(measure) - whole_slack));
    long long top = -1;  // the largest total to look at
    for (std::size_t k = 0; k < types.size(); ++k)
        if (value[k] > 0 && !limited(types[k])) top = top < 0 ? value[k] : std::min(top, value[k]);
    if (top >= 0) {
        // The next multiple of an unlimited roll's value lies less than one value above.
        top += static_cast<long long>(least) - 1;
    } else {
        double all = 0;
        for (std::size_t k = 0; k < types.size(); ++k) all += static_cast<double>(types[k].count) * static_cast<double>(value[k]);
        if (all < least) return -HUGE_VAL;
        top = static_cast<long long>(std::min(all, least + static_cast<double>(lattice_total_limit)));
    }
    if (!(top < lattice_total_limit)) return -HUGE_VAL;
    const std::vector<std::uint64_t> reach = reachable_totals(types, value, top);
    for (long long t = static_cast<long long>(least); t <= top; ++t)
        if (reached(reach, t)) {
            const double cost = static_cast<double>(t) * static_cast<double>(measure) / scale;
            // Past the dearest roll above the bound the error above was not bounded.
            if (!(cost <= std::max(bound, 0.0) + dearest)) return -HUGE_VAL;
            unit = static_cast<double>(measure) / scale;
            return cost;
        }
    return -HUGE_VAL;
}

double rolls_cost(const std::vector<roll_type>& types, const std::vector<pattern>& patterns,
                  const std::vector<double>& rolls) {
    double cost = 0;
    for (std::size_t j = 0; j < rolls.size(); ++j) cost += rolls[j] * types[patterns[j].roll_type].cost;
    return cost;
}

double largest_total_below(const std::vector<roll_type>& types, double cost) {
    std::vector<long long> value;
    double scale = 1, error = 0;
    long long measure = 0;
    if (!std::isfinite(cost) || !cost_lattice(types, cost, value, scale, measure, error)) return -HUGE_VAL;
    // The largest whole number of measures strictly below cost, as round_up_to_unit rounds: a cost
    // within whole_slack of a measure (after the rounding error) above one is on it.
    const double below = std::ceil((cost * scale - error) / static_cast<double>(measure) - whole_slack) - 1;
    if (below < 0) return -HUGE_VAL;
    if (!(below < static_cast<double>(lattice_total_limit))) return -HUGE_VAL;
    const long long top = static_cast<long long>(below);
    const std::vector<std::uint64_t> reach = reachable_totals(types, value, top);
    for (long long t = top; t >= 0; --t)
        if (reached(reach, t)) return static_cast<double>(t) * static_cast<double>(measure) / scale;
    return -HUGE_VAL;
}

double round_up_to_unit(double x, double unit) {
    if (!(unit > 0)) return x;
    return std::ceil(x / unit - whole_slack) * unit;
}

double pricing_ratio(const roll_type& type, double value, double stock_dual) {
    if (type.cost > 0) return (value + stock_dual) / type.cost;
    return value + stock_dual > noise_slack ? HUGE_VAL : 0.0;
}

bool bound_proven_at(double z, double rho, double unit) {
    const double bound = z / rho;
    if (unit > 0) return round_up_to_unit(bound, unit) >= round_up_to_unit(z, unit);
    return bound >= z - cost_tolerance(z);
}

bool relaxation_proven(const plan& p) {
    return p.ended == pricing_end::converged || p.ended == pricing_end::bound_proven;
}

proof_kind plan_proof(const plan& p) {
    if (!p.search_complete || p.ended == pricing_end::stopped_after_one) return proof_kind::none;
    // Every plan's cost is a multiple of the unit, where there is one: half of it tells them apart
    // at any size, where a relative tolerance would take 2·10^9 + 1 rolls for 2·10^9.
    const double tolerance = p.cost_unit > 0 ? p.cost_unit / 2 : cost_tolerance(p.bound);
    // Where a best-plan run's pricing ended short of the relaxation, its bound is the material's or
    // that of the best duals a pass priced with every knapsack exact, which hold by themselves.
    if ((relaxation_proven(p) || p.names_proof) && !(p.total_cost - p.bound > tolerance)) return proof_kind::bound;
    if (p.search_exhaustive) return proof_kind::exact_search;
    // No plan costs less than the bound, and every cost is a multiple of the unit: a cost less than a
    // unit above it (by more than the tolerance of the sums) is the least there is.
    if (p.cost_unit > 0 && p.cut_bound > p.total_cost - p.cost_unit + cost_tolerance(p.total_cost))
        return proof_kind::cuts;
    if (p.tree_exhausted) return proof_kind::tree;
    // Every plan's cost is a multiple of least_cost_unit, as the sums of its rolls' costs are, and none
    // lies below least_cost: half a unit tells them apart (a plan below it would belie the lattice).
    if (p.names_proof && p.least_cost > -HUGE_VAL && std::fabs(p.total_cost - p.least_cost) <= p.least_cost_unit / 2)
        return proof_kind::least_cost;
    if (p.names_proof && p.climb_bound > -HUGE_VAL && std::fabs(p.total_cost - p.climb_bound) <= p.least_cost_unit / 2)
        return proof_kind::climb;
    if (p.names_proof && p.completion_bound > -HUGE_VAL &&
        std::fabs(p.total_cost - p.completion_bound) <= p.least_cost_unit / 2)
        return proof_kind::completion;
    return proof_kind::none;
}

bool plan_proven_optimal(const plan& p) { return plan_proof(p) != proof_kind::none; }

void top_up_plan(const problem_data& problem, const std::vector<roll_type>& types, plan& p) {
    std::vector<double> cut(problem.item_count + 1, 0.0), used(types.size(), 0.0);
    for (std::size_t j = 0; j < p.patterns.size() && j < p.rolls.size(); ++j) {
        const double rolls = std::nearbyint(p.rolls[j]);
        if (!(std::fabs(p.rolls[j] - rolls) <= whole_slack) || rolls < 0) return;
        if (rolls > 0 && !pattern_fits(problem, types, p.patterns[j])) return;
        for (const piece_count& c : p.patterns[j].pieces) cut[c.type] += rolls * c.count;
        used[p.patterns[j].roll_type] += rolls;
    }
    // The solver's objective can be off their sum by more than a roll at these sizes.
    p.total_rolls = 0;
    p.total_cost = 0;
    for (std::size_t j = 0; j < p.rolls.size(); ++j) {
        p.rolls[j] = std::nearbyint(p.rolls[j]);
        p.total_rolls += p.rolls[j];
        if (j < p.patterns.size()) p.total_cost += p.rolls[j] * types[p.patterns[j].roll_type].cost;
    }
    for (int i = 1; i <= problem.item_count; ++i) {
        if (cut[i] >= problem.demands[i]) continue;
        std::size_t best = p.patterns.size();
        int most = 0;
        for (std::size_t j = 0; j < p.patterns.size() && j < p.rolls.size(); ++j) {
            const pattern& q = p.patterns[j];
            const roll_type& type = types[q.roll_type];
            for (const piece_count& c : q.pieces) {
                if (c.type != i || c.count <= most || !pattern_fits(problem, types, q)) continue;
                const double rolls = std::ceil((problem.demands[i] - cut[i]) / c.count);
                if (limited(type) && used[q.roll_type] + rolls > static_cast<double>(type.count)) continue;
                most = c.count;
                best = j;
            }
        }
        if (best == p.patterns.size()) continue;  // the check names what stays short
        const double rolls = std::ceil((problem.demands[i] - cut[i]) / most);
        const int k = p.patterns[best].roll_type;
        p.rolls[best] += rolls;
        p.total_rolls += rolls;
        p.total_cost += rolls * types[k].cost;
        p.added_rolls += rolls;
        used[k] += rolls;
        for (const piece_count& c : p.patterns[best].pieces) cut[c.type] += rolls * c.count;
    }
    trim_to_maxima(problem, types, p);
}

namespace {

// Moves `rolls` rolls of pattern j to the pattern q (one the plan holds, or a new one at the end);
// an empty q is not cut at all.
void move_rolls(plan& p, pattern_index& index, std::size_t j, double rolls, const pattern& q) {
    p.rolls[j] -= rolls;
    if (q.pieces.empty()) return;
    const auto found = index.find(q);
    if (found != index.end()) {
        p.rolls[found->second] += rolls;
        return;
    }
    index.emplace(q, static_cast<int>(p.patterns.size()));
    p.patterns.push_back(q);
    p.rolls.push_back(rolls);
}

// The pattern with `count` pieces of type i in place of what it had.
pattern with_count(pattern q, int i, int count) {
    for (std::size_t k = 0; k < q.pieces.size(); ++k)
        if (q.pieces[k].type == i) {
            if (count > 0) q.pieces[k].count = count;
            else q.pieces.erase(q.pieces.begin() + static_cast<std::ptrdiff_t>(k));
            break;
        }
    return q;
}

}  // namespace

void trim_to_maxima(const problem_data& problem, const std::vector<roll_type>& types, plan& p) {
    if (!has_demand_ranges(problem)) return;
    p.rolls.resize(p.patterns.size(), 0.0);
    std::vector<double> cut(problem.item_count + 1, 0.0);
    for (std::size_t j = 0; j < p.patterns.size(); ++j)
        for (const piece_count& c : p.patterns[j].pieces) cut[c.type] += p.rolls[j] * c.count;
    pattern_index index;
    bool indexed = false;
    for (int i = 1; i <= problem.item_count; ++i) {
        double excess = cut[i] - demand_max(problem, i);
        if (!(excess > 0)) continue;
        if (!indexed) {
            index = index_patterns(p.patterns);
            indexed = true;
        }
        for (std::size_t j = p.patterns.size(); j-- > 0 && excess > 0;) {
            const double rolls = p.rolls[j];
            int count = 0;
            for (const piece_count& c : p.patterns[j].pieces)
                if (c.type == i) count = c.count;
            if (!(rolls > 0) || count == 0) continue;
            const pattern q = p.patterns[j];
            if (excess >= rolls * count) {
                move_rolls(p, index, j, rolls, with_count(q, i, 0));
                excess -= rolls * count;
                continue;
            }
            const double each = std::floor(excess / rolls);          // off every roll
            const double more = excess - each * rolls;               // rolls that lose one more
            if (more > 0) move_rolls(p, index, j, more, with_count(q, i, count - static_cast<int>(each) - 1));
            if (each > 0) move_rolls(p, index, j, rolls - more, with_count(q, i, count - static_cast<int>(each)));
            excess = 0;
        }
    }
    p.total_rolls = 0;
    p.total_cost = 0;
    for (std::size_t j = 0; j < p.patterns.size(); ++j) {
        p.total_rolls += p.rolls[j];
        p.total_cost += p.rolls[j] * types[p.patterns[j].roll_type].cost;
    }
}

std::string plan_fault(const problem_data& problem, const std::vector<roll_type>& types, const plan& p) {
    std::vector<double> cut(problem.item_count + 1, 0.0), used(types.size(), 0.0);
    for (std::size_t j = 0; j < p.patterns.size() && j < p.rolls.size(); ++j) {
        const double rolls = std::nearbyint(p.rolls[j]);
        const std::string name = "pattern " + std::to_string(j + 1);
        if (std::fabs(p.rolls[j] - rolls) > whole_slack || rolls < 0)
            return "the integer solution cuts " + name + " a number of times that is not whole";
        if (rolls == 0) continue;
        if (!pattern_fits(problem, types, p.patterns[j])) {
            long long pieces = 0;
            for (const piece_count& c : p.patterns[j].pieces) pieces += c.count;
            if (!within_knife_limit(problem, pieces))
                return "the integer solution uses " + name + ", which holds " + std::to_string(pieces) +
                       " pieces, more than the knife limit of " + std::to_string(problem.max_pieces);
            return "the integer solution uses " + name + (types.size() > 1 ? ", wider than its roll" : ", wider than the roll");
        }
        used[p.patterns[j].roll_type] += rolls;
        for (const piece_count& c : p.patterns[j].pieces) cut[c.type] += rolls * c.count;
    }
    for (std::size_t k = 0; k < types.size(); ++k) {
        if (!limited(types[k]) || used[k] <= static_cast<double>(types[k].count)) continue;
        return "the integer solution cuts " + count_noun(used[k], "roll", "rolls") + " of width " +
               width_text(roll_type_label(problem, types[k])) + ", of which there are " +
               std::to_string(types[k].count);
    }
    for (int i = 1; i <= problem.item_count; ++i) {
        if (cut[i] > demand_max(problem, i))
            return "the integer solution cuts " + count_noun(cut[i], "piece", "pieces") + " of width " +
                   width_text(problem.widths[i] - problem.kerf) + ", more than the most of " +
                   std::to_string(demand_max(problem, i)) + " the order allows";
        if (cut[i] >= problem.demands[i]) continue;
        return "the integer solution cuts " + count_text(cut[i]) + " of the " +
               count_noun(problem.demands[i], "piece", "pieces") + " of width " +
               width_text(problem.widths[i] - problem.kerf) + " demanded";
    }
    return "";
}
