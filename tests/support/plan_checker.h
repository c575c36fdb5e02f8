// Checks a plan printed by keldrun against its input file, from the outside.
#pragma once

#include <string>

// Returns "" when the output's plan is sound: every printed pattern fits one roll (kerf included),
// the rolls per used pattern are whole, add up to the summary's roll count and cover every demand,
// and the summary's pattern count is the number of patterns printed. Else says what is wrong.
std::string check_plan(const std::string& input_path, const std::string& output);
