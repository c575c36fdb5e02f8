// Reading numbers as keldrun's input writes them.
#include "problem/number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <limits>
#include <system_error>

#include "problem/limits.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns at unchanged when no digit stands there, so callers detect an empty run by comparing the
// two positions.
std::size_t skip_digits(const std::string& s, std::size_t at) {
    while (at < s.size() && is_digit(s[at])) ++at;
    return at;
}

// A long long holds over nine times this, so the saturating arithmetic in scan_whole stays clear
// of overflow.
constexpr long long whole_cap = 1000000000000000000LL;

}  // namespace

// Finds the number's end by hand first, then has from_chars convert exactly that stretch, so the
// accepted grammar is set here and not by the library. Text after the number is left to the
// caller.
std::size_t scan_decimal(const std::string& s, std::size_t at, double& value) {
    const std::size_t start = at;
    const bool negative = at < s.size() && s[at] == '-';
    if (negative) ++at;
    const std::size_t integer_start = at;
    at = skip_digits(s, at);
    const std::size_t integer_end = at;
    std::size_t fraction_start = at, fraction_end = at;
    if (at < s.size() && s[at] == '.') {
        fraction_start = at + 1;
        fraction_end = at = skip_digits(s, at + 1);
    }
    // One side of the point may be empty but not both: "5." and ".5" pass, "-" and "." do not.
    if (integer_end == integer_start && fraction_end == fraction_start) return std::string::npos;
    long long exponent = 0;
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        std::size_t e = at + 1;
        const bool exponent_negative = e < s.size() && s[e] == '-';
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        // An exponent mark without digits rejects the whole number: "1e+" is not read as 1 with a
        // rest.
        if (e == s.size() || !is_digit(s[e])) return std::string::npos;
        // The clamp keeps a long exponent from overflowing while the loop still consumes its
        // digits, so the end position stays right.
        for (; e < s.size() && is_digit(s[e]); ++e) exponent = std::min(exponent * 10 + (s[e] - '0'), 1000000000LL);
        if (exponent_negative) exponent = -exponent;
        at = e;
    }
    const auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + at, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Out of range one way or the other: the position of the first significant digit tells which.
        long long magnitude = exponent;
        // Counts the power of ten with the number taken as 0.d... times 10^magnitude. "123e400"
        // gives 3 + 400 = 403, so infinity; "0.001e-400" gives -400 - 2 = -402, so 0.
        std::size_t lead = integer_start;
        while (lead < integer_end && s[lead] == '0') ++lead;
        if (lead < integer_end) {
            magnitude += static_cast<long long>(integer_end - lead);
        } else {
            lead = fraction_start;
            while (lead < fraction_end && s[lead] == '0') ++lead;
            magnitude -= static_cast<long long>(lead - fraction_start);
        }
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) value = -value;
        return at;
    }
    if (ec != std::errc() || ptr != s.data() + at) return std::string::npos;
    if (value == 0) value = 0.0;  // "-0" is 0
    return at;
}

std::size_t scan_whole(const std::string& s, std::size_t at, long long& value) {
    if (at == s.size() || !is_digit(s[at])) return std::string::npos;
    value = 0;
    // Below 10^17 another digit gives at most 10^18 - 1; from 10^17 on the value sticks at the
    // cap, while the remaining digits are still consumed.
    for (; at < s.size() && is_digit(s[at]); ++at)
        value = value >= whole_cap / 10 ? whole_cap : value * 10 + (s[at] - '0');
    return at;
}

// A failed scan gives npos, which no text size equals, so one comparison covers both failure and
// trailing text. The value may be set even when this returns false: "12x" leaves 12.
bool read_decimal(const std::string& text, double& value) { return scan_decimal(text, 0, value) == text.size(); }

bool read_whole(const std::string& text, long long& value) { return scan_whole(text, 0, value) == text.size(); }

std::string width_text(double width) {
    char text[64];
    // For 500000.01, six and seven digits both print 500000, off by 2e-8 of the width; eight
    // digits print it in full and end the loop.
    std::snprintf(text, sizeof text, "%g", width);
    // Six significant digits hide what tells 500000.01 from 500000: then as many as it takes.
    for (int digits = 7; digits <= 15 && std::fabs(std::strtod(text, nullptr) - width) > fit_slack * std::fabs(width);
         ++digits)
        std::snprintf(text, sizeof text, "%.*g", digits, width);
    return text;
}

std::string count_text(double count) {
    char text[64];
    const double whole = std::nearbyint(count);
    // %g is exact below a million; above it would print 6.66667e+08 for 666,666,667 rolls.
    if (std::fabs(whole) >= 1e6 && std::fabs(whole) < 1e18 &&
        std::fabs(count - whole) <= whole_slack * std::fabs(whole))
        std::snprintf(text, sizeof text, "%.0f", whole);
    else
        std::snprintf(text, sizeof text, "%g", count);
    return text;
}

std::string cost_text(double cost) {
    char text[64];
    // Whole costs with every digit: %g would write 2000001500 as 2.0000015e+09, exact but unread.
    if (cost == std::nearbyint(cost) && std::fabs(cost) < 1e15) {
        // Negative zero compares equal to 0 and is replaced, since "%.0f" would print it as "-0".
        std::snprintf(text, sizeof text, "%.0f", cost == 0 ? 0.0 : cost);
        return text;
    }
    // An infinite cost also lands here: its difference from the text read back is NaN, the
    // comparison fails, and "inf" stands.
    std::snprintf(text, sizeof text, "%g", cost);
    for (int digits = 7;
         digits <= 17 && std::fabs(std::strtod(text, nullptr) - cost) > rounding_slack * std::fabs(cost);
         ++digits)
        std::snprintf(text, sizeof text, "%.*g", digits, cost);
    return text;
}

std::string count_noun(double count, const char* one, const char* many) {
    return count_text(count) + " " + (count == 1 ? one : many);
}

