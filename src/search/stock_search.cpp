// The best-plan search with several roll types.
#include "search/stock_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "report/report.h"
#include "master/solver.h"

namespace {

struct search {
    std::FILE* out;
    const problem_data& problem;
    const std::vector<roll_type>& types;
    stock_master& master;
    const std::vector<double>& labels;
    std::vector<pattern>& patterns;
    std::vector<std::vector<int>> dense;
    std::vector<long long> fixed;
    std::vector<long long> residual;   // 1..n
    std::vector<long long> remaining;  // per roll type, below 0 unlimited
    stock_pricing pricing;
    bool price;                        // residual problems get patterns priced for them
    outcome refused;                   // the first call lp_solve refused: the search stops there
};

// Notes the call lp_solve refused; the status of a model it has no memory for.
int refuse(search& s, const char* call) {
    s.refused = solver_fault(call);
    return NOMEMORY;
}

int column_of(search& s, const pattern& p) {
    auto found = std::find(s.patterns.begin(), s.patterns.end(), p);
    return found == s.patterns.end() ? -1 : static_cast<int>(found - s.patterns.begin());
}

// Adds a pattern to the master and the search, printed as the search's "pat_N [W]:" line; -1 where
// lp_solve refuses it (the call in s.refused).
int add_column(search& s, const pattern& p) {
    const int known = column_of(s, p);
    if (known >= 0) return known;
    s.refused = add_stock_column(s.problem, s.types, s.master, p);
    if (failed(s.refused)) return -1;
    print_stock_pattern(s.out, s.problem, static_cast<int>(s.patterns.size()) + 1, p, s.labels[p.roll_type]);
    s.patterns.push_back(p);
    s.dense.push_back(dense_counts(p, s.problem.item_count));
    s.fixed.push_back(0);
    return static_cast<int>(s.patterns.size()) - 1;
}

void update(search& s) {
    const int n = s.problem.item_count;
    for (int i = 1; i <= n; ++i) s.residual[i] = s.problem.demands[i];
    for (std::size_t k = 0; k < s.types.size(); ++k) s.remaining[k] = s.types[k].count;
    for (std::size_t j = 0; j < s.dense.size(); ++j) {
        if (s.fixed[j] == 0) continue;
        for (int i = 1; i <= n; ++i) s.residual[i] -= s.fixed[j] * s.dense[j][i - 1];
        if (limited(s.types[s.patterns[j].roll_type])) s.remaining[s.patterns[j].roll_type] -= s.fixed[j];
    }
    for (int i = 1; i <= n; ++i) s.residual[i] = std::max(0LL, s.residual[i]);
}

bool residual_left(const search& s) {
    for (int i = 1; i <= s.problem.item_count; ++i)
        if (s.residual[i] > 0) return true;
    return false;
}

bool has_stock(const search& s, int k) { return s.remaining[k] != 0; }

// A column the residual problem may use: it cuts no more of any type than is open, so no fixed roll
// cuts waste, and its roll type has rolls left.
bool fits_residual(const search& s, int j) {
    if (!has_stock(s, s.patterns[j].roll_type)) return false;
    for (int i = 1; i <= s.problem.item_count; ++i)
        if (s.dense[j][i - 1] > s.residual[i]) return false;
    return true;
}

// Adds a column to the residual model: its cost, its pieces, 1 in its roll type's stock row.
bool add_residual_column(const search& s, lprec* lp, const std::vector<int>& stock_row, int j) {
    const int k = s.patterns[j].roll_type;
    std::vector<double> values{s.types[k].cost};
    std::vector<int> index{0};
    for (const piece_count& c : s.patterns[j].pieces) {
        values.push_back(c.count);
        index.push_back(c.type);
    }
    if (stock_row[k]) {
        values.push_back(1.0);
        index.push_back(stock_row[k]);
    }
    return add_columnex(lp, static_cast<int>(values.size()), values.data(), index.data());
}

// The residual relaxation in a fresh model: rows the open demand and the stock left, columns the
// fitting patterns, and, where the search prices, patterns priced for it (at most as many pieces
// of a type as are open) until none has a negative reduced cost. Fills x per master column;
// returns lp_solve's status.
int solve_residual(search& s, const stock_search_settings& settings, const std::vector<int>& excluded,
                   std::vector<double>& x, double& value) {
    auto is_excluded = [&](int j) { return std::find(excluded.begin(), excluded.end(), j) != excluded.end(); };
    const int n = s.problem.item_count;
    // Every open type needs a fitting column, on unlimited stock where some holds it (limited stock
    // may not reach): else one of as many pieces as fit (and are open), on the cheapest such stock
    // per width, limited stock with rolls left only where no unlimited one holds the type.
    for (int i = 1; i <= n; ++i) {
        if (s.residual[i] <= 0) continue;
        bool held = false, unlimited_holds = false;
        for (const roll_type& t : s.types) unlimited_holds = unlimited_holds || (!limited(t) && t.width >= s.problem.widths[i]);
        for (std::size_t j = 0; j < s.dense.size() && !held; ++j)
            held = s.dense[j][i - 1] > 0 && fits_residual(s, static_cast<int>(j)) && !is_excluded(static_cast<int>(j)) &&
                   (!unlimited_holds || !limited(s.types[s.patterns[j].roll_type]));
        if (held) continue;
        int best = -1;
        for (std::size_t k = 0; k < s.types.size(); ++k) {
            if (!has_stock(s, static_cast<int>(k)) || s.types[k].width < s.problem.widths[i]) continue;
            if (unlimited_holds && limited(s.types[k])) continue;
            if (best < 0 || s.types[k].cost / s.types[k].width < s.types[best].cost / s.types[best].width)
                best = static_cast<int>(k);
        }
        if (best < 0) continue;
        pattern p;
        p.roll_type = best;
        p.pieces.push_back({i, static_cast<int>(std::min<double>(
                                   s.residual[i], std::floor(s.types[best].width / s.problem.widths[i])))});
        if (add_column(s, p) < 0) return NOMEMORY;
    }
    int rows = n;
    std::vector<int> stock_row(s.types.size(), 0);
    for (std::size_t k = 0; k < s.types.size(); ++k)
        if (s.remaining[k] >= 0) stock_row[k] = ++rows;
    lp_handle model(make_lp(rows, 0));
    if (!model) return refuse(s, "make_lp");
    lprec* lp = model.get();
    set_verbose(lp, 0);
    set_simplextype(lp, SIMPLEX_PRIMAL_PRIMAL);
    for (int i = 1; i <= n; ++i) {
        if (!set_constr_type(lp, i, GE)) return refuse(s, "set_constr_type");
        if (!set_rh(lp, i, static_cast<double>(s.residual[i]))) return refuse(s, "set_rh");
    }
    for (std::size_t k = 0; k < s.types.size(); ++k) {
        if (!stock_row[k]) continue;
        if (!set_constr_type(lp, stock_row[k], LE)) return refuse(s, "set_constr_type");
        if (!set_rh(lp, stock_row[k], static_cast<double>(s.remaining[k]))) return refuse(s, "set_rh");
    }
    std::vector<int> columns;
    for (std::size_t j = 0; j < s.dense.size(); ++j) {
        if (!fits_residual(s, static_cast<int>(j)) || is_excluded(static_cast<int>(j))) continue;
        if (!add_residual_column(s, lp, stock_row, static_cast<int>(j))) return refuse(s, "add_columnex");
        columns.push_back(static_cast<int>(j));
    }
    std::vector<bool> wanted(s.types.size());
    for (std::size_t k = 0; k < s.types.size(); ++k) wanted[k] = has_stock(s, static_cast<int>(k));
    std::vector<std::vector<int>> counts;
    std::vector<double> priced_values, duals;
    int status = OPTIMAL;
    for (int added = 0;; ) {
        solve_stop stop = solve_stop::none;
        status = solve_limited(lp, {50LL * (rows + get_Ncolumns(lp)) + 10000, 0, 0, settings.deadline}, stop);
        // A relaxation the deadline cut short has no solution to round, whatever lp_solve returned.
        if (stop == solve_stop::deadline) return USERABORT;
        if (!solve_succeeded(status)) return status;
        if (!s.price || past_deadline(settings.deadline) || added >= 10 * n + 100) break;
        double* lp_duals = nullptr;
        if (!get_ptr_dual_solution(lp, &lp_duals) || !lp_duals) return refuse(s, "get_ptr_dual_solution");
        duals.assign(lp_duals, lp_duals + rows + 1);
        for (int i = 1; i <= n; ++i)
            if (s.residual[i] == 0) duals[i] = 0.0;
        const int priced = price_roll_types_bounded(s.problem, s.types, duals.data(), s.residual, wanted, s.pricing,
                                                    counts, priced_values, settings.deadline);
        if (!solve_succeeded(priced)) {
            // A knapsack that ran out of its node budget here runs out on the next residual problem
            // too, seconds each time: the rest of the search works over the patterns it has.
            s.price = false;
            break;
        }
        bool any = false;
        for (std::size_t k = 0; k < s.types.size(); ++k) {
            if (!wanted[k]) continue;
            const double stock_dual = stock_row[k] ? duals[stock_row[k]] : 0.0;
            const double reduced = s.types[k].cost - priced_values[k] - stock_dual;
            if (!(reduced < -1e-6 * (s.types[k].cost > 0 ? s.types[k].cost : 1e-3))) continue;
            pattern p = pattern_of_counts(counts[k]);
            p.roll_type = static_cast<int>(k);
            // A known pattern priced again is one excluded here (or one the solver's tolerance lets
            // through): not added again.
            if (p.pieces.empty() || column_of(s, p) >= 0) continue;
            const int j = add_column(s, p);
            if (j < 0) return NOMEMORY;
            if (!add_residual_column(s, lp, stock_row, j)) return refuse(s, "add_columnex");
            columns.push_back(j);
            any = true;
            ++added;
        }
        // A knapsack out of its nodes here runs out on the next residual problem too, seconds each
        // time: its patterns are kept, and the rest of the search works over the patterns it has.
        if (priced == SUBOPTIMAL) s.price = false;
        if (!any || !s.price) break;
    }
    double* values = nullptr;
    if (!get_ptr_variables(lp, &values) || !values) return refuse(s, "get_ptr_variables");
    value = get_objective(lp);
    x.assign(s.dense.size(), 0.0);
    for (std::size_t c = 0; c < columns.size(); ++c) x[columns[c]] = values[c];
    return status;
}

// The most rolls of column j the residual and the stock allow.
long long rolls_allowed(const search& s, int j, long long wanted) {
    long long rolls = wanted;
    for (int i = 1; i <= s.problem.item_count; ++i)
        if (s.dense[j][i - 1] > 0) rolls = std::min(rolls, s.residual[i] / s.dense[j][i - 1]);
    const long long left = s.remaining[s.patterns[j].roll_type];
    if (left >= 0) rolls = std::min(rolls, left);
    return rolls;
}

enum class rounding { whole_parts, one_roll };

// Packs what is left first fit and fixes its rolls; false where the stock runs out.
bool finish(search& s) {
    std::vector<std::pair<pattern, long long>> rolls;
    if (!first_fit_stock(s.problem, s.types, s.residual, s.remaining, rolls)) return false;
    for (const auto& [p, count] : rolls) {
        const int j = add_column(s, p);
        if (j < 0) return false;
        s.fixed[j] += count;
    }
    update(s);
    return true;
}

double cost_of(const search& s, const std::vector<long long>& fixed) {
    double cost = 0;
    for (std::size_t j = 0; j < fixed.size(); ++j)
        cost += static_cast<double>(fixed[j]) * s.types[s.patterns[j].roll_type].cost;
    return cost;
}

// One dive from an empty plan: fix rolls by the rule, solve the residual problem again, repeat;
// what no pattern of the relaxation covers any more is packed first fit. Where the fixed rolls'
// cost plus the residual relaxation (rounded up to the cost unit) exceed the bound, the last step
// is undone and its pattern excluded there, up to backtrack_limit times in all. False where it ends
// without a plan within the stock.
bool dive(search& s, const stock_search_settings& settings, rounding rule) {
    struct step {
        std::vector<std::pair<int, long long>> fixes;
        std::vector<int> excluded;  // patterns tried at this step and undone
    };
    std::vector<step> steps;
    std::vector<int> excluded;  // for the step about to be taken
    // Rounding the residual relaxation up to the cost unit tells a lost roll only where the unit is
    // as large as the cheapest roll's cost (whole costs, as with one width); with finer units nearly
    // every step lies above the bound, and undoing steps throws good patterns away.
    const double cheapest = std::min_element(s.types.begin(), s.types.end(), [](const roll_type& a, const roll_type& b) {
                                return a.cost < b.cost;
                            })->cost;
    int backtracks = settings.unit > 0 && settings.unit >= cheapest - 1e-9 ? settings.backtrack_limit : 0;
    std::fill(s.fixed.begin(), s.fixed.end(), 0);
    update(s);
    std::vector<double> x;
    long long one_roll_steps = 0;
    while (residual_left(s) && !past_deadline(settings.deadline)) {
        double value = 0;
        if (!solve_succeeded(solve_residual(s, settings, excluded, x, value))) {
            if (failed(s.refused)) return false;
            break;
        }
        const double rest = settings.unit > 0 ? std::ceil(value / settings.unit - 1e-6) * settings.unit : value;
        if (cost_of(s, s.fixed) + rest > settings.bound + cost_tolerance(settings.bound) && backtracks > 0 &&
            !steps.empty()) {
            --backtracks;
            step last = std::move(steps.back());
            steps.pop_back();
            for (const auto& [j, rolls] : last.fixes) s.fixed[j] -= rolls;
            excluded = std::move(last.excluded);
            excluded.push_back(last.fixes.front().first);
            update(s);
            continue;
        }
        std::vector<int> order;
        for (std::size_t j = 0; j < x.size(); ++j)
            if (x[j] > 1e-6) order.push_back(static_cast<int>(j));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x[a] > x[b]; });
        // One roll a step for so many steps, then whole parts: a plan of 10^8 rolls is not fixed
        // roll by roll.
        const bool one_roll = rule == rounding::one_roll && one_roll_steps++ < settings.one_roll_step_limit;
        step taken;
        taken.excluded = std::move(excluded);
        excluded.clear();
        for (int j : order) {
            if (one_roll && !taken.fixes.empty()) break;
            const long long wanted = one_roll ? 1 : static_cast<long long>(std::floor(x[j] + 1e-6));
            if (wanted == 0) continue;
            const long long rolls = rolls_allowed(s, j, wanted);
            if (rolls <= 0) continue;
            s.fixed[j] += rolls;
            taken.fixes.emplace_back(j, rolls);
            update(s);
        }
        if (taken.fixes.empty()) {
            for (int j : order) {
                if (rolls_allowed(s, j, 1) <= 0) continue;
                ++s.fixed[j];
                taken.fixes.emplace_back(j, 1);
                update(s);
                break;
            }
            if (taken.fixes.empty()) break;
        }
        steps.push_back(std::move(taken));
    }
    return !residual_left(s) || finish(s);
}

double cost_of_rolls(const search& s, const std::vector<double>& rolls) {
    double cost = 0;
    for (std::size_t j = 0; j < rolls.size(); ++j) cost += rolls[j] * s.types[s.patterns[j].roll_type].cost;
    return cost;
}

bool at_bound(double cost, const stock_search_settings& settings) {
    return cost <= settings.bound + cost_tolerance(settings.bound);
}

// Whether the rolls cover the demand within the stock.
bool sound(const search& s, const std::vector<double>& rolls) {
    std::vector<double> cut(s.problem.item_count + 1, 0.0), used(s.types.size(), 0.0);
    for (std::size_t j = 0; j < rolls.size(); ++j) {
        if (rolls[j] < 0 || std::fabs(rolls[j] - std::nearbyint(rolls[j])) > 1e-6) return false;
        used[s.patterns[j].roll_type] += rolls[j];
        for (int i = 1; i <= s.problem.item_count; ++i) cut[i] += rolls[j] * s.dense[j][i - 1];
    }
    for (int i = 1; i <= s.problem.item_count; ++i)
        if (cut[i] < s.problem.demands[i]) return false;
    for (std::size_t k = 0; k < s.types.size(); ++k)
        if (limited(s.types[k]) && used[k] > static_cast<double>(s.types[k].count)) return false;
    return true;
}

// lp_solve's branch and bound over every column. Sets exhaustive when it ended by itself: then no
// plan of these columns is cheaper than its own.
std::vector<double> branch_and_bound(search& s, const stock_search_settings& settings, long long nodes,
                                     bool& exhaustive) {
    exhaustive = false;
    lprec* lp = s.master.lp.get();
    const int ncol = get_Ncolumns(lp);
    for (int j = 1; j <= ncol; ++j) {
        if (!set_int(lp, j, TRUE)) {
            refuse(s, "set_int");
            return {};
        }
    }
    // Any plan at the bound is the cheapest: stop there. No cutoff from the plan in hand: lp_solve's
    // "at least better than" bound loses cheaper plans of fractional costs (found by the tests'
    // exhaustive solver), so a run to the end is what proves a plan.
    set_break_at_value(lp, settings.bound + cost_tolerance(settings.bound));
    set_bb_floorfirst(lp, BRANCH_CEILING);
    set_verbose(lp, 4);
    std::fflush(s.out);
    const long long iterations = (nodes > settings.node_limit ? 1000LL : 100LL) * (get_Nrows(lp) + ncol) + 10000;
    const int status = solve_within(lp, iterations, nodes, settings.deadline);
    set_verbose(lp, 0);
    if (!solve_succeeded(status)) return {};
    exhaustive = status == OPTIMAL;
    double* x = nullptr;
    if (!get_ptr_variables(lp, &x) || !x) {
        refuse(s, "get_ptr_variables");
        return {};
    }
    std::vector<double> rolls(x, x + ncol);
    for (double& r : rolls) r = std::nearbyint(r);
    if (!sound(s, rolls)) {
        exhaustive = false;
        return {};
    }
    return rolls;
}

}  // namespace

bool maximal_patterns(const problem_data& problem, const std::vector<roll_type>& types, int k, std::size_t limit,
                      std::vector<pattern>& patterns, const deadline_point* deadline) {
    const int n = problem.item_count;
    const double width = types[k].width;
    std::vector<int> counts(n, 0);
    bool within = true;
    long long visits = 0;
    // Depth first over the types, most pieces first; a pattern is kept where no piece of a type
    // still below its demand fits what is left.
    // Under a knife limit a pattern of that many pieces is maximal too.
    const long long knives = problem.max_pieces;
    auto visit = [&](auto&& self, int i, double room, long long pieces) -> void {
        if (!within) return;
        // Most branches end in patterns that are not maximal: the clock is read every 4096 of them.
        if (++visits % 4096 == 0 && past_deadline(deadline)) {
            within = false;
            return;
        }
        if (i > n) {
            const bool full = knives > 0 && pieces >= knives;
            for (int t = 1; t <= n && !full; ++t)
                if (counts[t - 1] < problem.demands[t] && problem.widths[t] <= room + 1e-9 * width) return;
            pattern p = pattern_of_counts(counts);
            if (p.pieces.empty()) return;
            p.roll_type = k;
            if (patterns.size() >= limit) {
                within = false;
                return;
            }
            patterns.push_back(std::move(p));
            return;
        }
        long long most = std::min<long long>(problem.demands[i],
                                             static_cast<long long>(std::floor((room + 1e-9 * width) / problem.widths[i])));
        if (knives > 0) most = std::min(most, knives - pieces);
        for (long long c = most; c >= 0 && within; --c) {
            counts[i - 1] = static_cast<int>(c);
            self(self, i + 1, room - c * problem.widths[i], pieces + c);
        }
        counts[i - 1] = 0;
    };
    visit(visit, 1, width, 0);
    return within;
}

namespace {

// How many pieces of width w, at most `most`, go into room one after the other (a piece fits where
// it is at most 1e-9 of the roll wider than what is left); room is left with what they leave. The
// same subtractions as piece by piece, so that the rooms agree to the last bit.
long long fill_stock_room(double& room, double w, double roll, long long most) {
    long long k = 0;
    while (k < most && room >= w - 1e-9 * roll) {
        room -= w;
        ++k;
    }
    return k;
}

}  // namespace

bool first_fit_stock(const problem_data& problem, const std::vector<roll_type>& types,
                     const std::vector<long long>& demand, std::vector<long long> remaining,
                     std::vector<std::pair<pattern, long long>>& rolls) {
    const int n = problem.item_count;
    std::vector<int> order;
    for (int i = 1; i <= n; ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return problem.widths[a] > problem.widths[b]; });
    // Identical open rolls in groups, in the order first fit opened them, so that the work grows
    // with the item types, not with the pieces (a demand of 10^9 is packed at once).
    struct roll_group {
        int type;
        double room;  // what each roll of the group has left
        std::vector<int> counts;
        long long rolls;
        long long knives;  // the pieces each roll may still take under a knife limit
    };
    const long long unlimited = std::numeric_limits<long long>::max();
    const long long limit = problem.max_pieces > 0 ? problem.max_pieces : unlimited;
    std::vector<roll_group> groups;
    for (int i : order) {
        const double w = problem.widths[i];
        long long left = demand[i];
        // The pieces of one type fill the open rolls in order: every roll of a group takes the
        // same, until too few are left for one; the rolls after the filled ones stay as they were.
        for (std::size_t g = 0; g < groups.size() && left > 0; ++g) {
            double after = groups[g].room;
            const long long per_roll =
                fill_stock_room(after, w, types[groups[g].type].width, std::min(left, groups[g].knives));
            if (per_roll == 0) continue;
            // per_roll is at most what is left, so at least one roll is filled.
            const long long filled = std::min(groups[g].rolls, left / per_roll);
            if (filled < groups[g].rolls) {
                roll_group rest = groups[g];
                rest.rolls -= filled;
                groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(g) + 1, rest);
                groups[g].rolls = filled;
            }
            groups[g].counts[i - 1] += static_cast<int>(per_roll);
            groups[g].room = after;
            if (groups[g].knives != unlimited) groups[g].knives -= per_roll;
            left -= filled * per_roll;
        }
        // New rolls of the cheapest stock per width that holds the piece and has rolls left: as
        // many full ones as the demand fills and the stock allows, then the next.
        while (left > 0) {
            int best = -1;
            for (std::size_t k = 0; k < types.size(); ++k) {
                if (remaining[k] == 0 || types[k].width + 1e-9 * types[k].width < w) continue;
                if (best < 0 || types[k].cost / types[k].width < types[best].cost / types[best].width)
                    best = static_cast<int>(k);
            }
            if (best < 0) return false;
            double after = types[best].width;
            const long long per_roll = fill_stock_room(after, w, types[best].width, std::min(left, limit));
            if (per_roll == 0) return false;
            long long count = left / per_roll;
            if (remaining[best] > 0) {
                count = std::min(count, remaining[best]);
                remaining[best] -= count;
            }
            roll_group fresh{best, after, std::vector<int>(n, 0), count, limit == unlimited ? unlimited : limit - per_roll};
            fresh.counts[i - 1] = static_cast<int>(per_roll);
            groups.push_back(std::move(fresh));
            left -= count * per_roll;
        }
    }
    std::map<std::pair<int, std::vector<int>>, std::size_t> seen;
    rolls.clear();
    for (const roll_group& r : groups) {
        if (r.rolls == 0) continue;
        const auto key = std::make_pair(r.type, r.counts);
        auto found = seen.find(key);
        if (found != seen.end()) {
            rolls[found->second].second += r.rolls;
            continue;
        }
        pattern p = pattern_of_counts(r.counts);
        p.roll_type = r.type;
        seen[key] = rolls.size();
        rolls.emplace_back(std::move(p), r.rolls);
    }
    return true;
}

outcome search_stock_plan(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                          stock_master& master, const std::vector<double>& labels,
                          const stock_search_settings& settings, stock_plan& result) {
    plan& r = result.result;
    search s{out, problem, types, master, labels, r.patterns, {}, {}, {}, {}, make_stock_pricing(problem, types),
             settings.price, {}};
    for (const pattern& p : r.patterns) s.dense.push_back(dense_counts(p, problem.item_count));
    s.fixed.assign(s.dense.size(), 0);
    s.residual.assign(problem.item_count + 1, 0);
    s.remaining.assign(types.size(), -1);

    std::vector<long long> best;
    double best_cost = 0;
    for (rounding rule : {rounding::whole_parts, rounding::one_roll}) {
        // The one-roll dive solves a residual problem per roll: close to the bound it seldom finds a
        // cheaper plan and costs many times the rest of the run.
        if (rule == rounding::one_roll && !best.empty() &&
            best_cost - settings.bound <= settings.one_roll_gap * settings.bound)
            break;
        const bool dived = dive(s, settings, rule);
        if (failed(s.refused)) return s.refused;
        if (dived) {
            const double cost = cost_of(s, s.fixed);
            if (best.empty() || cost < best_cost - cost_tolerance(cost)) {
                best = s.fixed;
                best_cost = cost;
            }
        }
        if ((!best.empty() && at_bound(best_cost, settings)) || past_deadline(settings.deadline)) break;
    }

    // Small instances have few maximal patterns: with all of them the branch and bound below, where
    // it ends by itself, proves its plan the cheapest there is.
    bool enumerated = false;
    if (settings.price && !(!best.empty() && at_bound(best_cost, settings)) && !past_deadline(settings.deadline)) {
        std::vector<pattern> all;
        enumerated = true;
        for (std::size_t k = 0; k < types.size() && enumerated; ++k)
            enumerated =
                maximal_patterns(problem, types, static_cast<int>(k), settings.enumeration_limit, all, settings.deadline);
        if (enumerated)
            for (const pattern& p : all)
                if (add_column(s, p) < 0) return s.refused;
    }

    report_integer_start(out);
    std::vector<double> rolls(best.begin(), best.end());
    rolls.resize(s.patterns.size(), 0.0);
    bool exhaustive = false;
    if ((best.empty() || !at_bound(best_cost, settings)) && !past_deadline(settings.deadline)) {
        std::vector<double> found =
            branch_and_bound(s, settings, enumerated ? settings.enumerated_node_limit : settings.node_limit, exhaustive);
        if (failed(s.refused)) return s.refused;
        if (!found.empty()) found.resize(s.patterns.size(), 0.0);
        if (!found.empty() && sound(s, found) && (best.empty() || cost_of_rolls(s, found) < best_cost - cost_tolerance(best_cost)))
            rolls = std::move(found);
    }
    result.search_exhaustive = enumerated && exhaustive;
    r.search_complete = !past_deadline(settings.deadline);
    r.rolls = std::move(rolls);
    return {};
}
