// The starting-model builders of the option table.
#include "run/starting_model.h"

#include "colgen/report.h"
#include "heuristics/chvatal.h"
#include "heuristics/ffd.h"
#include "master/master.h"

namespace {

lp_handle list_starting_model(std::FILE* out, const problem_data& problem, const pattern_set& patterns) {
    lp_handle lp = build_master_model(problem, patterns);
    report_starting_model(out, problem, patterns);
    return lp;
}

}  // namespace

lp_handle one_cut_model(std::FILE* out, const problem_data& problem) {
    report_model_header(out, "1 cut starting model");
    return list_starting_model(out, problem, one_cut_patterns(problem));
}

lp_handle chvatal_model(std::FILE* out, problem_data& problem) {
    report_model_header(out, "chvatal starting model");
    sort_items_by_width(problem, width_descending);
    return list_starting_model(out, problem, chvatal_patterns(problem));
}

lp_handle ffd_model(std::FILE* out, problem_data& problem) {
    report_model_header(out, "first fit decreasing starting model");
    sort_items_by_width(problem, width_descending);
    return list_starting_model(out, problem, ffd_patterns(problem));
}

lp_handle random_fill_model(std::FILE* out, problem_data& problem, draw_state& draws,
                            const std::chrono::steady_clock::time_point* deadline) {
    report_model_header(out, "Randfill starting model");
    sort_items_by_width(problem, width_ascending);
    const random_fill_result fill = random_fill_patterns(problem, draws, deadline);
    report_fill_tries(out, fill.tries);
    lp_handle lp = list_starting_model(out, problem, fill.patterns);
    if (lp) set_break_at_value(lp.get(), fill.best_rolls + 1e-6);
    return lp;
}
