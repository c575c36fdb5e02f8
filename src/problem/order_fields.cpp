// An order file's fields: the kerf, the roll or roll types, and the items with their tolerances.
#include "problem/order.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "problem/limits.h"
#include "problem/number.h"

namespace {

const char* kind_name(json_node::kind_t kind) {
    switch (kind) {
        case json_node::null_value: return "null";
        case json_node::boolean: return "a boolean";
        case json_node::number: return "a number";
        case json_node::string: return "a string";
        case json_node::array: return "an array";
        case json_node::object: return "an object";
    }
    return "a value";
}

const json_node* member(const json_node& object, const char* name) {
    for (const auto& m : object.members)
        if (m.first == name) return &m.second;
    return nullptr;
}

// "" or the message for the first member not among the known ones.
std::string unknown_field(const json_node& object, std::initializer_list<const char*> known) {
    for (const auto& m : object.members) {
        bool found = false;
        for (const char* name : known) found = found || m.first == name;
        if (!found) return "unknown field " + printable_label(m.first);
    }
    return "";
}

// The field's name as a message gives it, with what holds it before: "tolerance.min".
std::string field(const std::string& prefix, const char* name) {
    return "field \"" + (prefix.empty() ? std::string(name) : prefix + "." + name) + "\"";
}

std::string wrong_kind(const std::string& prefix, const char* name, const json_node& node, const char* wanted) {
    return field(prefix, name) + " is " + kind_name(node.kind) + ", not " + wanted;
}

// A decimal as the text format writes it (number.h): JSON's grammar is within it.
std::string decimal_field(const json_node& node, const std::string& prefix, const char* name, double& value) {
    if (node.kind != json_node::number) return wrong_kind(prefix, name, node, "a number");
    if (!read_decimal(node.text, value)) return field(prefix, name) + ": " + node.text + " is not a number";
    return "";
}

// A count of pieces or rolls: a whole number in digits, as the text format's demands; a negative
// one is named as such.
std::string whole_field(const json_node& node, const std::string& prefix, const char* name, long long& value) {
    if (node.kind != json_node::number) return wrong_kind(prefix, name, node, "a whole number");
    double as_decimal = 0;
    if (read_decimal(node.text, as_decimal) && as_decimal < 0) return field(prefix, name) + ": " + node.text + " is below 0";
    if (!read_whole(node.text, value))
        return field(prefix, name) + ": " + node.text + " is not a whole number written in digits";
    return "";
}

std::string read_roll(const json_node& node, const std::string& prefix, order_roll& roll) {
    if (node.kind != json_node::object) return prefix + " is " + kind_name(node.kind) + ", not an object";
    std::string error = unknown_field(node, {"width", "cost", "count"});
    if (!error.empty()) return prefix + ": " + error;
    const json_node* width = member(node, "width");
    if (!width) return prefix + ": no field \"width\"";
    error = decimal_field(*width, "", "width", roll.width);
    if (error.empty()) {
        roll.width_text = width->text;
        // The limits of "/r:", the roll types' other way in.
        if (!std::isfinite(roll.width) || !(roll.width > 0)) error = field("", "width") + ": " + width->text + " is not above 0";
        else if (roll.width > max_roll_width) error = field("", "width") + ": " + width->text + " is above 10^12, the widest roll keldrun resolves";
        else if (roll.width < min_width) error = field("", "width") + ": " + width->text + " is below 10^-6, the narrowest roll keldrun resolves";
    }
    const json_node* cost = member(node, "cost");
    if (error.empty() && cost && cost->kind != json_node::null_value) {
        error = decimal_field(*cost, "", "cost", roll.cost);
        if (error.empty() && (!std::isfinite(roll.cost) || !(roll.cost >= 0)))
            error = field("", "cost") + ": " + cost->text + " is not a number of at least 0";
        roll.has_cost = true;
    }
    const json_node* count = member(node, "count");
    if (error.empty() && count && count->kind != json_node::null_value) {
        error = whole_field(*count, "", "count", roll.count);
        if (error.empty() && roll.count > 1000000000000000LL)
            error = field("", "count") + ": " + count->text + " is above 10^15";
    }
    return error.empty() ? "" : prefix + ": " + error;
}

// The pieces a share allows: the demand less (or plus) its share, rounded inward so that the range
// never passes the share; a product a rounding off a whole number counts as that number.
long long share_bound(int demand, double share, bool below) {
    const double d = static_cast<double>(demand);
    const double x = below ? d - d * share : d + d * share;
    const double slack = rounding_slack * std::max(1.0, d);
    return static_cast<long long>(below ? std::ceil(x - slack) : std::floor(std::min(x + slack, 1e18)));
}

std::string read_tolerance(const json_node& node, order_item& item) {
    const std::string prefix = "tolerance";
    if (node.kind != json_node::object) return wrong_kind("", "tolerance", node, "an object");
    std::string error = unknown_field(node, {"min", "max", "under", "over"});
    if (!error.empty()) return "field \"tolerance\": " + error;
    const json_node* min = member(node, "min");
    const json_node* max = member(node, "max");
    const json_node* under = member(node, "under");
    const json_node* over = member(node, "over");
    if (min && under) return "field \"tolerance\" gives both \"min\" and \"under\"";
    if (max && over) return "field \"tolerance\" gives both \"max\" and \"over\"";
    if (!min && !max && !under && !over) return "field \"tolerance\" gives none of \"min\", \"max\", \"under\" and \"over\"";
    item.min = item.max = item.demand;
    if (min) {
        error = whole_field(*min, prefix, "min", item.min);
        if (!error.empty()) return error;
    }
    if (max) {
        error = whole_field(*max, prefix, "max", item.max);
        if (!error.empty()) return error;
    }
    for (const json_node* share : {under, over}) {
        if (!share) continue;
        const char* name = share == under ? "under" : "over";
        double value = 0;
        error = decimal_field(*share, prefix, name, value);
        if (!error.empty()) return error;
        if (!std::isfinite(value) || value < 0) return field(prefix, name) + ": " + share->text + " is not a share of at least 0";
        if (share == under && value > 1) return field(prefix, name) + ": " + share->text + " is above 1, the whole demand";
        (share == under ? item.min : item.max) = share_bound(item.demand, value, share == under);
    }
    if (min && max && item.min > item.max)
        return "field \"tolerance\": min " + std::to_string(item.min) + " is above max " + std::to_string(item.max);
    if (item.min > item.demand)
        return field(prefix, "min") + ": " + std::to_string(item.min) + " is above the demand " + std::to_string(item.demand);
    if (item.max < item.demand)
        return field(prefix, "max") + ": " + std::to_string(item.max) + " is below the demand " + std::to_string(item.demand);
    item.has_tolerance = true;
    return "";
}

std::string read_item(const json_node& node, order_item& item) {
    if (node.kind != json_node::object) return "is " + std::string(kind_name(node.kind)) + ", not an object";
    // The label first, so that every later message can name the item by it.
    const json_node* label = member(node, "label");
    if (label && label->kind != json_node::string) return wrong_kind("", "label", *label, "a string");
    if (label) {
        item.has_label = true;
        item.label = label->text;
    }
    std::string error = unknown_field(node, {"item", "width", "demand", "label", "tolerance"});
    if (!error.empty()) return error;
    // "item", the index a plan's instance writes, is read past: the position is the index.
    const json_node* index = member(node, "item");
    long long ignored = 0;
    if (index && !(error = whole_field(*index, "", "item", ignored)).empty()) return error;
    const json_node* width = member(node, "width");
    if (!width) return "no field \"width\"";
    error = decimal_field(*width, "", "width", item.width);
    if (!error.empty()) return error;
    item.width_text = width->text;
    const json_node* demand = member(node, "demand");
    if (!demand) return "no field \"demand\"";
    long long pieces = 0;
    error = whole_field(*demand, "", "demand", pieces);
    if (!error.empty()) return error;
    item.demand_text = demand->text;
    // Saturated as the text reader saturates, so that validation names the demand as too large.
    item.demand = static_cast<int>(std::min<long long>(pieces, INT_MAX));
    item.min = item.max = item.demand;
    const json_node* tolerance = member(node, "tolerance");
    if (tolerance && tolerance->kind != json_node::null_value) return read_tolerance(*tolerance, item);
    return "";
}

}  // namespace

std::string read_order_fields(const json_node& root, order_file& order) {
    order = order_file{};
    if (root.kind != json_node::object) return "the order is " + std::string(kind_name(root.kind)) + ", not an object";
    std::string error = unknown_field(root, {"file", "kerf", "roll_width", "roll_types", "items"});
    if (!error.empty()) return error;
    // "file", which a plan's instance names, is read past.
    const json_node* file = member(root, "file");
    if (file && file->kind != json_node::string) return wrong_kind("", "file", *file, "a string");

    const json_node* kerf = member(root, "kerf");
    if (kerf) {
        error = decimal_field(*kerf, "", "kerf", order.kerf);
        if (!error.empty()) return error;
        order.kerf_text = kerf->text;
    } else {
        order.kerf_text = "0";
    }

    const json_node* roll_width = member(root, "roll_width");
    const json_node* roll_types = member(root, "roll_types");
    if (roll_width && roll_types) return "both \"roll_width\" and \"roll_types\": give one";
    if (!roll_width && !roll_types) return "no field \"roll_width\" or \"roll_types\"";
    if (roll_width) {
        order_roll roll;
        error = decimal_field(*roll_width, "", "roll_width", roll.width);
        if (!error.empty()) return error;
        roll.width_text = roll_width->text;
        order.roll_width_given = true;
        order.rolls.push_back(roll);
    } else {
        if (roll_types->kind != json_node::array) return wrong_kind("", "roll_types", *roll_types, "an array");
        if (roll_types->elements.empty()) return "field \"roll_types\" holds no roll type";
        for (std::size_t k = 0; k < roll_types->elements.size(); ++k) {
            order_roll roll;
            error = read_roll(roll_types->elements[k], "roll type " + std::to_string(k + 1), roll);
            if (!error.empty()) return error;
            order.rolls.push_back(roll);
        }
    }

    const json_node* items = member(root, "items");
    if (!items) return "no field \"items\"";
    if (items->kind != json_node::array) return wrong_kind("", "items", *items, "an array");
    if (items->elements.empty()) return "no item: field \"items\" is empty";
    if (items->elements.size() > static_cast<std::size_t>(max_item_types))
        return "more than " + std::to_string(max_item_types) + " items";
    for (std::size_t k = 0; k < items->elements.size(); ++k) {
        order_item item;
        item.index = static_cast<int>(k) + 1;
        error = read_item(items->elements[k], item);
        if (!error.empty()) return order_item_name(item) + ": " + error;
        order.items.push_back(std::move(item));
    }
    return "";
}
