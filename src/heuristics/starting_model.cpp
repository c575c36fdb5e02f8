// The starting models as data.
#include "heuristics/starting_model.h"

#include "heuristics/chvatal.h"
#include "heuristics/ffd.h"

namespace {

// The model's order, and the instance put in it for the heuristic.
problem_data ordered(const problem_data& problem, starting_model& model, bool (*comparator)(double, double)) {
    model.order = items_by_width(problem, comparator);
    problem_data sorted = problem;
    reorder_items(sorted, model.order);
    return sorted;
}

}  // namespace

starting_model one_cut_start(const problem_data& problem) {
    starting_model model;
    model.order = items_as_given(problem.item_count);
    model.patterns = one_cut_patterns(problem);
    return model;
}

starting_model chvatal_start(const problem_data& problem) {
    starting_model model;
    model.patterns = chvatal_patterns(ordered(problem, model, width_descending));
    return model;
}

starting_model ffd_start(const problem_data& problem) {
    starting_model model;
    model.patterns = ffd_patterns(ordered(problem, model, width_descending));
    return model;
}

starting_model random_fill_start(const problem_data& problem, draw_state& draws,
                                 const std::chrono::steady_clock::time_point* deadline) {
    starting_model model;
    random_fill_result fill = random_fill_patterns(ordered(problem, model, width_ascending), draws, deadline);
    model.patterns = std::move(fill.patterns);
    model.tries = std::move(fill.tries);
    model.best_rolls = fill.best_rolls;
    return model;
}
