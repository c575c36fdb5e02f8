// The plan in the units of the input file: what the JSON and the cutting diagram show of it.
#pragma once

#include <string>
#include <vector>

#include "plan/plan.h"
#include "problem/order.h"
#include "problem/problem.h"

// The instance as the file gave it: numbers before the kerf is added, items in the file's order.
struct instance_as_read {
    double roll_width = 0.0;
    double kerf = 0.0;
    std::vector<double> widths;  // entry k is item k + 1 of the file
    std::vector<int> demands;
    // Entry i (1..n): the file's item that is type i of the instance as solved, which the starting
    // model put in its own order; empty while that is the file's order.
    std::vector<int> order{};
    // An order file's items and roll types as read (empty for the text format): then the widths and
    // demands above are its item types, one per width, each item's type its 1-based entry.
    std::vector<order_item> orders{};
    std::vector<order_roll> order_rolls{};
    bool roll_width_given = false;
};

// A stock the plan can cut from; available below 0 means unlimited.
struct roll_type_info {
    double width = 0.0;  // as written, without the kerf
    double cost = 1.0;
    long long available = -1;
};
// How the run was asked for, as the exports state it.
struct export_context {
    std::string input_path;
    instance_as_read input;
    const char* starting_model = "one_cut";  // "one_cut", "ffd", "chvatal" or "random_fill"
    bool stop_after_one = false;
    bool best_plan = false;
    double time_limit = 0.0;  // "/t:" seconds; 0 for none
    long long knife_limit = 0;  // "/k:" pieces; 0 for none
    double seconds = 0.0;     // wall time of the run until the plan was complete
    // With "/r:": every roll type of the run (the file's roll first), and whether the plan's cost is
    // proven minimal; empty for a run with the file's roll alone.
    std::vector<roll_type_info> roll_types;
    bool cost_proven = false;
};


// Pieces of one order in a pattern, over all the pattern's rolls.
struct order_share {
    int item = 0;  // the order's item, 1-based in the order file
    double pieces = 0.0;
};

struct piece_line {
    int item = 0;  // 1-based, in the file's order (of an order file, the first item of its width)
    double width = 0.0;
    int count = 0;
    std::vector<order_share> orders{};  // an order file's: which orders get these pieces
    double surplus = 0.0;              // of these pieces, those beyond every order's maximum
};

// What one item of an order file got.
struct order_total {
    const order_item* item = nullptr;  // the context's
    double cut = 0.0;
    std::vector<std::pair<int, double>> patterns{};  // N of pat_N and the pieces of it, in the report's order
};

struct used_pattern {
    int number = 0;     // N of the report's pat_N
    int roll_type = 0;  // index into plan_summary::roll_types
    double roll_width = 0.0;
    std::vector<piece_line> pieces;  // in the pattern's row order
    double width_used = 0.0;         // the pieces plus one kerf between neighbours
    double trim = 0.0;               // roll_width - width_used
    double rolls = 0.0;
};

struct item_total {
    int item = 0;  // as piece_line's
    double width = 0.0;
    int demand = 0;
    double cut = 0.0;
    double over = 0.0;  // cut - demand, below 0 only for a plan that leaves demand uncovered
};

struct plan_summary {
    std::vector<roll_type_info> roll_types;
    std::vector<used_pattern> patterns;  // the used ones, in the report's order
    std::vector<item_total> items;       // in the file's order
    std::vector<order_total> orders;     // an order file's items, in its order; empty for the text format
    double surplus = 0.0;                // an order file's pieces beyond every order's maximum
    double rolls = 0.0;
    double cost = 0.0;
    double stock_width = 0.0;  // the width of all rolls cut
    double trim = 0.0;         // the trim of all rolls cut
    double trim_share = 0.0;   // trim / stock_width; 0 when nothing is cut
    double pieces_over = 0.0;  // pieces cut beyond the demand, all types together (the positive overs)
    double bound = 0.0;        // no plan uses fewer rolls (with several roll types: costs less)
    bool bound_from_relaxation = false;  // else the bound is the material's
};

// The instance's numbers as read; call after read_problem and before apply_kerf.
instance_as_read copy_as_read(const problem_data& problem);

// The width a pattern takes of its roll: its pieces and one kerf between neighbours.
double width_used(const std::vector<piece_line>& pieces, double kerf);

// The plan in the file's units: used patterns with their pieces, trim and rolls, what each item type
// got, the totals and the bound. problem is the instance as solved (kerf added, in input.order).
// With several roll types (stock, the context's), each pattern's roll_type indexes them and the
// bound is the plan's own, on the cost.
plan_summary summarize_plan(const problem_data& problem, const instance_as_read& input, const plan& p,
                            const std::vector<roll_type_info>* stock = nullptr);

// The exports' verdict: the report's, with several roll types the one on the cost.
bool export_proven_optimal(const plan& p, const export_context& context);

// The roll types the context gives, or none for a run with the file's roll alone.
const std::vector<roll_type_info>* stock_of(const export_context& context);
