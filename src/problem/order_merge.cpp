// From an order's items to the instance the solver works on: one item type per width.
#include "problem/order.h"

#include <cstdio>
#include <map>

#include "problem/number.h"

namespace {

// The code point of well-formed UTF-8 at text[at] and its length; length 0 where the bytes there
// are not well formed.
std::size_t decode_utf8(const std::string& text, std::size_t at, unsigned& code) {
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    return length;
}

// What a terminal would act on rather than show: C0, DEL, C1, the marks and overrides that turn
// the text's direction, the line and paragraph separators, the byte-order mark.
bool is_control(unsigned code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
}

written_number unlined(const std::string& text) { return {0, text.substr(0, quoted_length + 1)}; }

}  // namespace

std::string printable_label(const std::string& label) { return "\"" + printable_text(label) + "\""; }

std::string printable_text(const std::string& label, bool escape_quotes) {
    std::string out;
    for (std::size_t at = 0; at < label.size();) {
        unsigned code = 0;
        const std::size_t length = decode_utf8(label, at, code);
        char escape[16];
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(label[at]));
            out += escape;
            ++at;
            continue;
        }
        if (is_control(code)) {
            std::snprintf(escape, sizeof escape, "\\u{%04X}", code);
            out += escape;
        } else if (escape_quotes && (code == '"' || code == '\\')) {
            out += '\\';
            out += static_cast<char>(code);
        } else {
            out.append(label, at, length);
        }
        at += length;
    }
    return out;
}

std::string json_without_controls(const std::string& json_text) {
    std::string out;
    for (std::size_t at = 0; at < json_text.size();) {
        unsigned code = 0;
        std::size_t length = decode_utf8(json_text, at, code);
        if (length == 0) length = 1;
        if (length > 1 && is_control(code)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", code);
            out += escape;
        } else {
            out.append(json_text, at, length);
        }
        at += length;
    }
    return out;
}

std::string order_item_name(const order_item& item) {
    const std::string name = "item " + std::to_string(item.index);
    return item.has_label ? name + " (" + printable_label(item.label) + ")" : name;
}

void unmerged_problem(const order_file& order, problem_data& problem, problem_texts& texts) {
    problem = problem_data{};
    texts = problem_texts{};
    problem.roll_width = order.rolls.empty() ? 0.0 : order.rolls[0].width;
    problem.kerf = order.kerf;
    texts.roll = unlined(order.rolls.empty() ? "" : order.rolls[0].width_text);
    texts.kerf = unlined(order.kerf_text);
    problem.widths.assign(1, 0.0);
    problem.demands.assign(1, 0);
    texts.widths.emplace_back();
    texts.demands.emplace_back();
    texts.item_names.emplace_back();
    for (const order_item& item : order.items) {
        problem.widths.push_back(item.width);
        problem.demands.push_back(item.demand);
        texts.widths.push_back(unlined(item.width_text));
        texts.demands.push_back(unlined(item.demand_text));
        texts.item_names.push_back(order_item_name(item));
    }
    problem.item_count = static_cast<int>(order.items.size());
}

std::string order_problem(order_file& order, problem_data& problem) {
    problem = problem_data{};
    problem.roll_width = order.rolls.empty() ? 0.0 : order.rolls[0].width;
    problem.kerf = order.kerf;
    problem.widths.assign(1, 0.0);
    problem.demands.assign(1, 0);
    std::vector<long long> minima(1, 0), maxima(1, 0);
    std::vector<bool> ranged(1, false);
    bool any_range = false;
    std::map<double, int> type_of_width;
    for (order_item& item : order.items) {
        const auto found = type_of_width.emplace(item.width, static_cast<int>(problem.widths.size()));
        item.type = found.first->second;
        if (found.second) {
            problem.widths.push_back(item.width);
            minima.push_back(0);
            maxima.push_back(0);
            ranged.push_back(true);
        }
        const int t = item.type;
        minima[t] += item.min;
        maxima[t] += item.max;
        ranged[t] = ranged[t] && item.has_tolerance;
        any_range = any_range || item.has_tolerance;
        const std::string of_width = " of width " + width_text(item.width) + ", summed over its items, is above " +
                                     std::to_string(max_demand) + ", the largest demand keldrun resolves";
        if (minima[t] > max_demand) return order_item_name(item) + ": the demand" + of_width;
        if (ranged[t] && maxima[t] > max_demand) return order_item_name(item) + ": the maximum" + of_width;
    }
    problem.item_count = static_cast<int>(problem.widths.size()) - 1;
    for (int t = 1; t <= problem.item_count; ++t) problem.demands.push_back(static_cast<int>(minima[t]));
    if (any_range) {
        problem.max_demands.assign(1, 0);
        for (int t = 1; t <= problem.item_count; ++t)
            problem.max_demands.push_back(ranged[t] ? static_cast<int>(maxima[t]) : unbounded_demand);
    }
    return "";
}
