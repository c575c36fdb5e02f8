// The search for a plan that cuts the demand exactly: a branch and bound over a fixed list of
// patterns whose nodes are closed by bounds computed here from their programs' duals, never by a
// solver's verdict alone.
#include "search/exact_cover.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "plan/plan.h"
#include "problem/limits.h"

namespace {

// A node: what it fixes and what it still allows.
struct cover_node {
    std::vector<long long> open;   // 1..n, the demand left
    std::vector<long long> stock;  // per roll type, the rolls left; below 0 for unlimited
    std::vector<long long> cap;    // per pattern, the most rolls more its plans may cut; -1 for any
    std::vector<long long> taken;  // per pattern, the rolls fixed
    double spent = 0;              // the cost of the rolls fixed
};

// The most rolls more of pattern j the node allows: its cap, the open demand and the stock left.
long long allowed(const cover_node& node, const pattern& p, std::size_t j) {
    long long most = node.cap[j] < 0 ? LLONG_MAX : node.cap[j];
    for (const piece_count& c : p.pieces) most = std::min(most, node.open[c.type] / c.count);
    if (node.stock[p.roll_type] >= 0) most = std::min(most, node.stock[p.roll_type]);
    return most;
}

void take(cover_node& node, const pattern& p, std::size_t j, long long rolls, double cost) {
    for (const piece_count& c : p.pieces) node.open[c.type] -= rolls * c.count;
    if (node.stock[p.roll_type] >= 0) node.stock[p.roll_type] -= rolls;
    if (node.cap[j] >= 0) node.cap[j] -= rolls;
    node.taken[j] += rolls;
    node.spent += static_cast<double>(rolls) * cost;
}

// The model of every node: a row per type (an equality), one per limited roll type (at most its
// rolls left), a column per pattern at its roll's cost, and two columns per type row that let it
// miss its demand either way at cover_artificial_cost times the dearest roll's cost, so that every
// node's program has a solution and duals.
lp_handle cover_model(const problem_data& problem, const std::vector<roll_type>& types,
                      const std::vector<pattern>& patterns, std::vector<int>& stock_rows, outcome& refused) {
    const int n = problem.item_count;
    stock_rows.assign(types.size(), 0);
    int rows = n;
    for (std::size_t k = 0; k < types.size(); ++k)
        if (limited(types[k])) stock_rows[k] = ++rows;
    lp_handle lp(make_lp(rows, 0));
    if (!lp) {
        refused = solver_fault("make_lp");
        return {};
    }
    set_verbose(lp.get(), 0);
    set_minim(lp.get());
    for (int row = 1; row <= rows; ++row)
        if (!set_constr_type(lp.get(), row, row <= n ? EQ : LE)) {
            refused = solver_fault("set_constr_type");
            return {};
        }
    double dearest = 0;
    for (const roll_type& t : types) dearest = std::max(dearest, t.cost);
    std::vector<REAL> values;
    std::vector<int> at;
    for (const pattern& p : patterns) {
        values.assign(1, types[p.roll_type].cost);
        at.assign(1, 0);
        for (const piece_count& c : p.pieces) {
            values.push_back(c.count);
            at.push_back(c.type);
        }
        if (stock_rows[p.roll_type] > 0) {
            values.push_back(1);
            at.push_back(stock_rows[p.roll_type]);
        }
        if (!add_columnex(lp.get(), static_cast<int>(values.size()), values.data(), at.data())) {
            refused = solver_fault("add_columnex");
            return {};
        }
    }
    for (int i = 1; i <= n; ++i) {
        for (const double side : {1.0, -1.0}) {
            REAL miss[] = {cover_artificial_cost * dearest, side};
            int miss_at[] = {0, i};
            if (!add_columnex(lp.get(), 2, miss, miss_at)) {
                refused = solver_fault("add_columnex");
                return {};
            }
        }
    }
    return lp;
}

// The least cost of any plan of the node that cuts its open demand exactly, from the duals of its
// program's last solve: y free on the type rows, mu at most 0 on the stock rows (clamped there),
// every column's reduced cost against them counted at its upper bound where below 0. It holds for
// any duals, whatever the solve returned; `size` is the sum of its terms' magnitudes.
double lagrangian_bound(const cover_node& node, const std::vector<roll_type>& types,
                        const std::vector<pattern>& patterns, const std::vector<long long>& upper,
                        const std::vector<int>& stock_rows, const REAL* duals, double& size) {
    double bound = 0;
    size = 0;
    auto add = [&](double term) {
        bound += term;
        size += std::fabs(term);
    };
    for (std::size_t i = 1; i < node.open.size(); ++i) add(static_cast<double>(node.open[i]) * duals[i]);
    auto mu = [&](int k) { return stock_rows[k] > 0 ? std::min(0.0, duals[stock_rows[k]]) : 0.0; };
    for (std::size_t k = 0; k < types.size(); ++k)
        if (stock_rows[k] > 0) add(static_cast<double>(node.stock[k]) * mu(static_cast<int>(k)));
    for (std::size_t j = 0; j < patterns.size(); ++j) {
        if (upper[j] <= 0) continue;
        const pattern& p = patterns[j];
        double reduced = types[p.roll_type].cost - mu(p.roll_type);
        for (const piece_count& c : p.pieces) reduced -= c.count * duals[c.type];
        if (reduced < 0) add(static_cast<double>(upper[j]) * reduced);
    }
    return bound;
}

}  // namespace

// Depth first, the left child (more rolls fixed) before the right one: a plan, where there is one,
// is found along the program's own solutions. Each node's program starts from the last one's
// basis, which lp_solve keeps where only right-hand sides and bounds change.
cover_result cover_exactly(const problem_data& problem, const std::vector<roll_type>& types,
                           const std::vector<pattern>& patterns, double target, const cover_limits& limits) {
    cover_result result;
    const int n = problem.item_count;
    std::vector<int> stock_rows;
    lp_handle lp = cover_model(problem, types, patterns, stock_rows, result.refused);
    if (!lp) return result;
    if (limits.anti_degenerate) {
        set_pivoting(lp.get(), PRICER_DANTZIG);
        set_anti_degen(lp.get(), ANTIDEGEN_STALLING);
    }
    const std::size_t columns = patterns.size();
    cover_node root;
    root.open.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) root.open[i] = problem.demands[i];
    for (const roll_type& t : types) root.stock.push_back(limited(t) ? t.count : -1);
    root.cap.assign(columns, -1);
    root.taken.assign(columns, 0);
    std::vector<cover_node> waiting{root};
    std::vector<long long> upper(columns);
    std::vector<char> cut(n + 1);
    while (!waiting.empty()) {
        cover_node node = std::move(waiting.back());
        waiting.pop_back();
        if (node.spent > target + cost_tolerance(target)) continue;
        if (std::all_of(node.open.begin() + 1, node.open.end(), [](long long d) { return d == 0; })) {
            result.rolls = std::move(node.taken);
            return result;
        }
        if (result.nodes >= limits.nodes || past_deadline(limits.deadline)) return result;
        ++result.nodes;
        std::fill(cut.begin(), cut.end(), 0);
        for (std::size_t j = 0; j < columns; ++j) {
            upper[j] = allowed(node, patterns[j], j);
            if (upper[j] > 0)
                for (const piece_count& c : patterns[j].pieces) cut[c.type] = 1;
        }
        bool stranded = false;
        for (int i = 1; i <= n && !stranded; ++i) stranded = node.open[i] > 0 && !cut[i];
        if (stranded) continue;

        lprec* model = lp.get();
        bool set = true;
        for (int i = 1; i <= n; ++i) set = set && set_rh(model, i, static_cast<double>(node.open[i]));
        for (std::size_t k = 0; k < types.size(); ++k)
            if (stock_rows[k] > 0) set = set && set_rh(model, stock_rows[k], static_cast<double>(node.stock[k]));
        if (!set) {
            result.refused = solver_fault("set_rh");
            return result;
        }
        for (std::size_t j = 0; j < columns; ++j)
            if (!set_upbo(model, static_cast<int>(j) + 1, static_cast<double>(upper[j]))) {
                result.refused = solver_fault("set_upbo");
                return result;
            }
        // Any other end (the iterations spent, the deadline, a numerical failure) leaves the node
        // unsearched: the search claims nothing then.
        if (solve_within(model, limits.iterations, 0, limits.deadline) != OPTIMAL) return result;
        REAL* duals = nullptr;
        REAL* x = nullptr;
        if (!get_ptr_dual_solution(model, &duals) || !duals) {
            result.refused = solver_fault("get_ptr_dual_solution");
            return result;
        }
        double size = 0;
        const double bound = lagrangian_bound(node, types, patterns, upper, stock_rows, duals, size);
        if (node.spent + bound > target + cover_bound_slack * (size + std::fabs(node.spent) + std::fabs(target)))
            continue;
        if (!get_ptr_variables(model, &x) || !x) {
            result.refused = solver_fault("get_ptr_variables");
            return result;
        }
        std::size_t branch = columns;
        for (std::size_t j = 0; j < columns && branch == columns; ++j)
            if (std::fabs(x[j] - std::round(x[j])) > whole_slack) branch = j;
        if (branch < columns) {
            // At most the rolls rounded down, or at least them rounded up, fixed.
            cover_node fewer = node;
            fewer.cap[branch] = static_cast<long long>(std::floor(x[branch]));
            const long long more = static_cast<long long>(std::ceil(x[branch]));
            waiting.push_back(std::move(fewer));
            if (more <= upper[branch]) {
                take(node, patterns[branch], branch, more, types[patterns[branch].roll_type].cost);
                waiting.push_back(std::move(node));
            }
            continue;
        }
        // A whole solution: the plan where it cuts the open demand exactly (its node then closes
        // as a leaf: every demand met, cost checked above); otherwise, as where the program misses
        // some demand at whole rolls, the node branches on the open type fewest patterns left cut,
        // a child for each of them in order, each the first that cuts it in its plans (the ones
        // before it cut no more rolls there).
        cover_node whole = node;
        for (std::size_t j = 0; j < columns; ++j) {
            const long long rolls = std::llround(x[j]);
            if (rolls > 0 && rolls <= allowed(whole, patterns[j], j))
                take(whole, patterns[j], j, rolls, types[patterns[j].roll_type].cost);
        }
        if (std::all_of(whole.open.begin() + 1, whole.open.end(), [](long long d) { return d == 0; })) {
            waiting.push_back(std::move(whole));
            continue;
        }
        int fewest = 0;
        long long fewest_count = LLONG_MAX;
        for (int i = 1; i <= n; ++i) {
            if (node.open[i] == 0) continue;
            long long count = 0;
            for (std::size_t j = 0; j < columns; ++j)
                if (upper[j] > 0)
                    for (const piece_count& c : patterns[j].pieces) count += c.type == i;
            if (count < fewest_count) {
                fewest = i;
                fewest_count = count;
            }
        }
        std::vector<std::size_t> cutting;
        for (std::size_t j = 0; j < columns; ++j)
            if (upper[j] > 0)
                for (const piece_count& c : patterns[j].pieces)
                    if (c.type == fewest) cutting.push_back(j);
        std::vector<cover_node> children;
        for (std::size_t j : cutting) {
            cover_node child = node;
            take(child, patterns[j], j, 1, types[patterns[j].roll_type].cost);
            children.push_back(std::move(child));
            node.cap[j] = 0;
        }
        for (auto child = children.rbegin(); child != children.rend(); ++child) waiting.push_back(std::move(*child));
    }
    result.exhausted = true;
    return result;
}
