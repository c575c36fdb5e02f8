// The order file: the instance as JSON, with labelled items and demand tolerances. Read in three
// steps (order_syntax, order_fields, order_merge): the JSON text to a tree, the tree to the order's
// fields, the orders to the instance the solver works on, one item type per width.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "problem/problem.h"

// The largest order file read: a hundred thousand items with labels of several hundred bytes each.
constexpr std::size_t max_order_bytes = std::size_t(1) << 26;
// Objects and arrays nest at most this deep: an order needs four levels.
constexpr int max_order_depth = 16;

// Whether the text starts as an order file does: after an optional UTF-8 byte-order mark and white
// space, a '{' (no line of the text format starts so).
bool looks_like_order(const std::string& text);

// Whether the file at path does; false where it cannot be read (the text reader then says why).
bool is_order_file(const char* path);

// One JSON value as the file wrote it: a number keeps its text, so that the one number reader
// (problem/number.h) reads it with the text format's rules.
struct json_node {
    enum kind_t { null_value, boolean, number, string, array, object };
    kind_t kind = null_value;
    std::string text;  // a string's value (UTF-8), a number's text, "true" or "false"
    std::vector<std::pair<std::string, json_node>> members;  // an object's, in the file's order
    std::vector<json_node> elements;                          // an array's
};

// Step 1: the text as one JSON value. Returns "" and fills root, or why the text is not JSON (with
// the line and column), a key given twice in one object, or nesting deeper than max_order_depth.
std::string parse_order_json(const std::string& text, json_node& root);

// One roll type of the order, as "/r:" has them.
struct order_roll {
    std::string width_text;  // as written, for messages
    double width = 0.0;      // without the kerf
    bool has_cost = false;
    double cost = 0.0;
    long long count = -1;    // below 0: unlimited
};

// One item of the order, in the file's order.
struct order_item {
    int index = 0;             // 1-based, in the file's order
    bool has_label = false;
    std::string label;         // UTF-8 as written
    double width = 0.0;        // as written, without the kerf
    std::string width_text;    // the number's text, for messages
    int demand = 0;
    std::string demand_text;
    bool has_tolerance = false;
    long long min = 0, max = 0;  // the pieces the plan may cut for it: the demand alone without a tolerance
    int type = 0;              // the instance's item type it is cut as (1..n), set by order_problem
};

// The whole order file.
struct order_file {
    double kerf = 0.0;
    std::string kerf_text;
    bool roll_width_given = false;  // "roll_width": rolls[0] alone, cost 1, unlimited
    std::vector<order_roll> rolls;  // at least one; rolls[0] is the file's roll
    std::vector<order_item> items;
};

// Step 2: the order's fields from the tree. Returns "" and fills order, or one message naming the
// item (by index and label) and the field: a missing or unknown field, a wrong type, a number that
// the text format would not take there, a tolerance that does not hold the demand. A share over
// or under (a number from 0, under at most 1) becomes a range: the minimum rounded up, the maximum
// down. At most max_item_types items.
std::string read_order_fields(const json_node& root, order_file& order);

// Steps 1 and 2 on the file at path, after a byte-order mark; error names the path.
bool read_order(const char* path, order_file& order, std::string& error);

// Step 3: the instance of one item type per item of the order (widths and demands as written,
// item i the order's item i), with texts for validate_problem, whose messages then name the item
// by its index and label, and the roll as rolls[0].
void unmerged_problem(const order_file& order, problem_data& problem, problem_texts& texts);

// The instance the solver works on: one item type per distinct width, in the order of first
// appearance, its demand the sum of its items' minimums; where any item has a tolerance the
// instance's max_demands hold the sum of their maximums (unbounded where an item of that width has
// none: an exact demand, as in the text format, may be exceeded). Sets each item's type. Returns ""
// or the message for a merged demand or maximum above max_demand, naming the item that passed it.
std::string order_problem(order_file& order, problem_data& problem);

// A label (or any text from the file) as the terminal and every message show it: in double quotes,
// UTF-8 as written, a quote and a backslash escaped, and every control character (C0, DEL, C1, the
// bidirectional overrides and isolates, the line and paragraph separators) as \u{XXXX}.
std::string printable_label(const std::string& label);

// The same without the quotes around it; with escape_quotes false a quote and a backslash stay as
// they are (a message's own text, where nothing is quoted).
std::string printable_text(const std::string& text, bool escape_quotes = true);

// JSON text with every character printable_label escapes (each below U+10000) as a \uXXXX escape:
// in JSON they can stand only inside strings, so the document reads the same and shows the same.
std::string json_without_controls(const std::string& json_text);

// How a message names item i of the order: "item 3" or "item 3 (\"4711\")".
std::string order_item_name(const order_item& item);
