// Subset-row cuts on the best-plan search's relaxation of the whole demand, priced exactly under
// their duals, for a bound that no relaxation without them reaches.
#include "search/cuts.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>

#include "plan/plan.h"
#include "problem/limits.h"

namespace {

// The relaxation's model: demand rows 1..n, then one row per cut; the pattern of each model column.
struct cut_model {
    lp_handle lp;
    std::vector<pattern> patterns;
    pattern_index known;  // the model column of each of them, from 0
    std::vector<subset_row> cuts;
    std::vector<long long> rhs;  // per cut
};

std::vector<long long> counts_of(const search_state& s, const pattern& p) {
    std::vector<long long> counts(s.problem.item_count + 1, 0);
    for (const piece_count& c : p.pieces) counts[c.type] = c.count;
    return counts;
}

bool add_column(search_state& s, cut_model& m, const pattern& p) {
    const std::vector<long long> counts = counts_of(s, p);
    std::vector<double> values{s.types[p.roll_type].cost};
    std::vector<int> rows{0};
    for (const piece_count& c : p.pieces) {
        values.push_back(c.count);
        rows.push_back(c.type);
    }
    for (std::size_t c = 0; c < m.cuts.size(); ++c) {
        const long long entry = subset_row_entry(m.cuts[c], counts);
        if (entry == 0) continue;
        values.push_back(static_cast<double>(entry));
        rows.push_back(s.problem.item_count + 1 + static_cast<int>(c));
    }
    if (!add_columnex(m.lp.get(), static_cast<int>(values.size()), values.data(), rows.data())) {
        s.refused = solver_fault("add_columnex");
        return false;
    }
    m.known.emplace(p, static_cast<int>(m.patterns.size()));
    m.patterns.push_back(p);
    return true;
}

bool add_cut(search_state& s, cut_model& m, const subset_row& cut) {
    std::vector<double> values;
    std::vector<int> columns;
    for (std::size_t c = 0; c < m.patterns.size(); ++c) {
        const long long entry = subset_row_entry(cut, counts_of(s, m.patterns[c]));
        if (entry == 0) continue;
        values.push_back(static_cast<double>(entry));
        columns.push_back(static_cast<int>(c) + 1);
    }
    long long demand = 0;
    for (int r : cut.rows) demand += s.residual[r];
    const long long rhs = (demand + 1) / 2;
    if (!add_constraintex(m.lp.get(), static_cast<int>(values.size()), values.data(), columns.data(), GE,
                          static_cast<double>(rhs))) {
        s.refused = solver_fault("add_constraintex");
        return false;
    }
    m.cuts.push_back(cut);
    m.rhs.push_back(rhs);
    return true;
}

// The cuts the relaxation x violates most, at most cuts_per_round of them and none the model holds.
// Over three rows of demands of odd sum, the cut's left side is half the rows' pieces cut plus half
// the rolls whose patterns cut an odd number of them, so its violation is (1 - the rows' surplus -
// those rolls) / 2: the surplus and the rolls of odd pieces per row, pair and triple make it.
std::vector<subset_row> separate(const search_state& s, const cut_model& m, const std::vector<double>& x) {
    const int n = s.problem.item_count;
    std::vector<double> surplus(n + 1, 0.0), odd1(n + 1, 0.0);
    std::vector<std::pair<std::vector<int>, double>> odd_patterns;  // its types of odd pieces, its rolls
    for (std::size_t c = 0; c < m.patterns.size(); ++c) {
        if (!(x[c] > noise_slack)) continue;
        std::vector<int> odd;
        for (const piece_count& p : m.patterns[c].pieces) {
            surplus[p.type] += x[c] * p.count;
            if (p.count % 2) {
                odd.push_back(p.type);
                odd1[p.type] += x[c];
            }
        }
        std::sort(odd.begin(), odd.end());
        if (odd.size() >= 2) odd_patterns.emplace_back(std::move(odd), x[c]);
    }
    std::vector<int> rows;
    for (int i = 1; i <= n; ++i) {
        surplus[i] -= static_cast<double>(s.residual[i]);
        if (s.residual[i] > 0 && surplus[i] < 1 - 2 * cut_violation) rows.push_back(i);
    }
    const std::size_t r = rows.size();
    if (static_cast<double>(r) * static_cast<double>(r) * static_cast<double>(r) / 6 > static_cast<double>(cut_triples))
        return {};
    std::vector<int> at(n + 1, -1);
    for (std::size_t a = 0; a < r; ++a) at[rows[a]] = static_cast<int>(a);
    std::vector<double> odd2(r * r, 0.0);
    std::unordered_map<long long, double> odd3;
    for (const auto& [odd, rolls] : odd_patterns) {
        std::vector<int> in;
        for (int t : odd)
            if (at[t] >= 0) in.push_back(at[t]);
        for (std::size_t a = 0; a < in.size(); ++a)
            for (std::size_t b = a + 1; b < in.size(); ++b) {
                odd2[in[a] * r + in[b]] += rolls;
                for (std::size_t c = b + 1; c < in.size(); ++c)
                    odd3[(static_cast<long long>(in[a]) * static_cast<long long>(r) + in[b]) * static_cast<long long>(r) + in[c]] += rolls;
            }
    }
    auto held = [&](int a, int b, int c) {
        for (const subset_row& cut : m.cuts)
            if (cut.rows.size() == 3 && cut.rows[0] == a && cut.rows[1] == b && cut.rows[2] == c) return true;
        return false;
    };
    std::vector<std::pair<double, subset_row>> found;
    for (std::size_t a = 0; a < r; ++a)
        for (std::size_t b = a + 1; b < r; ++b) {
            const double pair = surplus[rows[a]] + surplus[rows[b]] + odd1[rows[a]] + odd1[rows[b]] - 2 * odd2[a * r + b];
            for (std::size_t c = b + 1; c < r; ++c) {
                if ((s.residual[rows[a]] + s.residual[rows[b]] + s.residual[rows[c]]) % 2 == 0) continue;
                // Without the rolls odd in all three, which only add to it.
                double odd = pair + surplus[rows[c]] + odd1[rows[c]] - 2 * (odd2[a * r + c] + odd2[b * r + c]);
                if (odd > 1 - 2 * cut_violation) continue;
                const auto t = odd3.find((static_cast<long long>(a) * static_cast<long long>(r) + b) * static_cast<long long>(r) + c);
                if (t != odd3.end()) odd += 4 * t->second;
                const double violation = (1 - odd) / 2;
                if (violation >= cut_violation && !held(rows[a], rows[b], rows[c]))
                    found.push_back({violation, subset_row{{rows[a], rows[b], rows[c]}}});
            }
        }
    std::sort(found.begin(), found.end(), [](const auto& u, const auto& v) { return u.first > v.first; });
    // Each row in a few of a round's cuts at most: cuts over the same rows mostly share their duals.
    std::vector<int> uses(n + 1, 0);
    std::vector<subset_row> chosen;
    for (const auto& [violation, cut] : found) {
        if (static_cast<long long>(chosen.size()) >= cuts_per_round) break;
        if (uses[cut.rows[0]] >= cut_row_uses || uses[cut.rows[1]] >= cut_row_uses || uses[cut.rows[2]] >= cut_row_uses)
            continue;
        for (int row : cut.rows) ++uses[row];
        chosen.push_back(cut);
    }
    return chosen;
}

// Removes the cuts whose rows the last solve left above their right-hand sides.
bool drop_slack_cuts(search_state& s, cut_model& m, int n) {
    double* activity = nullptr;
    if (!get_ptr_constraints(m.lp.get(), &activity) || !activity) {
        s.refused = solver_fault("get_ptr_constraints");
        return false;
    }
    std::vector<std::size_t> slack;
    for (std::size_t c = 0; c < m.cuts.size(); ++c)
        if (activity[n + c] > static_cast<double>(m.rhs[c]) + whole_slack) slack.push_back(c);
    for (std::size_t k = slack.size(); k-- > 0;) {
        const std::size_t c = slack[k];
        if (!del_constraint(m.lp.get(), n + 1 + static_cast<int>(c))) {
            s.refused = solver_fault("del_constraint");
            return false;
        }
        m.cuts.erase(m.cuts.begin() + static_cast<long>(c));
        m.rhs.erase(m.rhs.begin() + static_cast<long>(c));
    }
    return true;
}

// Sets of rows over GF(2), one bit a type.
using parity = std::vector<std::uint64_t>;

bool bit(const parity& v, int i) { return (v[i >> 6] >> (i & 63)) & 1; }
void flip(parity& v, int i) { v[i >> 6] ^= std::uint64_t{1} << (i & 63); }
bool empty(const parity& v) {
    for (std::uint64_t w : v)
        if (w) return false;
    return true;
}
int lowest(const parity& v) {
    for (std::size_t k = 0; k < v.size(); ++k)
        if (v[k]) return static_cast<int>(k * 64) + __builtin_ctzll(v[k]);
    return -1;
}
void add_to(parity& v, const parity& u) {
    for (std::size_t k = 0; k < v.size(); ++k) v[k] ^= u[k];
}

// Vectors in insertion order, each with a pivot bit that no later one has set.
struct parity_basis {
    std::vector<parity> vectors;
    std::vector<int> pivots;
    void reduce(parity& v) const {
        for (std::size_t k = 0; k < vectors.size(); ++k)
            if (bit(v, pivots[k])) add_to(v, vectors[k]);
    }
};

// A set of rows S with d(S) odd, and even a(S) for as much of the relaxation's rolls as can be had,
// heaviest first (a row's surplus counts as a roll that is odd where S holds the row): where the
// rolls left odd and the surplus of S sum to less than 1, its {0, 1/2} cut is violated by half the
// rest. The weights are perturbed by the generator after the first try, for other sets.
std::vector<subset_row> separate_by_parity(const search_state& s, const cut_model& m, const std::vector<double>& x,
                                           std::mt19937& random, int tries) {
    const int n = s.problem.item_count;
    const std::size_t words = static_cast<std::size_t>(n) / 64 + 1;
    std::vector<std::pair<double, parity>> items;
    std::vector<double> surplus(n + 1, 0.0);
    for (std::size_t c = 0; c < m.patterns.size(); ++c) {
        if (!(x[c] > noise_slack)) continue;
        parity odd(words, 0);
        for (const piece_count& p : m.patterns[c].pieces) {
            surplus[p.type] += x[c] * p.count;
            if (p.count % 2) flip(odd, p.type);
        }
        if (!empty(odd)) items.emplace_back(x[c], std::move(odd));
    }
    parity demand(words, 0);
    for (int i = 1; i <= n; ++i) {
        surplus[i] -= static_cast<double>(s.residual[i]);
        if (s.residual[i] % 2) flip(demand, i);
        if (surplus[i] > noise_slack || s.residual[i] == 0) {
            parity row(words, 0);
            flip(row, i);
            items.emplace_back(s.residual[i] == 0 ? HUGE_VAL : surplus[i], std::move(row));
        }
    }
    std::vector<subset_row> found;
    std::uniform_real_distribution<double> spread(0.5, 1.5);
    for (int attempt = 0; attempt < tries; ++attempt) {
        std::vector<std::pair<double, std::size_t>> order;
        for (std::size_t k = 0; k < items.size(); ++k)
            order.emplace_back(items[k].first * (attempt == 0 ? 1.0 : spread(random)), k);
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        parity_basis even;
        parity rest = demand;  // d's parity reduced by the basis: never empty
        if (empty(rest)) return found;
        for (const auto& [weight, k] : order) {
            parity v = items[k].second;
            even.reduce(v);
            if (empty(v)) continue;
            const int pivot = lowest(v);
            parity left = rest;
            if (bit(left, pivot)) add_to(left, v);
            if (empty(left)) continue;  // d's parity would be a sum of even sets: no S for it
            even.vectors.push_back(std::move(v));
            even.pivots.push_back(pivot);
            rest = std::move(left);
        }
        // S is orthogonal to every vector kept and odd on d's parity: solve over GF(2), free rows 0.
        std::vector<parity> rows = even.vectors;
        std::vector<char> rhs(rows.size(), 0);
        rows.push_back(rest);
        rhs.push_back(1);
        std::vector<int> pivot_of(rows.size(), -1);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const int pivot = lowest(rows[r]);
            if (pivot < 0) break;
            pivot_of[r] = pivot;
            for (std::size_t o = 0; o < rows.size(); ++o)
                if (o != r && bit(rows[o], pivot)) {
                    add_to(rows[o], rows[r]);
                    rhs[o] ^= rhs[r];
                }
        }
        parity chosen(words, 0);
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (pivot_of[r] >= 0 && rhs[r]) flip(chosen, pivot_of[r]);
        subset_row cut;
        long long demand_sum = 0;
        double odd = 0;
        for (int i = 1; i <= n; ++i)
            if (bit(chosen, i)) {
                cut.rows.push_back(i);
                demand_sum += s.residual[i];
                odd += std::max(0.0, surplus[i]);
            }
        if (demand_sum % 2 == 0 || cut.rows.size() < 2) continue;
        for (std::size_t c = 0; c < m.patterns.size(); ++c) {
            if (!(x[c] > noise_slack)) continue;
            long long sum = 0;
            for (const piece_count& p : m.patterns[c].pieces)
                if (bit(chosen, p.type)) sum += p.count;
            if (sum % 2) odd += x[c];
        }
        if ((1 - odd) / 2 < cut_violation) continue;
        bool known = false;
        for (const subset_row& other : m.cuts) known = known || other.rows == cut.rows;
        for (const subset_row& other : found) known = known || other.rows == cut.rows;
        if (!known) found.push_back(std::move(cut));
    }
    return found;
}

}  // namespace

cut_bound_result bound_by_cuts(search_state& s, const best_plan_settings& settings, double total) {
    cut_bound_result result;
    const int n = s.problem.item_count;
    if (s.types.size() != 1 || limited(s.types[0]) || !(settings.unit > 0) || settings.cut_rounds <= 0) return result;
    const scaled_widths scaled = scale_widths(s.problem, max_chunk_table_work);
    if (!scaled.usable) return result;
    std::fill(s.fixed.begin(), s.fixed.end(), 0);
    update_residual(s);

    cut_model m;
    m.lp.reset(make_lp(n, 0));
    if (!m.lp) {
        s.refused = solver_fault("make_lp");
        return result;
    }
    lprec* lp = m.lp.get();
    set_verbose(lp, 0);
    for (int i = 1; i <= n; ++i) {
        if (!set_constr_type(lp, i, GE)) {
            s.refused = solver_fault("set_constr_type");
            return result;
        }
        if (!set_rh(lp, i, static_cast<double>(s.residual[i]))) {
            s.refused = solver_fault("set_rh");
            return result;
        }
    }
    std::vector<char> held(n + 1, 0);
    for (std::size_t j = 0; j < s.patterns.size(); ++j) {
        bool fits = true;
        for (const piece_count& c : s.patterns[j].pieces) fits = fits && c.count <= s.residual[c.type];
        if (!fits) continue;
        if (!add_column(s, m, s.patterns[j])) return result;
        for (const piece_count& c : s.patterns[j].pieces) held[c.type] = 1;
    }
    for (int i = 1; i <= n; ++i) {
        if (held[i] || s.residual[i] <= 0) continue;
        pattern single;
        single.pieces.push_back({i, static_cast<int>(std::min<double>(
                                        static_cast<double>(s.residual[i]),
                                        std::floor(s.types[0].width / s.problem.widths[i])))});
        if (search_column(s, single) < 0 || !add_column(s, m, single)) return result;
    }

    const double cost = s.types[0].cost;
    const long long column_limit = cut_columns_base + cut_columns_per_type * static_cast<long long>(n);
    std::vector<int> counts;
    std::vector<double> y(n + 1, 0.0), mu;
    int rounds = 0, late_rounds = 0;
    bool late = false;  // past settings.cut_rounds rounds or settings.cut_limit cuts
    bool first = true;
    std::mt19937 random(1);
    for (;;) {
        if (past_deadline(settings.deadline)) break;
        const long long size = get_Nrows(lp) + get_Ncolumns(lp);
        const long long iterations =
            std::min(search_iterations_per_size * size + search_iterations_base, (cut_work - result.work) / size);
        if (iterations <= 0) break;
        solve_stop stop = solve_stop::none;
        const int status = solve_limited(lp, {iterations, 0, 0, settings.deadline}, stop);
        result.work += static_cast<long long>(get_total_iter(lp)) * size;
        if (!solve_succeeded(status) || stop != solve_stop::none) break;
        double* duals = nullptr;
        if (!get_ptr_dual_solution(lp, &duals) || !duals) {
            s.refused = solver_fault("get_ptr_dual_solution");
            return result;
        }
        const double z = get_objective(lp);
        if (first) result.first = z;
        first = false;
        result.last = z;
        // Any duals of the right sign bound; those lp_solve's tolerances leave below 0 are taken at 0.
        for (int i = 1; i <= n; ++i) y[i] = std::max(0.0, duals[i]);
        mu.assign(m.cuts.size(), 0.0);
        for (std::size_t c = 0; c < m.cuts.size(); ++c) mu[c] = std::max(0.0, duals[n + 1 + c]);
        const cut_pricing_result priced = price_cut_pattern(s.problem, scaled, y.data(), m.cuts, mu.data(),
                                                            s.residual, counts, cut_pricing_nodes, settings.deadline);
        result.nodes += priced.nodes;
        if (priced.upper < HUGE_VAL && priced.upper > 0) {
            double covered = 0;
            for (int i = 1; i <= n; ++i) covered += static_cast<double>(s.residual[i]) * y[i];
            for (std::size_t c = 0; c < m.cuts.size(); ++c) covered += static_cast<double>(m.rhs[c]) * mu[c];
            // The rolls' cost over what the best of them is worth, a hair above it for the sums'
            // rounding.
            result.bound = std::max(result.bound, cost * covered / (priced.upper + noise_slack));
            if (result.bound > total - settings.unit + cost_tolerance(total)) {
                result.proven = true;
                break;
            }
        }
        if (priced.upper == HUGE_VAL) break;
        // Late, where the relaxation is past the plan less a unit and only pricing's stopping rule
        // keeps the bound below it (ANI_201_2500_NR_0 under the late rounds' cuts: 65.000008 with a
        // bound of 65.000000), pricing on lifts the bound to the relaxation's value.
        const bool close = late && z > total - settings.unit + cost_tolerance(total);
        const double worth = priced.priced.value / cost;
        bool added = false;
        if ((worth >= pricing_threshold || (close && worth > 1 + close_pricing_slack)) && result.passes < column_limit) {
            pattern p = pattern_of_counts(counts);
            if (m.known.find(p) == m.known.end()) {
                // The early rounds' patterns join the search (the tree draws on them); the late
                // rounds' stay in the cut model, so that where the cuts prove nothing the search
                // goes on from what the early rounds left.
                if (!late && search_column(s, p) < 0) return result;
                if (!add_column(s, m, p)) return result;
                ++result.passes;
                added = true;
            }
        }
        if (added) continue;
        if (!priced.priced.exact || result.passes >= column_limit) break;
        ++rounds;
        late = late || rounds > settings.cut_rounds || static_cast<long long>(m.cuts.size()) >= settings.cut_limit;
        if ((late && ++late_rounds > cut_late_rounds) || static_cast<long long>(m.cuts.size()) >= cut_late_limit)
            break;
        double* values = nullptr;
        if (!get_ptr_variables(lp, &values) || !values) {
            s.refused = solver_fault("get_ptr_variables");
            return result;
        }
        const std::vector<double> x(values, values + m.patterns.size());
        std::vector<subset_row> cuts = separate(s, m, x);
        for (subset_row& cut : separate_by_parity(s, m, x, random, late ? parity_late_tries : parity_tries))
            cuts.push_back(std::move(cut));
        const std::size_t room = static_cast<std::size_t>(late ? cut_late_limit : settings.cut_limit) - m.cuts.size();
        if (cuts.size() > room) cuts.resize(room);
        if (cuts.empty()) break;
        // Late, the cuts the relaxation holds with slack go before new ones come: they take no part
        // in its value, and hundreds of them stall its solves (Hard28_BPP359 kept at 75.000000 by a
        // solve that spent the rest of cut_work, where with them gone it went past).
        if (late && !drop_slack_cuts(s, m, n)) return result;
        for (const subset_row& cut : cuts)
            if (!add_cut(s, m, cut)) return result;
    }
    result.cuts = static_cast<int>(m.cuts.size());
    return result;
}
