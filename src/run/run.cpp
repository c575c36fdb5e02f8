// The run sequence: read, check, build the starting model chosen by the options, generate columns.
#include "run/run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "colgen/column_generation.h"
#include "report/plan_html.h"
#include "report/plan_json.h"
#include "report/plan_summary.h"
#include "report/report.h"
#include "colgen/stock.h"
#include "heuristics/random_fill.h"
#include "problem/limits.h"
#include "problem/order.h"
#include "problem/problem.h"
#include "run/options.h"
#include "run/output_file.h"
#include "run/starting_model.h"
#include "run/stock_options.h"
#include "setups/setups.h"

namespace {

struct run_state {
    problem_data problem;
    draw_state draws;
    std::FILE* out = nullptr;
    const std::chrono::steady_clock::time_point* deadline = nullptr;  // "/t:" of a best-plan run
    double roll_label = -1;  // with several roll types, the roll width the listing names
};

using model_builder = built_model (*)(run_state&);

built_model build_one_cut(run_state& run) { return one_cut_model(run.out, run.problem, run.roll_label); }
built_model build_ffd(run_state& run) { return ffd_model(run.out, run.problem, run.roll_label); }
built_model build_chvatal(run_state& run) { return chvatal_model(run.out, run.problem, run.roll_label); }
built_model build_random_fill(run_state& run) {
    return random_fill_model(run.out, run.problem, run.draws, run.deadline, run.roll_label);
}

struct generator_option {
    option_id id;
    model_builder build;
    const char* key;  // the starting model's name in the exports
};

const generator_option generator_options[] = {
    {option_id::one_cut, build_one_cut, "one_cut"},
    {option_id::ffd, build_ffd, "ffd"},
    {option_id::chvatal, build_chvatal, "chvatal"},
    {option_id::random_fill, build_random_fill, "random_fill"},
};

const generator_option& generator_of(option_id id) {
    for (const generator_option& option : generator_options)
        if (option.id == id) return option;
    return generator_options[0];
}

// An export of the plan asked for by "/j:FILE" or "/h:FILE"; "-" is standard output.
struct export_request {
    const char* option;  // "/j:" or "/h:"
    std::string path;    // empty when not asked for
    std::unique_ptr<output_file> file;

    bool asked() const { return !path.empty(); }
    bool to_standard_output() const { return path == "-"; }
};

using export_writer = void (*)(std::FILE*, const problem_data&, const plan&, const export_context&);

// A slip of the keyboard must not cost the input or one export the other: "" or why the exports
// cannot be written as asked.
std::string export_clash(const export_request& json, const export_request& html, const char* input) {
    for (const export_request* request : {&json, &html}) {
        if (!request->asked() || request->to_standard_output()) continue;
        if (same_file(request->path, input)) return request->option + request->path + ": that is the input file";
    }
    if (json.asked() && html.asked() && !json.to_standard_output() && same_file(json.path, html.path))
        return "/h:" + html.path + ": /j: writes that file already";
    return "";
}

// Creates the export's file now, so that a file that cannot be written stops the run before it solves.
bool open_export(export_request& request, std::string& error) {
    if (!request.asked() || request.to_standard_output()) return true;
    request.file = std::make_unique<output_file>();
    return open_output_file(request.path, *request.file, error);
}

// Writes the export to standard output or to its file; false with error when the file cannot be.
bool write_export(export_request& request, export_writer write, std::FILE* out, const problem_data& problem,
                  const plan& p, const export_context& context, std::string& error) {
    if (!request.asked()) return true;
    if (request.to_standard_output()) {
        write(out, problem, p, context);
        return true;
    }
    write(request.file->stream(), problem, p, context);
    return commit_output_file(*request.file, error);
}

void print_usage(std::FILE* out) {
    std::fprintf(out, "Usage: keldrun [/f] [/c] [/p] [/1] inputfile\n");
    std::fprintf(out, " /o: 1 cut (default)\n");
    std::fprintf(out, " /f: first fit decreasing\n");
    std::fprintf(out, " /c: chvatal\n");
    std::fprintf(out, " /p: Randfill\n");
    std::fprintf(out, "\n");
    std::fprintf(out, " /1: Stop after one iteration such that starting model is printed\n");
}

// The options of column generation and the search, from the command line's.
colgen_options solver_options(const run_options& given, pricing_method pricing,
                              std::chrono::steady_clock::time_point start) {
    colgen_options options;
    options.pricing = pricing;
    options.stop_after_one = given.stop_after_one;
    options.best_plan = given.best_plan;
    // Fewer set-ups recut the search's plan, and their merges were measured on the plans of dives
    // from the slacks: from the last basis, over the small benchmark set 9 runs ended with fewer
    // set-ups and 8 with more (4,694 against 4,702 in all), and the paper-mill example with 12
    // where it had 10. Their runs keep those dives, whose cost is small beside the recut's.
    options.warm_dives = !given.setups;
    options.has_deadline = given.has_time_limit;
    if (given.has_time_limit)
        options.deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(std::min(given.time_limit, 1e9)));
    return options;
}

// The set-up stage's settings: the cost per distinct pattern of "/s:COST" and the run's deadline.
setup_settings setup_settings_of(const run_options& given, const colgen_options& options) {
    setup_settings settings;
    settings.setup_cost = given.setup_cost;
    settings.has_deadline = options.has_deadline;
    settings.deadline = options.deadline;
    return settings;
}

// What argv[1] asked for in place of a run: the usage text, the help or the version.
void print_command(std::FILE* out, command what) {
    if (what == command::version) {
        std::fprintf(out, "keldrun %s\n", KELDRUN_VERSION);
        return;
    }
    print_usage(out);
    if (what == command::help)
        std::fprintf(out, "\nSee keldrun(1) for the input format, every option and the exit statuses.\n");
}


long long total_pieces(const problem_data& problem) {
    long long pieces = 0;
    for (int i = 1; i <= problem.item_count; ++i) pieces += problem.demands[i];
    return pieces;
}

// What failed, on standard error after the report so far.
int solver_failure(std::FILE* out, std::FILE* err, const char* path, const outcome& failure) {
    std::fflush(out);
    std::fprintf(err, "keldrun: %s: %s\n", path, failure.error.c_str());
    return run_solver_failure;
}

// --- several roll types ("/r:") ---

struct stock_run {
    std::vector<roll_option> options;
    std::vector<roll_type> types;
    std::vector<pattern> covering;  // columns that cover the demand within the stock, where it is limited
    int start_type = 0;             // the roll type the starting model is built for
};

// An item wider than the file's roll is fine where a roll type holds it: validated against the
// widest roll, named in the message.
std::string validate_with_stock(const problem_data& problem, const problem_texts& texts, const stock_run& stock) {
    const std::string error = validate_problem(problem, texts);
    if (stock.options.empty() || !std::isfinite(problem.roll_width) || !(problem.roll_width > 0)) return error;
    // Against the widest roll too where the file's passes: a wider roll type can hold more pieces
    // of a type than keldrun resolves.
    problem_data widened = problem;
    problem_texts widened_texts = texts;
    widened.roll_width = widest_roll(problem, stock.options, widened_texts.roll.text);
    return validate_problem(widened, widened_texts);
}

// Type numbers of the covering columns follow the instance's order once the starting model has
// reordered it (type i is the file's type order[i]).
void follow_reorder(const std::vector<int>& order, stock_run& stock) {
    std::vector<int> moved(order.size(), 0);
    for (std::size_t i = 1; i < order.size(); ++i) moved[order[i]] = static_cast<int>(i);
    for (pattern& p : stock.covering) {
        for (piece_count& c : p.pieces) c.type = moved[c.type];
        std::sort(p.pieces.begin(), p.pieces.end(),
                  [](const piece_count& a, const piece_count& b) { return a.type < b.type; });
    }
}

// An order file's roll types as "/r:" would give them, before the command line's: the first is the
// file's roll, an option only where it has a cost or a count; a later "/r:" of the same width sets
// that roll type anew, as a second "/r:" of one width does.
std::vector<roll_option> order_roll_options(const order_file& order) {
    std::vector<roll_option> options;
    for (std::size_t k = 0; k < order.rolls.size(); ++k) {
        const order_roll& roll = order.rolls[k];
        if (k == 0 && !roll.has_cost && roll.count < 0) continue;
        roll_option option;
        option.text = "roll type " + std::to_string(k + 1);
        option.width_text = roll.width_text;
        option.width = roll.width;
        option.has_cost = roll.has_cost;
        option.cost = roll.cost;
        option.count = roll.count;
        options.push_back(option);
    }
    return options;
}

// Reads the input, either format, and checks it: "" or the message for standard error (without
// "keldrun: ", naming the path). An order file is validated item by item, then merged into one type per width.
std::string read_input(const char* path, problem_data& problem, order_file& order, bool& is_order, stock_run& stock) {
    std::string error;
    problem_texts texts;  // the numbers as written, for validation's message only
    is_order = is_order_file(path);
    if (is_order) {
        if (!read_order(path, order, error)) return error;
        unmerged_problem(order, problem, texts);
        std::vector<roll_option> options = order_roll_options(order);
        options.insert(options.end(), stock.options.begin(), stock.options.end());
        stock.options = std::move(options);
    } else if (!read_problem(path, problem, texts, error)) {
        return error;
    }
    error = validate_with_stock(problem, texts, stock);
    if (error.empty() && is_order) error = order_problem(order, problem);
    return error.empty() ? "" : std::string(path) + ": " + error;
}

}  // namespace

int run_keldrun(int argc, const char* const* argv, std::FILE* out, std::FILE* err, pricing_method pricing) {
    const auto start = std::chrono::steady_clock::now();
    run_options given;
    // Checked before anything is read or printed, so that a mistyped option leaves no half-done run.
    const std::string bad_option = parse_command_line(argc, argv, given);
    for (const std::string& ignored : given.ignored) std::fprintf(err, "keldrun: %s: not an option, ignored\n", ignored.c_str());
    if (!bad_option.empty()) {
        std::fprintf(err, "keldrun: %s\n", bad_option.c_str());
        return run_bad_input;
    }
    if (given.what != command::solve) {
        print_command(out, given.what);
        return run_success;
    }
    const char* path = given.input.c_str();
    run_state run;
    run.out = out;

    colgen_options options = solver_options(given, pricing, start);
    // A best-plan run's time limit bounds its starting model too.
    if (given.best_plan && options.has_deadline) run.deadline = &options.deadline;
    export_context context;
    context.input_path = path;
    context.stop_after_one = given.stop_after_one;
    context.best_plan = given.best_plan;
    context.time_limit = given.has_time_limit ? given.time_limit : 0.0;
    context.knife_limit = given.knife_limit;
    export_request json{"/j:", given.json_path, nullptr}, html{"/h:", given.html_path, nullptr};
    const std::string clash = export_clash(json, html, path);
    if (!clash.empty()) {
        std::fprintf(err, "keldrun: %s\n", clash.c_str());
        return run_bad_input;
    }

    stock_run stock;
    stock.options = given.rolls;

    order_file order;
    bool is_order = false;
    std::string error = read_input(path, run.problem, order, is_order, stock);
    if (!error.empty()) {
        std::fprintf(err, "keldrun: %s\n", error.c_str());
        return run_bad_input;
    }
    context.input = copy_as_read(run.problem);
    if (is_order) {
        context.input.orders = order.items;
        context.input.order_rolls = order.rolls;
        context.input.roll_width_given = order.roll_width_given;
    }
    apply_kerf(run.problem);
    run.problem.max_pieces = given.knife_limit;

    const double file_roll = run.problem.roll_width;
    if (!stock.options.empty()) {
        stock.types = resolve_roll_types(run.problem, context.input.roll_width, stock.options);
        error = cost_range_fault(stock.types);
        if (!error.empty()) {
            std::fprintf(err, "keldrun: %s: %s\n", path, error.c_str());
            return run_bad_input;
        }
        const outcome covered = stock_shortage(run.problem, stock.types, error, stock.covering);
        if (failed(covered)) return solver_failure(out, err, path, covered);
        if (!error.empty()) {
            std::fprintf(err, "keldrun: %s: %s\n", path, error.c_str());
            return run_bad_input;
        }
        // The starting model is the file roll's, unless an item is wider than it: then the narrowest
        // roll type that holds every item's.
        if (narrowest_roll_for_all(run.problem, {stock.types[0]}) < 0)
            stock.start_type = narrowest_roll_for_all(run.problem, stock.types);
        run.problem.roll_width = stock.types[stock.start_type].width;
        run.roll_label = roll_type_label(run.problem, stock.types[stock.start_type]);
    }

    if (!open_export(json, error) || !open_export(html, error)) {
        std::fprintf(err, "keldrun: %s\n", error.c_str());
        return run_bad_input;
    }
    // An export on standard output takes the report's place, lp_solve's own report included.
    const bool export_on_out = json.to_standard_output() || html.to_standard_output();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> silenced(nullptr, std::fclose);
    if (export_on_out) {
        silenced.reset(std::fopen("/dev/null", "w"));
        if (!silenced) {
            std::fprintf(err, "keldrun: cannot open /dev/null to silence the report: %s\n", std::strerror(errno));
            return run_bad_input;
        }
        run.out = silenced.get();
    }

    const generator_option& generator = generator_of(given.starting_model);
    if (generator.id == option_id::random_fill && total_pieces(run.problem) > random_fill_piece_limit) {
        std::fprintf(err,
                     "keldrun: %s: /p packs every piece one by one, in time that can grow with the square "
                     "of the pieces: %lld pieces are more than its limit of %lld (some 10 seconds at "
                     "worst); /f builds a starting model for any demand\n",
                     path, total_pieces(run.problem), random_fill_piece_limit);
        return run_bad_input;
    }
    // The first model is built and listed before a second starting-model option is reported.
    built_model model = generator.build(run);
    context.starting_model = generator.key;
    context.input.order = model.start.order;
    if (!model.lp) return solver_failure(run.out, err, path, model.refused);
    if (!given.second_starting_model.empty()) {
        const char* second = given.second_starting_model.c_str();
        if (export_on_out)
            std::fprintf(err, "keldrun: %s argument may not be combined with other starting model "
                              "generator options\n", second);
        else
            std::fprintf(out, "%s argument may not be combined with other starting model generator options", second);
        return run_combination;
    }

    // One engine for one roll width or several: the file's roll alone is one roll type of cost 1
    // with unlimited stock, its master the starting model's.
    plan result_plan;
    outcome result;
    std::vector<roll_type> types;
    if (stock.options.empty()) {
        types = file_roll_only(run.problem);
        result = column_generation(run.out, run.problem, types, model.start.patterns, model.lp.get(), options,
                                   result_plan);
    } else {
        run.problem.roll_width = file_roll;
        follow_reorder(model.start.order, stock);
        pattern_set columns;
        outcome unbuilt;
        lp_handle master = stock_master_model(run.out, run.problem, stock.types, model.start.patterns,
                                              stock.start_type, stock.covering, columns, unbuilt);
        if (!master) return solver_failure(run.out, err, path, unbuilt);
        set_break_at_value(master.get(), get_break_at_value(model.lp.get()));
        options.name_roll_widths = true;
        types = stock.types;
        result = column_generation(run.out, run.problem, types, columns, master.get(), options, result_plan);
    }
    // The set-up stage recuts the search's plan, where that is sound once settled, before the plan is
    // checked and reported.
    if (!failed(result) && given.setups) {
        const std::vector<double> labels = roll_labels_of(run.problem, types, options);
        settle_plan(run.out, run.problem, types, labels, result_plan);
        if (plan_fault(run.problem, types, result_plan).empty())
            result = fewer_setups(run.out, run.problem, types, labels, setup_settings_of(given, options), result_plan);
    }
    if (!failed(result)) result = finish_plan(run.out, run.problem, types, options, result_plan);
    if (failed(result)) return solver_failure(run.out, err, path, result);
    if (result_plan.added_rolls > 0) {
        std::fflush(run.out);
        std::fprintf(err, "keldrun: %s: lp_solve's integer answer cut fewer pieces than demanded; %s %s added\n",
                     path, count_text(result_plan.added_rolls).c_str(), result_plan.added_rolls == 1 ? "roll" : "rolls");
    }
    context.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!stock.options.empty()) {
        for (const roll_type& type : stock.types)
            context.roll_types.push_back({roll_type_label(run.problem, type), type.cost, type.count});
        context.cost_proven = plan_proven_optimal(result_plan);
    }
    const plan& exported = result_plan;
    if (is_order)
        report_orders(run.out, summarize_plan(run.problem, context.input, exported, stock_of(context)));
    // Both are tried, so that one file that cannot be written does not cost the other.
    const bool json_written = write_export(json, write_plan_json, out, run.problem, exported, context, error);
    if (!json_written) std::fprintf(err, "keldrun: %s\n", error.c_str());
    const bool html_written = write_export(html, write_plan_html, out, run.problem, exported, context, error);
    if (!html_written) std::fprintf(err, "keldrun: %s\n", error.c_str());
    return json_written && html_written ? run_success : run_bad_input;
}

int check_output_written(int status, std::FILE* out, std::FILE* err) {
    errno = 0;
    const bool flushed = std::fflush(out) == 0;
    if (flushed && !std::ferror(out)) return status;
    // A failed flush leaves the reason in errno; an earlier failed write may have left it long ago.
    std::fprintf(err, "keldrun: standard output: %s\n", !flushed && errno != 0 ? std::strerror(errno) : "write error");
    return run_output_failure;
}
