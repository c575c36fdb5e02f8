// Reading, checking and reordering the instance.
#include "problem/problem.h"

#include "problem/number.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>
#include <system_error>

namespace {

// Reads a file line by line in large blocks, so that a line of any length (up to the limit) is read
// whole and bytes such as NUL stay in it to be quoted.
class line_reader {
public:
    enum result { line, end, too_long, failed };

    explicit line_reader(std::FILE* file) : file_(file), buffer_(1 << 16) {}

    // The next line without its '\n'; too_long as soon as it passes max_line_length.
    result next(std::string& text) {
        text.clear();
        bool any = false;
        for (;;) {
            if (at_ == size_ && !fill()) return error_ != 0 ? failed : any ? line : end;
            const char* start = buffer_.data() + at_;
            const void* newline = std::memchr(start, '\n', size_ - at_);
            const std::size_t take = newline ? static_cast<const char*>(newline) - start : size_ - at_;
            if (text.size() + take > max_line_length) return too_long;
            text.append(start, take);
            any = true;
            at_ += take;
            if (newline) {
                ++at_;
                return line;
            }
        }
    }

    int error() const { return error_; }

private:
    bool fill() {
        errno = 0;
        size_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        at_ = 0;
        if (size_ > 0) return true;
        if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
        return false;
    }

    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t size_ = 0;
    int error_ = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_empty_line(const std::string& line) { return std::all_of(line.begin(), line.end(), is_blank); }

std::size_t skip_blanks(const std::string& s, std::size_t at) {
    while (at < s.size() && is_blank(s[at])) ++at;
    return at;
}

// What may follow a number: the end of the line, or white space and text ("12 pcs"). Text starting
// with a digit is refused, since "1 000" would otherwise be read as 1.
bool number_ends_at(const std::string& s, std::size_t at) {
    if (at == s.size()) return true;
    if (!is_blank(s[at])) return false;
    at = skip_blanks(s, at);
    return at == s.size() || !is_digit(s[at]);
}

// A number at the start of a line, after any blanks, and what may follow it.
bool parse_decimal(const std::string& s, double& value) {
    const std::size_t end = scan_decimal(s, skip_blanks(s, 0), value);
    return end != std::string::npos && number_ends_at(s, end);
}

// A demand: digits only, saturated to the range of int.
bool parse_whole(const std::string& s, int& value) {
    long long v = 0;
    const std::size_t end = scan_whole(s, skip_blanks(s, 0), v);
    if (end == std::string::npos || !number_ends_at(s, end)) return false;
    value = static_cast<int>(std::min<long long>(v, INT_MAX));
    return true;
}

// The value in quotes as a message shows it: bytes that are not printable escaped, cut after
// quoted_length bytes.
std::string quoted(const std::string& text) {
    std::string q = "\"";
    for (std::size_t i = 0; i < text.size() && i < quoted_length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            q += hex;
        } else {
            q += static_cast<char>(c);
        }
    }
    if (text.size() > quoted_length) q += "...";
    return q + "\"";
}

// A text without a line (an order file's) is named by its item and field alone.
std::string at_line(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : ""; }

written_number written(int line, const std::string& text) {
    std::size_t length = text.size();
    if (length > 0 && text[length - 1] == '\r') --length;  // a file written with CR LF line ends
    return {line, text.substr(0, std::min(length, quoted_length + 1))};
}

const written_number& text_of(const std::vector<written_number>& texts, int i) {
    static const written_number none;
    return i >= 0 && static_cast<std::size_t>(i) < texts.size() ? texts[i] : none;
}

}  // namespace

bool read_problem(const char* path, problem_data& problem, problem_texts& texts, std::string& error) {
    problem = problem_data{};
    texts = problem_texts{};
    std::FILE* file = std::fopen(path, "r");
    if (!file) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    line_reader reader(file);
    const std::string where = std::string(path) + ": ";
    problem.widths.push_back(0.0);
    problem.demands.push_back(0);
    texts.widths.emplace_back();
    texts.demands.emplace_back();

    std::string line;
    int line_number = 0;
    int first_empty = 0;  // the first of the empty lines since the last number, 0 if none
    double width = 0.0;   // of the item whose demand line comes next
    error.clear();
    for (;;) {
        const line_reader::result got = reader.next(line);
        if (got == line_reader::end) break;
        ++line_number;
        if (got == line_reader::failed) {
            error = where + (reader.error() == EISDIR ? std::string("is a directory")
                                                      : std::string("cannot read: ") + std::strerror(reader.error()));
            break;
        }
        if (got == line_reader::too_long) {
            error = where + at_line(line_number) + "longer than " + std::to_string(max_line_length) + " bytes";
            break;
        }
        if (line_number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (is_empty_line(line)) {
            if (first_empty == 0) first_empty = line_number;
            continue;
        }
        if (first_empty != 0) {
            error = where + at_line(first_empty) + "empty line before the end of the file";
            break;
        }
        const written_number text = written(line_number, line);
        if (line_number == 1) {
            texts.roll = text;
            if (!parse_decimal(line, problem.roll_width)) error = "roll width " + quoted(text.text) + " is not a number";
        } else if (line_number == 2) {
            texts.kerf = text;
            if (!parse_decimal(line, problem.kerf)) error = "kerf " + quoted(text.text) + " is not a number";
        } else if (line_number % 2 == 1) {
            if (problem.item_count == max_item_types) {
                error = "more than " + std::to_string(max_item_types) + " item types";
            } else if (!parse_decimal(line, width)) {
                error = "width " + quoted(text.text) + " is not a number";
            } else {
                texts.widths.push_back(text);
            }
        } else {
            int demand = 0;
            if (!parse_whole(line, demand)) {
                error = "demand " + quoted(text.text) + " is not a whole number written in digits";
            } else {
                problem.widths.push_back(width);
                problem.demands.push_back(demand);
                texts.demands.push_back(text);
                ++problem.item_count;
            }
        }
        if (!error.empty()) {
            error = where + at_line(line_number) + error;
            break;
        }
    }
    std::fclose(file);
    if (error.empty() && problem.item_count == 0)
        error = where + "no item: the file needs a roll width, a kerf and at least one width and demand line";
    if (!error.empty()) return false;
    // A width line at the end without its demand line is not an item.
    texts.widths.resize(problem.item_count + 1);
    return true;
}

std::string validate_problem(const problem_data& p, const problem_texts& texts) {
    const std::string roll_text = quoted(texts.roll.text);
    const char* const plus_kerf = p.kerf > 0 ? " plus the kerf" : "";
    if (!(p.roll_width > 0)) return at_line(texts.roll.line) + "roll width " + roll_text + " is not above 0";
    if (!(p.kerf >= 0)) return at_line(texts.kerf.line) + "kerf " + quoted(texts.kerf.text) + " is below 0";
    const double roll = p.roll_width + p.kerf;
    if (!(roll <= max_roll_width))
        return at_line(texts.roll.line) + "roll width " + roll_text + plus_kerf +
               " is above 10^12, the widest roll keldrun resolves";
    for (int i = 1; i <= p.item_count; ++i) {
        const written_number& width_text = text_of(texts.widths, i);
        const written_number& demand_text = text_of(texts.demands, i);
        const std::string item = (static_cast<std::size_t>(i) < texts.item_names.size() ? texts.item_names[i]
                                                                                  : "item " + std::to_string(i)) + ": ";
        const std::string width_item = at_line(width_text.line) + item + "width " + quoted(width_text.text);
        const double width = p.widths[i] + p.kerf;
        if (!(p.widths[i] > 0)) return width_item + " is not above 0";
        if (width > roll) return width_item + " is wider than the roll " + roll_text;
        if (width < min_width)
            return width_item + plus_kerf + " is below 10^-6, the narrowest width keldrun resolves";
        const double pieces = std::floor(roll / width);
        if (pieces > max_pieces_per_roll) {
            char count[64];
            std::snprintf(count, sizeof count, "%.0f", pieces);
            return width_item + " fits " + count + " times in the roll " + roll_text +
                   ", more than the 10^6 pieces of one type in a roll keldrun resolves";
        }
        const std::string demand_item = at_line(demand_text.line) + item + "demand " + quoted(demand_text.text);
        if (p.demands[i] < 0) return demand_item + " is below 0";
        if (p.demands[i] > max_demand)
            return demand_item + " is above " + std::to_string(max_demand) + ", the largest demand keldrun resolves";
    }
    return "";
}

void apply_kerf(problem_data& p) {
    p.roll_width += p.kerf;
    for (int i = 1; i <= p.item_count; ++i) p.widths[i] += p.kerf;
}

bool width_ascending(double a, double b) { return a < b; }
bool width_descending(double a, double b) { return a > b; }

std::vector<int> items_by_width(const problem_data& problem, bool (*comparator)(double, double)) {
    std::vector<int> order = items_as_given(problem.item_count);
    // Stable, so equal widths keep their input order and every run of an instance is the same.
    std::stable_sort(order.begin() + 1, order.end(),
                     [&](int a, int b) { return comparator(problem.widths[a], problem.widths[b]); });
    return order;
}

std::vector<int> items_as_given(int item_count) {
    std::vector<int> order(item_count + 1);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

void reorder_items(problem_data& p, const std::vector<int>& order) {
    const int n = p.item_count;
    std::vector<double> widths(n + 1, 0.0);
    std::vector<int> demands(n + 1, 0), maxima(p.max_demands.empty() ? 0 : n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        widths[i] = p.widths[order[i]];
        demands[i] = p.demands[order[i]];
        if (!maxima.empty()) maxima[i] = p.max_demands[order[i]];
    }
    p.widths = std::move(widths);
    p.demands = std::move(demands);
    p.max_demands = std::move(maxima);
}

void sort_items_by_width(problem_data& p, bool (*comparator)(double, double)) {
    reorder_items(p, items_by_width(p, comparator));
}

bool has_demand_ranges(const problem_data& problem) { return !problem.max_demands.empty(); }

int demand_max(const problem_data& problem, int i) {
    return problem.max_demands.empty() ? unbounded_demand : problem.max_demands[i];
}

long long binding_knife_limit(const problem_data& problem) {
    if (problem.max_pieces <= 0) return 0;
    double narrowest = HUGE_VAL;
    for (int i = 1; i <= problem.item_count; ++i) narrowest = std::min(narrowest, problem.widths[i]);
    const double most = std::floor(pattern_capacity(problem.roll_width) / narrowest);
    return most > static_cast<double>(problem.max_pieces) ? problem.max_pieces : 0;
}
