// The plan in the units of the input file.
#include "report/plan_summary.h"

#include <cmath>

#include "problem/limits.h"
#include "report/allocation.h"

namespace {

// The material of all pieces, in rolls: the bound that holds whatever became of the relaxation.
double material_bound(const instance_as_read& input) {
    double material = 0;
    for (std::size_t k = 0; k < input.widths.size(); ++k)
        material += (input.widths[k] + input.kerf) * input.demands[k];
    return std::ceil(material / (input.roll_width + input.kerf) - whole_slack);
}

// Gives every piece of an order file's plan to an order (allocation.h), type by type.
void allocate_orders(const instance_as_read& input, plan_summary& summary) {
    const std::size_t n = input.widths.size();
    std::vector<std::vector<std::size_t>> orders_of(n + 1);
    for (std::size_t o = 0; o < input.orders.size(); ++o) {
        summary.orders.push_back({&input.orders[o], 0.0, {}});
        orders_of[input.orders[o].type].push_back(o);
    }
    // The pieces of each type, pattern by pattern in the report's order.
    std::vector<std::vector<std::pair<used_pattern*, piece_line*>>> lines(n + 1);
    for (used_pattern& used : summary.patterns)
        for (piece_line& piece : used.pieces) lines[piece.item].push_back({&used, &piece});
    for (std::size_t k = 1; k <= n; ++k) {
        std::vector<order_range> ranges;
        for (std::size_t o : orders_of[k]) ranges.push_back({input.orders[o].min, input.orders[o].max});
        std::vector<double> cut;
        for (const auto& line : lines[k]) cut.push_back(line.second->count * line.first->rolls);
        const type_allocation a = allocate_pieces(ranges, cut);
        for (std::size_t j = 0; j < lines[k].size(); ++j) {
            piece_line& piece = *lines[k][j].second;
            for (std::size_t o = 0; o < orders_of[k].size(); ++o) {
                if (!(a.shares[j][o] > 0)) continue;
                order_total& total = summary.orders[orders_of[k][o]];
                piece.orders.push_back({total.item->index, a.shares[j][o]});
                total.cut += a.shares[j][o];
                total.patterns.push_back({lines[k][j].first->number, a.shares[j][o]});
            }
            piece.surplus = a.surplus[j];
            summary.surplus += a.surplus[j];
        }
    }
}

}  // namespace

instance_as_read copy_as_read(const problem_data& problem) {
    instance_as_read input;
    input.roll_width = problem.roll_width;
    input.kerf = problem.kerf;
    input.widths.assign(problem.widths.begin() + 1, problem.widths.begin() + 1 + problem.item_count);
    input.demands.assign(problem.demands.begin() + 1, problem.demands.begin() + 1 + problem.item_count);
    return input;
}

double width_used(const std::vector<piece_line>& pieces, double kerf) {
    double used = 0;
    int count = 0;
    for (const piece_line& piece : pieces) {
        used += piece.width * piece.count;
        count += piece.count;
    }
    return count > 0 ? used + (count - 1) * kerf : 0.0;
}

plan_summary summarize_plan(const problem_data& problem, const instance_as_read& input, const plan& p,
                            const std::vector<roll_type_info>* stock) {
    plan_summary summary;
    if (stock)
        summary.roll_types = *stock;
    else
        summary.roll_types.push_back({input.roll_width, 1.0, -1});

    const std::vector<int> item = input.order.empty() ? items_as_given(problem.item_count) : input.order;
    for (std::size_t k = 0; k < input.widths.size(); ++k)
        summary.items.push_back({static_cast<int>(k) + 1, input.widths[k], input.demands[k], 0.0, 0.0});

    for (std::size_t j = 0; j < p.patterns.size() && j < p.rolls.size(); ++j) {
        if (p.rolls[j] == 0) continue;
        used_pattern used;
        used.number = static_cast<int>(j) + 1;
        used.roll_type = p.patterns[j].roll_type;
        used.roll_width = summary.roll_types[used.roll_type].width;
        for (const piece_count& c : p.patterns[j].pieces) {
            const int k = item[c.type];
            used.pieces.push_back({k, input.widths[k - 1], c.count});
            summary.items[k - 1].cut += c.count * p.rolls[j];
        }
        used.width_used = width_used(used.pieces, input.kerf);
        used.trim = used.roll_width - used.width_used;
        // A pattern that fills its roll exactly may come out a rounding error below zero.
        if (std::fabs(used.trim) < fit_slack * used.roll_width) used.trim = 0.0;
        used.rolls = p.rolls[j];

        summary.rolls += used.rolls;
        summary.cost += used.rolls * summary.roll_types[used.roll_type].cost;
        summary.stock_width += used.rolls * used.roll_width;
        summary.trim += used.rolls * used.trim;
        summary.patterns.push_back(std::move(used));
    }
    for (item_total& t : summary.items) {
        t.over = t.cut - t.demand;
        if (t.over > 0) summary.pieces_over += t.over;
    }
    if (!input.orders.empty()) {
        allocate_orders(input, summary);
        // The exports name an order file's item type by the first item of its width, an item of
        // the instance they print.
        std::vector<int> first(input.widths.size() + 1, 0);
        for (auto item = input.orders.rbegin(); item != input.orders.rend(); ++item) first[item->type] = item->index;
        for (used_pattern& used : summary.patterns)
            for (piece_line& piece : used.pieces) piece.item = first[piece.item];
        for (item_total& t : summary.items) t.item = first[t.item];
    }
    summary.trim_share = summary.stock_width > 0 ? summary.trim / summary.stock_width : 0.0;

    summary.bound_from_relaxation = relaxation_proven(p);
    // With several roll types the plan's bound is on the cost already, the material's where the
    // relaxation is not proven.
    summary.bound = summary.bound_from_relaxation || stock ? p.bound : material_bound(input);
    return summary;
}

bool export_proven_optimal(const plan& p, const export_context& context) {
    return context.roll_types.empty() ? plan_proven_optimal(p) : context.cost_proven;
}

const std::vector<roll_type_info>* stock_of(const export_context& context) {
    return context.roll_types.empty() ? nullptr : &context.roll_types;
}
