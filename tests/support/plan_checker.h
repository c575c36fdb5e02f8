// Checks a plan printed by keldrun against its input file, from the outside.
#pragma once

#include <string>
#include <vector>

// Returns "" when the output's plan is sound: every printed pattern fits one roll (kerf included),
// the rolls per used pattern are whole, add up to the summary's roll count and cover every demand,
// and the summary's pattern count is the number of patterns printed; with max_pieces above 0 (the
// knife limit) no pattern holds more pieces. Else says what is wrong.
std::string check_plan(const std::string& input_path, const std::string& output, long long max_pieces = 0);

// The same for a run with several roll types, read from its "/r:" arguments (args, others ignored):
// every pattern line names a roll width that the run may cut and fits it (within a "/k:" limit), no width is cut more often
// than its count, and the summary's rolls by width and cost are those of the rolls listed.
std::string check_stock_plan(const std::string& input_path, const std::vector<std::string>& args,
                             const std::string& output);

// The same for the JSON plan of an order file (plan_text, what "/j:" wrote), with the order read
// here on its own: the plan's instance is the order; every pattern fits its roll type (kerf between
// neighbours) and holds no more pieces than max_pieces where that is above 0; every pattern's pieces
// are handed out whole, to orders of their width or as surplus, and only beside an order without a
// tolerance; each order gets what the totals say, within its range (at least its demand where it
// has none); the rolls add up, and none of a roll type beyond its count.
std::string check_order_plan(const std::string& order_path, const std::string& plan_text, long long max_pieces = 0);
