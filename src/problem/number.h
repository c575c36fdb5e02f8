// The one reader of the numbers keldrun is given, in the file and on the command line alike.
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
