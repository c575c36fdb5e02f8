// The plan as JSON, laid out with nlohmann::json so that quoting and numbers are the library's.
#include "report/plan_json.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "problem/limits.h"

namespace {

// Keys stay in the order the README describes them.
using json = nlohmann::ordered_json;

// Whole values as JSON integers, so that counts read back exactly; anything else as a double.
json number(double x) {
    const double whole = std::round(x);
    if (std::isfinite(x) && std::fabs(x - whole) <= whole_slack && std::fabs(whole) < 9007199254740992.0)
        return static_cast<long long>(whole);
    return x;
}

// The same for widths as read: whole only when exactly so, so that 0.9999999 stays as it is.
json measure(double x) {
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9007199254740992.0)
        return static_cast<long long>(x);
    return x;
}

// Widths summed from the file's (trim, width used): to 12 significant digits, so that 0.1 * 3 reads
// 0.3 and not 0.30000000000000004.
json derived(double x) {
    if (!std::isfinite(x)) return x;
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", x);
    return measure(std::strtod(text, nullptr));
}

const char* pricing_end_name(pricing_end ended) {
    switch (ended) {
        case pricing_end::converged: return "converged";
        case pricing_end::bound_proven: return "bound_proven";
        case pricing_end::column_limit: return "column_limit";
        case pricing_end::deadline: return "deadline";
        case pricing_end::stopped_after_one: return "stopped_after_one";
        case pricing_end::solve_limit: return "solve_limit";
        case pricing_end::inexact: return "inexact";
        case pricing_end::work_limit: return "work_limit";
    }
    return "unknown";
}

// An order file's instance is the order as read, so that it can be sent again as one: its roll as
// it was given, each item with its label and its range.
json order_instance_json(const export_context& context) {
    const instance_as_read& input = context.input;
    json doc = {{"file", context.input_path}};
    if (input.roll_width_given) {
        doc["roll_width"] = measure(input.roll_width);
    } else {
        json rolls = json::array();
        for (const order_roll& roll : input.order_rolls) {
            json r = {{"width", measure(roll.width)}};
            if (roll.has_cost) r["cost"] = measure(roll.cost);
            if (roll.count >= 0) r["count"] = roll.count;
            rolls.push_back(std::move(r));
        }
        doc["roll_types"] = std::move(rolls);
    }
    doc["kerf"] = measure(input.kerf);
    json items = json::array();
    for (const order_item& item : input.orders) {
        json i = {{"item", item.index}, {"width", measure(item.width)}, {"demand", item.demand}};
        if (item.has_label) i["label"] = item.label;
        if (item.has_tolerance) i["tolerance"] = {{"min", item.min}, {"max", item.max}};
        items.push_back(std::move(i));
    }
    doc["items"] = std::move(items);
    return doc;
}

json instance_json(const export_context& context) {
    if (!context.input.orders.empty()) return order_instance_json(context);
    json items = json::array();
    for (std::size_t k = 0; k < context.input.widths.size(); ++k)
        items.push_back({{"item", k + 1},
                         {"width", measure(context.input.widths[k])},
                         {"demand", context.input.demands[k]}});
    return {{"file", context.input_path},
            {"roll_width", measure(context.input.roll_width)},
            {"kerf", measure(context.input.kerf)},
            {"items", std::move(items)}};
}

json roll_types_json(const plan_summary& summary) {
    json types = json::array();
    for (std::size_t t = 0; t < summary.roll_types.size(); ++t) {
        const roll_type_info& type = summary.roll_types[t];
        types.push_back({{"roll_type", t + 1},
                         {"width", measure(type.width)},
                         {"cost", measure(type.cost)},
                         {"available", type.available < 0 ? json(nullptr) : json(type.available)}});
    }
    return types;
}

json options_json(const export_context& context) {
    return {{"starting_model", context.starting_model},
            {"stop_after_one", context.stop_after_one},
            {"best_plan", context.best_plan},
            {"time_limit", context.time_limit > 0 ? json(context.time_limit) : json(nullptr)}};
}

json patterns_json(const plan_summary& summary, const instance_as_read& input) {
    json patterns = json::array();
    const bool orders = !input.orders.empty();
    for (const used_pattern& used : summary.patterns) {
        json pieces = json::array();
        for (const piece_line& piece : used.pieces) {
            json line = {{"item", piece.item},
                         {"width", measure(piece.width)},
                         {"count", piece.count}};
            if (orders) {
                json shares = json::array();
                for (const order_share& share : piece.orders)
                    shares.push_back({{"item", share.item}, {"pieces", number(share.pieces)}});
                line["orders"] = std::move(shares);
                line["surplus"] = number(piece.surplus);
            }
            pieces.push_back(std::move(line));
        }
        patterns.push_back({{"pattern", used.number},
                            {"roll_type", used.roll_type + 1},
                            {"roll_width", measure(used.roll_width)},
                            {"pieces", std::move(pieces)},
                            {"width_used", derived(used.width_used)},
                            {"trim", derived(used.trim)},
                            {"rolls", number(used.rolls)}});
    }
    return patterns;
}

json totals_json(const plan_summary& summary) {
    json items = json::array();
    for (const item_total& t : summary.items)
        items.push_back({{"item", t.item},
                         {"width", measure(t.width)},
                         {"demand", t.demand},
                         {"cut", number(t.cut)},
                         {"over", number(t.over)}});
    return {{"rolls", number(summary.rolls)},
            {"cost", derived(summary.cost)},
            {"stock_width", derived(summary.stock_width)},
            {"trim", derived(summary.trim)},
            {"trim_share", summary.trim_share},
            {"pieces_over", number(summary.pieces_over)},
            {"items", std::move(items)}};
}

// What each item of an order file got.
json orders_json(const plan_summary& summary) {
    json orders = json::array();
    for (const order_total& total : summary.orders) {
        json o = {{"item", total.item->index}};
        if (total.item->has_label) o["label"] = total.item->label;
        o["width"] = measure(total.item->width);
        o["demand"] = total.item->demand;
        o["min"] = total.item->min;
        o["max"] = total.item->max;
        o["cut"] = number(total.cut);
        orders.push_back(std::move(o));
    }
    return orders;
}

}  // namespace

void write_plan_json(std::FILE* out, const problem_data& problem, const plan& p, const export_context& context) {
    const plan_summary summary = summarize_plan(problem, context.input, p, stock_of(context));
    json doc;
    doc["format"] = "keldrun-plan";
    doc["version"] = 1;
    doc["instance"] = instance_json(context);
    doc["roll_types"] = roll_types_json(summary);
    doc["options"] = options_json(context);
    // Only a "/k" run names its knife limit, and only a "/s" run its set-ups, so that every other
    // document stays as it was.
    if (context.knife_limit > 0) doc["options"]["knife_limit"] = context.knife_limit;
    if (p.setups) {
        doc["options"]["fewest_setups"] = true;
        doc["options"]["setup_cost"] = p.setup_cost > 0 ? json(p.setup_cost) : json(nullptr);
    }
    doc["patterns"] = patterns_json(summary, context.input);
    doc["totals"] = totals_json(summary);
    if (!context.input.orders.empty()) {
        doc["totals"]["orders"] = orders_json(summary);
        doc["totals"]["surplus"] = number(summary.surplus);
    }
    if (p.setups) doc["totals"]["patterns"] = summary.patterns.size();
    doc["patterns_generated"] = p.patterns.size();
    doc["relaxation"] = {{"value", p.relaxation},
                         {"proven", relaxation_proven(p)},
                         {"pricing_end", pricing_end_name(p.ended)}};
    // With several roll types the bound is on the cost, not a count.
    doc["bound"] = {{"value", stock_of(context) ? derived(summary.bound) : number(summary.bound)},
                    {"from", summary.bound_from_relaxation ? "relaxation" : "material"}};
    doc["proven_optimal"] = export_proven_optimal(p, context);
    // Only a "/b" run says what proves its plan and how large its search tree grew.
    if (p.names_proof) {
        const proof_kind proof = export_proven_optimal(p, context) ? plan_proof(p) : proof_kind::none;
        doc["proof"] = proof == proof_kind::bound          ? json("bound")
                       : proof == proof_kind::exact_search ? json("exact_search")
                       : proof == proof_kind::cuts         ? json("cut_bound")
                       : proof == proof_kind::tree         ? json("search_tree")
                       : proof == proof_kind::least_cost   ? json("least_cost")
                       : proof == proof_kind::climb        ? json("lattice_climb")
                       : proof == proof_kind::completion   ? json("complete_packing")
                                                           : json(nullptr);
        doc["search_tree"] = {{"nodes", p.tree_nodes}, {"exhausted", p.tree_exhausted}};
        if (p.gap_patterns > 0) doc["search_tree"]["gap_patterns"] = p.gap_patterns;
        if (p.climb_totals > 0) doc["lattice_climb"] = {{"totals", p.climb_totals}, {"nodes", p.climb_nodes}};
        if (p.completion_totals > 0)
            doc["complete_packing"] = {{"totals", p.completion_totals}, {"nodes", p.completion_nodes}};
    }
    doc["passes"] = p.passes;
    doc["seconds"] = context.seconds;
    // A file name need not be UTF-8: its stray bytes become U+FFFD rather than an exception.
    const std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace);
    // An order's labels may hold what a terminal acts on; the JSON escapes of C0 are the library's.
    std::fprintf(out, "%s\n", context.input.orders.empty() ? text.c_str() : json_without_controls(text).c_str());
}
