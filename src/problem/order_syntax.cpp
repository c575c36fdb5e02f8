// Reading an order file's JSON text into a tree whose numbers keep their text.
#include "problem/order.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* const byte_order_mark = "\xEF\xBB\xBF";

// Builds the tree from nlohmann's events: its own values would turn 0.1 into a double before the
// one number reader could see it, and its number_float event hands over the text as written.
class tree_builder {
public:
    explicit tree_builder(json_node& root) : root_(root) {}

    bool null() { return add(json_node::null_value, ""); }
    bool boolean(bool value) { return add(json_node::boolean, value ? "true" : "false"); }
    bool number_integer(std::int64_t value) { return add(json_node::number, std::to_string(value)); }
    bool number_unsigned(std::uint64_t value) { return add(json_node::number, std::to_string(value)); }
    bool number_float(double, const std::string& text) { return add(json_node::number, text); }
    bool string(std::string& value) { return add(json_node::string, std::move(value)); }
    bool binary(nlohmann::json::binary_t&) { return add(json_node::null_value, ""); }
    bool start_object(std::size_t) { return open(json_node::object); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(json_node::array); }
    bool end_array() { return close(); }
    bool key(std::string& name) {
        json_node& object = *open_.back();
        for (const auto& member : object.members)
            if (member.first == name) {
                error_ = "the field " + printable_label(name) + " is given twice in one object";
                return false;
            }
        object.members.emplace_back(std::move(name), json_node{});
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& ex) {
        position_ = position;
        reason_ = ex.what();
        return false;
    }

    const std::string& error() const { return error_; }
    std::size_t position() const { return position_; }
    const std::string& reason() const { return reason_; }

private:
    // Where the next value goes: the root, the last member of an open object or a new element.
    json_node* slot() {
        if (open_.empty()) return &root_;
        json_node& parent = *open_.back();
        if (parent.kind == json_node::object) return &parent.members.back().second;
        parent.elements.emplace_back();
        return &parent.elements.back();
    }
    bool add(json_node::kind_t kind, std::string text) {
        json_node* node = slot();
        node->kind = kind;
        node->text = std::move(text);
        return true;
    }
    bool open(json_node::kind_t kind) {
        if (static_cast<int>(open_.size()) >= max_order_depth) {
            error_ = "objects and arrays nest deeper than " + std::to_string(max_order_depth) + " levels";
            return false;
        }
        json_node* node = slot();
        node->kind = kind;
        open_.push_back(node);
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    json_node& root_;
    std::vector<json_node*> open_;  // pointers stay valid: only the innermost open node grows
    std::string error_;
    std::size_t position_ = 0;
    std::string reason_;
};

// nlohmann's reason without its prefix and without the text it last read, which may hold any byte
// (and whatever is left, printable):
// "syntax error while parsing object - unexpected end of input; expected string literal".
std::string plain_reason(const std::string& what) {
    std::string reason = what;
    const std::size_t syntax = reason.find("syntax error");
    if (syntax != std::string::npos) reason.erase(0, syntax);
    // The text read may hold "; expected " itself: the library's own comes last.
    const std::size_t read = reason.find("; last read: ");
    if (read != std::string::npos) {
        const std::size_t expected = reason.rfind("; expected ");
        reason.erase(read, expected == std::string::npos || expected < read ? std::string::npos : expected - read);
    }
    return printable_text(reason, false);
}

// Line and column (from 1) of byte position (from 1, nlohmann's count of bytes read) in text.
std::string line_and_column(const std::string& text, std::size_t position) {
    std::size_t line = 1, column = 1;
    for (std::size_t at = 0; at + 1 < position && at < text.size(); ++at) {
        if (text[at] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

bool looks_like_order(const std::string& text) {
    std::size_t at = text.compare(0, 3, byte_order_mark) == 0 ? 3 : 0;
    while (at < text.size() && (is_space(text[at]) || text[at] == '\v' || text[at] == '\f')) ++at;
    return at < text.size() && text[at] == '{';
}

bool is_order_file(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // Blank lines before the '{' are read past, as many as there are.
    std::string head;
    char block[4096];
    bool decided = false, order = false;
    while (!decided) {
        const std::size_t got = std::fread(block, 1, sizeof block, file);
        if (got == 0) break;
        head.append(block, got);
        std::size_t at = head.compare(0, 3, byte_order_mark) == 0 ? 3 : 0;
        if (head.size() < 3 && std::string(byte_order_mark).compare(0, head.size(), head) == 0) continue;
        while (at < head.size() && (is_space(head[at]) || head[at] == '\v' || head[at] == '\f')) ++at;
        if (at < head.size()) {
            decided = true;
            order = head[at] == '{';
        } else {
            head.erase(std::min<std::size_t>(head.size(), 3));  // only the mark matters of what was read
        }
    }
    std::fclose(file);
    return order;
}

std::string parse_order_json(const std::string& text, json_node& root) {
    root = json_node{};
    tree_builder builder(root);
    const bool parsed = nlohmann::json::sax_parse(text, &builder);
    if (parsed) return "";
    if (!builder.error().empty()) return builder.error();
    return "not valid JSON at " + line_and_column(text, builder.position()) + ": " + plain_reason(builder.reason());
}

bool read_order(const char* path, order_file& order, std::string& error) {
    order = order_file{};
    const std::string where = std::string(path) + ": ";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::string("cannot open ") + path;
        return false;
    }
    std::string text;
    char block[1 << 16];
    while (file.read(block, sizeof block) || file.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(file.gcount()));
        if (text.size() > max_order_bytes) {
            error = where + "an order file of more than " + std::to_string(max_order_bytes) + " bytes";
            return false;
        }
    }
    if (file.bad()) {
        error = where + "cannot read";
        return false;
    }
    if (text.compare(0, 3, byte_order_mark) == 0) text.erase(0, 3);
    json_node root;
    error = parse_order_json(text, root);
    if (error.empty()) error = read_order_fields(root, order);
    if (error.empty()) return true;
    error = where + error;
    return false;
}
