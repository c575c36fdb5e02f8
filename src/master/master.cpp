// Patterns as data and the master model's layout.
#include "master/master.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "problem/limits.h"

namespace {

outcome name_column(lprec* lp, int column) {
    char name[32];
    std::snprintf(name, sizeof name, "pat_%d", column);
    if (!set_col_name(lp, column, name)) return solver_fault("set_col_name");
    return {};
}

// The column as lp_solve takes it sparse: its roll type's cost in row 0, the counts, then 1 in its
// roll type's stock row where it has one.
outcome add_sparse_column(lprec* lp, const std::vector<roll_type>& types, int n, const pattern& p) {
    const double cost = types.empty() ? 1.0 : types[p.roll_type].cost;
    std::vector<double> values{cost};
    std::vector<int> rows{0};
    for (const piece_count& c : p.pieces) {
        values.push_back(c.count);
        rows.push_back(c.type);
    }
    if (const int row = types.empty() ? 0 : stock_row(types, n, p.roll_type)) {
        values.push_back(1.0);
        rows.push_back(row);
    }
    if (!add_columnex(lp, static_cast<int>(values.size()), values.data(), rows.data()))
        return solver_fault("add_columnex");
    return {};
}

outcome bound_column(lprec* lp, int column, double bound) {
    if (!set_upbo(lp, column, bound)) return solver_fault("set_upbo");
    return {};
}

}  // namespace

// Clamped so that a wild value cannot overflow.
int clamped_count(double x) {
    if (!(x > 0)) return 0;
    if (!(x < INT_MAX)) return INT_MAX;
    return static_cast<int>(x);
}

bool limited(const roll_type& type) { return type.count >= 0; }

double roll_type_label(const problem_data& problem, const roll_type& type) {
    return type.written_width > 0 ? type.written_width : type.width - problem.kerf;
}

std::vector<roll_type> file_roll_only(const problem_data& problem) { return {{problem.roll_width, 1.0, -1}}; }

problem_data problem_on_roll(const problem_data& problem, const roll_type& type, std::vector<int>* too_wide) {
    problem_data on = problem;
    on.roll_width = type.width;
    if (too_wide) too_wide->clear();
    for (int i = 1; i <= on.item_count; ++i) {
        if (fits_width(on.widths[i], type.width)) continue;
        on.widths[i] = type.width;
        if (too_wide) too_wide->push_back(i);
    }
    return on;
}

bool fits_width(double used, double width) { return used <= pattern_capacity(width); }

int stock_row(const std::vector<roll_type>& types, int n, int k) {
    if (!limited(types[k])) return 0;
    int row = n;
    for (int t = 0; t <= k; ++t) row += limited(types[t]) ? 1 : 0;
    return row;
}

bool operator==(const pattern& a, const pattern& b) {
    if (a.roll_type != b.roll_type || a.pieces.size() != b.pieces.size()) return false;
    for (std::size_t k = 0; k < a.pieces.size(); ++k)
        if (a.pieces[k].type != b.pieces[k].type || a.pieces[k].count != b.pieces[k].count) return false;
    return true;
}

std::size_t pattern_hash::operator()(const pattern& p) const {
    std::size_t h = static_cast<std::size_t>(p.roll_type);
    for (const piece_count& c : p.pieces)
        h = (h * 1000003u) ^ (static_cast<std::size_t>(c.type) * 2654435761u + static_cast<std::size_t>(c.count));
    return h;
}

pattern_index index_patterns(const std::vector<pattern>& patterns) {
    pattern_index index;
    for (std::size_t j = 0; j < patterns.size(); ++j) index.emplace(patterns[j], static_cast<int>(j));
    return index;
}

pattern pattern_of_counts(const std::vector<int>& counts) {
    pattern p;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0) p.pieces.push_back({static_cast<int>(i) + 1, counts[i]});
    return p;
}

pattern pattern_of_column(const std::vector<double>& column) {
    pattern p;
    for (std::size_t i = 1; i < column.size(); ++i)
        if (column[i] > whole_slack) p.pieces.push_back({static_cast<int>(i), clamped_count(column[i])});
    return p;
}

double pattern_upper_bound(const problem_data& problem, const pattern& p) {
    double ub = 0.0;
    for (const piece_count& c : p.pieces) {
        // Already whole, so truncating it to an integer would change nothing; kept as a real so
        // that no quotient, however large, can overflow an integer type.
        const double t = std::ceil(problem.demands[c.type] / static_cast<double>(c.count));
        if (t > ub) ub = t;
    }
    return ub;
}

namespace {

double counts_width(const problem_data& problem, const std::vector<int>& counts) {
    double used = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) used += counts[i] * problem.widths[i + 1];
    return used;
}

bool within_roll(const problem_data& problem, double used) { return fits_width(used, problem.roll_width); }

long long counts_pieces(const std::vector<int>& counts) {
    long long pieces = 0;
    for (int c : counts) pieces += c;
    return pieces;
}

}  // namespace

bool within_knife_limit(const problem_data& problem, long long pieces) {
    return problem.max_pieces <= 0 || pieces <= problem.max_pieces;
}

bool pattern_fits(const problem_data& problem, const pattern& p) {
    double used = 0;
    long long pieces = 0;
    for (const piece_count& c : p.pieces) {
        used += c.count * problem.widths[c.type];
        pieces += c.count;
    }
    return within_roll(problem, used) && within_knife_limit(problem, pieces);
}

bool pattern_fits(const problem_data& problem, const std::vector<roll_type>& types, const pattern& p) {
    if (p.roll_type < 0 || p.roll_type >= static_cast<int>(types.size())) return false;
    double used = 0;
    long long pieces = 0;
    for (const piece_count& c : p.pieces) {
        used += c.count * problem.widths[c.type];
        pieces += c.count;
    }
    return fits_width(used, types[p.roll_type].width) && within_knife_limit(problem, pieces);
}

bool counts_fit(const problem_data& problem, const std::vector<int>& counts) {
    return within_roll(problem, counts_width(problem, counts)) && within_knife_limit(problem, counts_pieces(counts));
}

bool fit_counts_to_roll(const problem_data& problem, const double* duals, std::vector<int>& counts) {
    bool changed = false;
    while (!within_roll(problem, counts_width(problem, counts)) ||
           !within_knife_limit(problem, counts_pieces(counts))) {
        std::size_t worst = counts.size();
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (counts[i] <= 0) continue;
            if (worst == counts.size() ||
                duals[i + 1] / problem.widths[i + 1] <= duals[worst + 1] / problem.widths[worst + 1])
                worst = i;
        }
        if (worst == counts.size()) break;  // nothing left to take away
        --counts[worst];
        changed = true;
    }
    return changed;
}

lp_handle build_master_model(const problem_data& problem, const pattern_set& patterns,
                             const std::vector<roll_type>& types, outcome* refused) {
    const int n = problem.item_count;
    int rows = n;
    for (const roll_type& type : types) rows += limited(type) ? 1 : 0;
    lp_handle lp(make_lp(rows, 0));
    outcome built = lp ? outcome{} : solver_fault("make_lp");
    if (lp) set_verbose(lp.get(), 0);
    for (std::size_t j = 0; j < patterns.patterns.size() && !failed(built); ++j) {
        const int col = static_cast<int>(j) + 1;
        built = add_sparse_column(lp.get(), types, n, patterns.patterns[j]);
        if (!failed(built)) built = name_column(lp.get(), col);
        if (!failed(built) && patterns.upper_bounds[j] >= 0.0)
            built = bound_column(lp.get(), col, patterns.upper_bounds[j]);
    }
    for (int i = 1; i <= n && !failed(built); ++i) {
        if (!set_constr_type(lp.get(), i, GE)) built = solver_fault("set_constr_type");
        else if (!set_rh(lp.get(), i, problem.demands[i])) built = solver_fault("set_rh");
        else if (demand_max(problem, i) != unbounded_demand && demand_max(problem, i) > problem.demands[i] &&
                 !set_rh_range(lp.get(), i, static_cast<double>(demand_max(problem, i)) - problem.demands[i]))
            built = solver_fault("set_rh_range");
    }
    for (std::size_t k = 0; k < types.size() && !failed(built); ++k) {
        const int row = stock_row(types, n, static_cast<int>(k));
        if (!row) continue;
        if (!set_constr_type(lp.get(), row, LE)) built = solver_fault("set_constr_type");
        else if (!set_rh(lp.get(), row, static_cast<double>(types[k].count))) built = solver_fault("set_rh");
    }
    if (failed(built)) lp.reset();
    if (refused) *refused = built;
    return lp;
}

outcome add_pattern_column(const problem_data& problem, const std::vector<roll_type>& types, lprec* lp, int column,
                           const pattern& p) {
    outcome added = add_sparse_column(lp, types, problem.item_count, p);
    if (!failed(added)) added = name_column(lp, column);
    if (!failed(added)) added = bound_column(lp, column, pattern_upper_bound(problem, p));
    return added;
}

pattern_set one_cut_patterns(const problem_data& problem) {
    const int n = problem.item_count;
    pattern_set patterns;
    for (int j = 1; j <= n; ++j) {
        pattern p;
        double fit = std::floor(problem.roll_width / problem.widths[j]);
        if (problem.max_pieces > 0) fit = std::min(fit, static_cast<double>(problem.max_pieces));
        if (fit > whole_slack) p.pieces.push_back({j, clamped_count(fit)});
        patterns.upper_bounds.push_back(pattern_upper_bound(problem, p));
        patterns.patterns.push_back(std::move(p));
    }
    return patterns;
}

outcome relax_demand_maxima(const problem_data& problem, lprec* lp) {
    for (int i = 1; i <= problem.item_count; ++i)
        if (demand_max(problem, i) != unbounded_demand && demand_max(problem, i) > problem.demands[i] &&
            !set_rh_range(lp, i, get_infinite(lp)))
            return solver_fault("set_rh_range");
    return {};
}
