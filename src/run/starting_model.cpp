// The starting-model builders of the option table.
#include "run/starting_model.h"

#include "report/report.h"
#include "heuristics/chvatal.h"
#include "heuristics/ffd.h"
#include "master/master.h"

namespace {

// A roll label below 0 is none: the listing of a run with one roll width.
lp_handle list_starting_model(std::FILE* out, const problem_data& problem, const pattern_set& patterns,
                              double roll_label, outcome* refused) {
    lp_handle lp = build_master_model(problem, patterns, refused);
    if (roll_label >= 0)
        report_stock_starting_model(out, problem, patterns, roll_label);
    else
        report_starting_model(out, problem, patterns);
    return lp;
}

}  // namespace

lp_handle one_cut_model_labelled(std::FILE* out, const problem_data& problem, double roll_label, outcome* refused) {
    report_model_header(out, "1 cut starting model");
    return list_starting_model(out, problem, one_cut_patterns(problem), roll_label, refused);
}

lp_handle chvatal_model_labelled(std::FILE* out, problem_data& problem, double roll_label, outcome* refused) {
    report_model_header(out, "chvatal starting model");
    sort_items_by_width(problem, width_descending);
    return list_starting_model(out, problem, chvatal_patterns(problem), roll_label, refused);
}

lp_handle ffd_model_labelled(std::FILE* out, problem_data& problem, double roll_label, outcome* refused) {
    report_model_header(out, "first fit decreasing starting model");
    sort_items_by_width(problem, width_descending);
    return list_starting_model(out, problem, ffd_patterns(problem), roll_label, refused);
}

lp_handle random_fill_model_labelled(std::FILE* out, problem_data& problem, draw_state& draws,
                                     const std::chrono::steady_clock::time_point* deadline, double roll_label,
                                     outcome* refused) {
    report_model_header(out, "Randfill starting model");
    sort_items_by_width(problem, width_ascending);
    const random_fill_result fill = random_fill_patterns(problem, draws, deadline);
    report_fill_tries(out, fill.tries);
    lp_handle lp = list_starting_model(out, problem, fill.patterns, roll_label, refused);
    if (lp) set_break_at_value(lp.get(), fill.best_rolls + 1e-6);
    return lp;
}

lp_handle one_cut_model(std::FILE* out, const problem_data& problem) {
    return one_cut_model_labelled(out, problem, -1, nullptr);
}

lp_handle chvatal_model(std::FILE* out, problem_data& problem) {
    return chvatal_model_labelled(out, problem, -1, nullptr);
}

lp_handle ffd_model(std::FILE* out, problem_data& problem) { return ffd_model_labelled(out, problem, -1, nullptr); }

lp_handle random_fill_model(std::FILE* out, problem_data& problem, draw_state& draws,
                            const std::chrono::steady_clock::time_point* deadline) {
    return random_fill_model_labelled(out, problem, draws, deadline, -1, nullptr);
}
