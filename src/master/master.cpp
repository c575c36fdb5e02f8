// Patterns as data and the master model's layout.
#include "master/master.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

outcome name_column(lprec* lp, int column) {
    char name[32];
    std::snprintf(name, sizeof name, "pat_%d", column);
    if (!set_col_name(lp, column, name)) return solver_fault("set_col_name");
    return {};
}

// The column as lp_solve takes it sparse: the objective coefficient 1.0 in row 0, then the counts.
outcome add_sparse_column(lprec* lp, const pattern& p) {
    std::vector<double> values{1.0};
    std::vector<int> rows{0};
    for (const piece_count& c : p.pieces) {
        values.push_back(c.count);
        rows.push_back(c.type);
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
        if (column[i] > 1e-6) p.pieces.push_back({static_cast<int>(i), clamped_count(column[i])});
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

bool within_roll(const problem_data& problem, double used) {
    return used <= pattern_capacity(problem.roll_width);
}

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

lp_handle build_master_model(const problem_data& problem, const pattern_set& patterns, outcome* refused) {
    const int n = problem.item_count;
    lp_handle lp(make_lp(n, 0));
    outcome built = lp ? outcome{} : solver_fault("make_lp");
    if (lp) set_verbose(lp.get(), 0);
    for (std::size_t j = 0; j < patterns.patterns.size() && !failed(built); ++j) {
        const int col = static_cast<int>(j) + 1;
        built = add_sparse_column(lp.get(), patterns.patterns[j]);
        if (!failed(built)) built = name_column(lp.get(), col);
        if (!failed(built) && patterns.upper_bounds[j] >= 0.0)
            built = bound_column(lp.get(), col, patterns.upper_bounds[j]);
    }
    for (int i = 1; i <= n && !failed(built); ++i) {
        if (!set_constr_type(lp.get(), i, GE)) built = solver_fault("set_constr_type");
        else if (!set_rh(lp.get(), i, problem.demands[i])) built = solver_fault("set_rh");
    }
    if (failed(built)) lp.reset();
    if (refused) *refused = built;
    return lp;
}

outcome add_pattern_column(const problem_data& problem, lprec* lp, int column, const pattern& p) {
    outcome added = add_sparse_column(lp, p);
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
        if (fit > 1e-6) p.pieces.push_back({j, clamped_count(fit)});
        patterns.upper_bounds.push_back(pattern_upper_bound(problem, p));
        patterns.patterns.push_back(std::move(p));
    }
    return patterns;
}
