// The report: every progress and result line of a run.
#include "report/report.h"

#include <cmath>
#include <cstdlib>

namespace {

// " WIDTH:COUNT" for each type of the pattern; returns the characters printed.
int print_pieces(std::FILE* out, const problem_data& problem, const pattern& p) {
    int printed = 0;
    // The widths in problem carry the kerf, so it comes off again to show the width as ordered.
    // The characters are summed because report_priced_pattern pads its row by what has been
    // printed.
    for (const piece_count& c : p.pieces)
        printed += std::fprintf(out, " %s:%d", width_text(problem.widths[c.type] - problem.kerf).c_str(), c.count);
    return printed;
}

// Any roll count other than zero makes a pattern used, the same test that picks the rows of
// report_verdict_and_rolls, so the summary's count agrees with the rows listed below it.
int used_patterns(const plan& p) {
    int used = 0;
    for (double r : p.rolls)
        if (r != 0) ++used;
    return used;
}

}  // namespace

void report_model_header(std::FILE* out, const char* name) { std::fprintf(out, "%s\n", name); }

// A try that improved gets two lines, the second repeating its roll count.
void report_fill_tries(std::FILE* out, const std::vector<fill_try>& tries) {
    for (const fill_try& t : tries) {
        std::fprintf(out, "Rols: %d\n", t.rolls);
        if (t.improved) std::fprintf(out, "Improved: %d %d\n", t.rolls, t.distinct);
    }
}

// Numbers start at 1 and follow the position in the vector: the pattern at index 0 is pat_1, as in
// the rolls listed at the end of the report.
void print_patterns(std::FILE* out, const problem_data& problem, const std::vector<pattern>& patterns) {
    for (std::size_t j = 0; j < patterns.size(); ++j) {
        std::fprintf(out, "pat_%zu:", j + 1);
        print_pieces(out, problem, patterns[j]);
        std::fprintf(out, "\n");
    }
}

void report_starting_model(std::FILE* out, const problem_data& problem, const pattern_set& patterns) {
    print_patterns(out, problem, patterns.patterns);
    std::fprintf(out, "\n");
}

// The returned length counts the line end too and is what report_priced_pattern expects as
// status_length. A relaxation of 12.5 after 3 seconds gives 35 characters, newline included.
int report_status_line(std::FILE* out, double relaxation, double seconds) {
    return std::fprintf(out, "suboptimal solution: %g, time: %.0f\n", relaxation, seconds);
}

void report_knapsack_time(std::FILE* out, double seconds) {
    std::fprintf(out, "knapsack solving time: %.f\n", seconds);
}

namespace {

// "pat_N:" or, with several roll types, "pat_N [WIDTH]:"; returns the characters printed.
int print_pattern_head(std::FILE* out, int number, const pattern& p, const std::vector<double>& roll_labels) {
    // Empty labels stand for a run with one roll width. Otherwise the pattern's roll_type indexes
    // the labels, so it must be below their number.
    if (roll_labels.empty()) return std::fprintf(out, "pat_%d:", number);
    return std::fprintf(out, "pat_%d [%s]:", number, width_text(roll_labels[p.roll_type]).c_str());
}

}  // namespace

// Prints the pattern as one row and fills it with blanks up to the length of the status line. With
// a status_length of 35 and a row of 11 characters, 24 blanks follow.
void report_priced_pattern(std::FILE* out, const problem_data& problem, int number, const pattern& p,
                           int status_length, const std::vector<double>& roll_labels) {
    // The carriage return is not counted: the line end of the status line is.
    std::fputs("\r", out);
    int s = status_length;
    s -= print_pattern_head(out, number, p, roll_labels);
    s -= print_pieces(out, problem, p);
    // A row longer than the status line leaves s negative, and printf reads a negative width
    // argument as left-justify with its absolute value: -5 would print five blanks instead of
    // none.
    if (s < 0) s = 0;
    // An empty string in a field of width s gives exactly s blanks; at 0 just the line end is
    // left.
    std::fprintf(out, "%*.*s\n", s, s, "");
}

// The row of report_priced_pattern without the carriage return and the padding, for lists that
// have no status line to cover.
void report_search_pattern(std::FILE* out, const problem_data& problem, int number, const pattern& p,
                           const std::vector<double>& roll_labels) {
    print_pattern_head(out, number, p, roll_labels);
    print_pieces(out, problem, p);
    std::fprintf(out, "\n");
}

void report_relaxation(std::FILE* out, const plan& p, bool stop_after_one) {
    // The word "optimal" depends on pricing having converged; any other ending, a proven bound
    // included, prints the value without it.
    std::fprintf(out, "\n%srelaxed solution = %g.", p.ended == pricing_end::converged ? "optimal " : "",
                 p.relaxation);
    // The pricing value is shown less one, so 1.25 prints as 0.25. The line end is printed apart
    // because this part may be missing.
    if (!stop_after_one) std::fprintf(out, " marginal cost = %g", p.pricing_value - 1);
    std::fprintf(out, "\n");
}

void report_integer_start(std::FILE* out) { std::fprintf(out, "Solving for integer...\n"); }

void report_setups_start(std::FILE* out) { std::fprintf(out, "Fewer set-ups...\n"); }

void report_integer_time(std::FILE* out, double seconds) { std::fprintf(out, "time: %.f\n", seconds); }

namespace {

// The end of the summary line under "/k:" and "/s": "; at most K pieces a pattern", then "; N
// set-ups", with "/s:COST" their cost and the total (cost is the plan's rolls, or its cost with
// several roll types).
void report_setups(std::FILE* out, const plan& p, double cost) {
    // The two parts are independent: a knife limit shows without set-ups and the other way round,
    // and 0 means no limit.
    if (p.knife_limit > 0)
        std::fprintf(out, "; at most %s piece%s a pattern", count_text(static_cast<double>(p.knife_limit)).c_str(),
                     p.knife_limit == 1 ? "" : "s");
    if (!p.setups) return;
    const int used = used_patterns(p);
    std::fprintf(out, "; %d set-up%s", used, used == 1 ? "" : "s");
    // The total adds the set-ups to the cost passed in: cost 20 with 3 set-ups at 0.5 each prints
    // 21.5.
    if (p.setup_cost > 0)
        std::fprintf(out, " at %s each, total %s", width_text(p.setup_cost).c_str(),
                     width_text(cost + p.setup_cost * used).c_str());
}

// The verdict, then the rolls of each used pattern and the empty line that ends the report.
void report_verdict_and_rolls(std::FILE* out, const plan& p, bool proven) {
    if (proven)
        std::fprintf(out, "This should be the most optimal solution\n");
    else
        std::fprintf(out, "This may not be the most optimal solution\n");
    // A "/b" run says what proves its plan, or how far its tree got.
    if (p.names_proof) {
        // plan_proof is asked only for a proven plan; an unproven one goes straight to the none
        // case, whatever its search did.
        switch (proven ? plan_proof(p) : proof_kind::none) {
            case proof_kind::bound: std::fprintf(out, "Proof: the relaxation's bound, rounded up\n"); break;
            case proof_kind::exact_search: std::fprintf(out, "Proof: the exact search over every pattern\n"); break;
            case proof_kind::cuts:
                std::fprintf(out, "Proof: the relaxation's bound with %d cuts, rounded up\n", p.cuts);
                break;
            case proof_kind::tree:
                // A positive gap_patterns means the tree ran over that restricted set of patterns,
                // so the line names its size beside the nodes.
                if (p.gap_patterns > 0)
                    std::fprintf(out, "Proof: the search tree over the %lld patterns a cheaper plan may cut, every node closed (%lld nodes)\n",
                                 p.gap_patterns, p.tree_nodes);
                else
                    std::fprintf(out, "Proof: the search tree, every node closed (%lld nodes)\n", p.tree_nodes);
                break;
            case proof_kind::least_cost:
                std::fprintf(out, "Proof: the least cost whole rolls add up to at or above the relaxation's bound\n");
                break;
            case proof_kind::climb:
                std::fprintf(out, "Proof: the searches for an exact cut at the %d total%s whole rolls add up to between the relaxation's bound and its cost, every node closed (%lld nodes)\n",
                             p.climb_totals, p.climb_totals == 1 ? "" : "s", p.climb_nodes);
                break;
            case proof_kind::completion:
                std::fprintf(out, "Proof: the complete packing searches at the %d total%s whole rolls add up to between the relaxation's bound and its cost, every node closed (%lld nodes)\n",
                             p.completion_totals, p.completion_totals == 1 ? "" : "s", p.completion_nodes);
                break;
            case proof_kind::none:
                // Without a proof the line tells how far the tree got; with no nodes there is
                // nothing to tell and no line appears.
                if (p.tree_nodes > 0) std::fprintf(out, "Search tree: %lld nodes, not exhausted\n", p.tree_nodes);
                break;
        }
    }
    std::fprintf(out, "Rolls per used pattern:\n");
    // Unused patterns are skipped but keep their numbers: rolls of 3, 0 and 2 print pat_1 and
    // pat_3.
    for (std::size_t j = 0; j < p.rolls.size(); ++j)
        if (p.rolls[j] != 0) std::fprintf(out, "pat_%zu: %s\n", j + 1, count_text(p.rolls[j]).c_str());
    std::fprintf(out, "\n");
}

}  // namespace

void report_plan(std::FILE* out, const plan& p, bool stop_after_one, const std::vector<double>& roll_labels) {
    // The leading "optimal" follows stop_after_one alone; whether the plan is proven is said by
    // the verdict line further down.
    std::fprintf(out, "%ssolution: %s rolls, %zu patterns, %d used, %d passes", stop_after_one ? "" : "optimal ",
                 count_text(p.total_rolls).c_str(), p.patterns.size(), used_patterns(p), p.passes);
    if (!roll_labels.empty()) {
        // The single-width summary as it is, then the cost and the rolls by width after a
        // semicolon, so that a reader of the one keeps reading the other.
        std::vector<double> by_type(roll_labels.size(), 0.0);
        // Both sizes bound the loop, as in summarize_plan, so a pattern without a roll count adds
        // nothing. Each roll_type must index roll_labels, which sizes by_type.
        for (std::size_t j = 0; j < p.patterns.size() && j < p.rolls.size(); ++j)
            by_type[p.patterns[j].roll_type] += p.rolls[j];
        std::fprintf(out, "; cost %s; rolls by width", cost_text(p.total_cost).c_str());
        for (std::size_t k = 0; k < roll_labels.size(); ++k)
            std::fprintf(out, " %s:%s", width_text(roll_labels[k]).c_str(), count_text(by_type[k]).c_str());
    }
    // Set-up costs are added to rolls when there is one roll width and to the plan's cost when
    // there are several.
    report_setups(out, p, roll_labels.empty() ? p.total_rolls : p.total_cost);
    std::fprintf(out, "\n");
    report_verdict_and_rolls(out, p, plan_proven_optimal(p));
}

void report_stock_starting_model(std::FILE* out, const problem_data& problem, const pattern_set& patterns,
                                 double roll_width) {
    const std::vector<double> labels{roll_width};
    for (std::size_t j = 0; j < patterns.patterns.size(); ++j) {
        // A copy is changed, as the caller's patterns are const. Its roll_type becomes 0 because
        // labels holds a single width, and any other index would read past its end.
        pattern p = patterns.patterns[j];
        p.roll_type = 0;
        report_search_pattern(out, problem, static_cast<int>(j) + 1, p, labels);
    }
    std::fprintf(out, "\n");
}

void report_stock_columns(std::FILE* out, const problem_data& problem, const std::vector<pattern>& patterns,
                          int first_number, const std::vector<double>& roll_labels) {
    // An empty list prints nothing at all, not even the closing blank line.
    if (patterns.empty()) return;
    // Numbering continues from first_number: 8 with three patterns gives pat_8 to pat_10.
    for (std::size_t j = 0; j < patterns.size(); ++j)
        report_search_pattern(out, problem, first_number + static_cast<int>(j), patterns[j], roll_labels);
    std::fprintf(out, "\n");
}

namespace {

// " pat_N PIECES" for each part, comma-separated; " none" for no part.
void print_parts(std::FILE* out, const std::vector<std::pair<int, double>>& parts) {
    if (parts.empty()) std::fprintf(out, " none");
    for (std::size_t k = 0; k < parts.size(); ++k)
        std::fprintf(out, "%s pat_%d %s", k == 0 ? "" : ",", parts[k].first, count_text(parts[k].second).c_str());
}

}  // namespace

// Relies on summarize_plan having shared out the pieces. The summary's orders point into the
// instance as read, which must still be alive here.
void report_orders(std::FILE* out, const plan_summary& summary) {
    std::fprintf(out, "Pieces per order:\n");
    for (const order_total& total : summary.orders) {
        const order_item& item = *total.item;
        std::fprintf(out, "%s: %s of width %s", order_item_name(item).c_str(), count_text(total.cut).c_str(),
                     width_text(item.width).c_str());
        if (item.has_tolerance) std::fprintf(out, " (%lld to %lld)", item.min, item.max);
        std::fprintf(out, ":");
        // An order that got no pieces still has its line, ending in "none".
        print_parts(out, total.patterns);
        std::fprintf(out, "\n");
    }
    // The summary keeps surplus per piece line and as one grand total, so it is gathered again
    // here by item type. The item numbers can be compared because summarize_plan renamed both
    // sides to the first order item of the width.
    for (const item_total& type : summary.items) {
        std::vector<std::pair<int, double>> parts;
        double surplus = 0;
        for (const used_pattern& used : summary.patterns)
            for (const piece_line& piece : used.pieces)
                if (piece.item == type.item && piece.surplus > 0) {
                    parts.push_back({used.number, piece.surplus});
                    surplus += piece.surplus;
                }
        // A type whose pieces all went to orders gets no line, so "none" never shows up here.
        if (parts.empty()) continue;
        std::fprintf(out, "beyond every order: %s of width %s:", count_text(surplus).c_str(), width_text(type.width).c_str());
        print_parts(out, parts);
        std::fprintf(out, "\n");
    }
}
