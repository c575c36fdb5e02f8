// The starting models as a run starts from them: listed, and built into the master model.
#include "run/starting_model.h"

#include "master/master.h"
#include "report/report.h"

namespace {

// Puts the instance in the model's order, lists the patterns and builds the master from them.
built_model list_and_build(std::FILE* out, problem_data& problem, starting_model start, double roll_label) {
    // The patterns are listed and built against the order the heuristic chose, so the items move
    // first; the caller's problem stays reordered after the return.
    reorder_items(problem, start.order);
    if (!start.tries.empty()) report_fill_tries(out, start.tries);
    built_model built;
    // From here on start is moved from: its order and tries had to be read above, and the patterns
    // are read through built.start below.
    built.start = std::move(start);
    // A refused call leaves lp empty and its cause in built.refused; the patterns are listed all
    // the same.
    built.lp = build_master_model(problem, built.start.patterns, {}, &built.refused);
    // A label of 0 still counts as a label; only a negative one selects the plain listing.
    if (roll_label >= 0)
        report_stock_starting_model(out, problem, built.start.patterns, roll_label);
    else
        report_starting_model(out, problem, built.start.patterns);
    return built;
}

}  // namespace

built_model one_cut_model(std::FILE* out, problem_data& problem, double roll_label) {
    report_model_header(out, "1 cut starting model");
    // The heuristic runs as this call's argument, so it sees the items in their old order, after
    // the header is printed.
    return list_and_build(out, problem, one_cut_start(problem), roll_label);
}

built_model chvatal_model(std::FILE* out, problem_data& problem, double roll_label) {
    report_model_header(out, "chvatal starting model");
    return list_and_build(out, problem, chvatal_start(problem), roll_label);
}

built_model ffd_model(std::FILE* out, problem_data& problem, double roll_label) {
    report_model_header(out, "first fit decreasing starting model");
    return list_and_build(out, problem, ffd_start(problem), roll_label);
}

built_model random_fill_model(std::FILE* out, problem_data& problem, draw_state& draws,
                              const std::chrono::steady_clock::time_point* deadline, double roll_label) {
    report_model_header(out, "Randfill starting model");
    built_model built = list_and_build(out, problem, random_fill_start(problem, draws, deadline), roll_label);
    // The margin lets a plan that merely equals the best try stop the branch and bound: with 12
    // rolls the value is 12.000001, which a plan of 12 is below. Without a model there is nothing
    // to set.
    if (built.lp) set_break_at_value(built.lp.get(), built.start.best_rolls + 1e-6);
    return built;
}
