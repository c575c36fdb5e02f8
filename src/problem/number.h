// The one reader of the numbers keldrun is given, in the file and on the command line alike, and the
// one printer of the numbers it writes beyond the report's own %g.
#pragma once

#include <cstddef>
#include <string>

// A decimal number as the file's widths are written, whatever the locale: an optional minus sign,
// digits with an optional point ("12", "12.5", ".5", "0."), an optional exponent ("1e3", "3E-1").
// No plus sign, no blanks, no hexadecimal, no "inf" or "nan", no decimal comma. A minus sign is read
// so that a negative value can be named as such; "-0" is 0. A value beyond a double's range is
// saturated to infinity or 0 with its sign, so that a range check names it.
//
// Reads from text[at]; returns where the number ends, or std::string::npos when none starts there.
std::size_t scan_decimal(const std::string& text, std::size_t at, double& value);

// A whole number written in digits only (no sign, point or exponent), saturated at 10^18. Reads from
// text[at]; returns where it ends, or std::string::npos when none starts there.
std::size_t scan_whole(const std::string& text, std::size_t at, long long& value);

// The whole text as one such number, nothing before or after it.
bool read_decimal(const std::string& text, double& value);
bool read_whole(const std::string& text, long long& value);

// A width as %g prints it, unless that differs from it by more than 1e-9 of it: then with the fewest
// significant digits (at most 15) that do not.
std::string width_text(double width);

// A whole count (rolls) as all its digits, at any size; anything else, and every count below a
// million, as %g prints it.
std::string count_text(double count);

// A cost, a bound on one or an amount of material: a whole one with all its digits (1999999501,
// where width_text's 10^-9 takes 1.9999995e+09), any other with the fewest significant digits (at
// most 17) that come within 10^-12 of it, so that a sum of 16.450000000000003 prints as 16.45.
std::string cost_text(double cost);

// A count and its noun, as count_text prints the count: "1 piece", "3 pieces", "0 rolls".
std::string count_noun(double count, const char* one, const char* many);
