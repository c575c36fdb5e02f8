// An independent reading of the input and of keldrun's report, so that a fault shared by the reader
// and the report cannot hide itself.
#include "support/plan_checker.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

// Here rather than beside the other helpers, so that the fuzz target, which links the checker
// alone, reads files with it too.
std::string read_file(const std::string& path) {
    // Binary mode keeps carriage returns as they are in the file, so split_lines sees them. A file
    // that cannot be opened gives an empty string, which the callers then report as too few lines
    // or as not JSON.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

struct width_group {
    double width = 0.0;  // an input width (equal widths in one group)
    long long demand = 0;
};

// The group a printed width stands for: the nearest input width, within 10^-9 of it with the kerf
// on (widths print without the kerf, taken off a width that carries it); -1 where none is.
int group_of(const std::vector<width_group>& groups, double kerf, const std::string& text) {
    const double x = std::atof(text.c_str());
    int best = -1;
    // Of two groups equally near, the earlier one stays, since only a strictly smaller distance
    // replaces it.
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (best < 0 || std::fabs(groups[g].width - x) < std::fabs(groups[best].width - x)) best = static_cast<int>(g);
    // Written as a negated <= so that a text read as NaN, for which each comparison is false, is
    // refused rather than matched. The allowance is relative: for a width of 100 without kerf it
    // is 1e-7.
    if (best < 0 || !(std::fabs(groups[best].width - x) <= 1e-9 * (std::fabs(groups[best].width) + kerf))) return -1;
    return best;
}

// Six significant digits, so 1234.567 becomes "1234.57". Stock types are looked up by this text,
// which has to equal what stands in a pattern line's brackets character for character.
std::string printed(double width) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", width);
    return text;
}

// Empty lines are kept, because the input is read by position. A last line without a line end
// still counts, and a line end at the very end adds no empty line after it.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A roll type as the checker reads it from the "/r:" arguments, independently of keldrun's parser.
struct stock_type {
    double width = 0.0;  // as written, without the kerf
    double cost = 1.0;
    // Below 0 means that the stock is unlimited.
    long long count = -1;
};

// The run's roll types keyed by their printed width; the file's roll first.
std::map<std::string, stock_type> read_stock(double roll, const std::vector<std::string>& args) {
    std::map<std::string, stock_type> types;
    // Entered before the arguments are read, so a "/r:" type that prints the same width replaces
    // the file's roll, cost and count included.
    types[printed(roll)] = {roll, 1.0, -1};
    for (const std::string& arg : args) {
        if (arg.rfind("/r:", 0) != 0) continue;
        std::vector<std::string> fields;
        std::stringstream in(arg.substr(3));
        // Empty fields between colons are kept, so a count can follow an omitted cost: with a file
        // roll of 100, "/r:50::3" splits into "50", "" and "3" and gives width 50, cost 0.5 and
        // count 3.
        for (std::string field; std::getline(in, field, ':');) fields.push_back(field);
        stock_type t;
        t.width = std::atof(fields[0].c_str());
        // Without a cost of its own a type costs its share of the file's roll, which itself costs
        // 1.
        t.cost = fields.size() > 1 && !fields[1].empty() ? std::atof(fields[1].c_str()) : t.width / roll;
        if (fields.size() > 2) t.count = std::atoll(fields[2].c_str());
        types[printed(t.width)] = t;
    }
    return types;
}

// The knife limit a run's arguments set ("/k:PIECES"), or 0 for none.
long long knife_limit_of(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg.rfind("/k:", 0) == 0) return std::atoll(arg.c_str() + 3);
    return 0;
}

// Works in two passes: it first collects patterns, roll counts and summary from the output, then
// tests them against each other and against the input. The first fault found is returned. A null
// stock means that the file's roll is the only type, so brackets, cost and rolls by width are not
// looked at.
std::string check(const std::string& input_path, const std::string& output,
                  const std::map<std::string, stock_type>* stock, long long max_pieces) {
    std::vector<std::string> in = split_lines(read_file(input_path));
    if (in.size() < 4) return "input has fewer than four lines";
    const double roll = std::atof(in[0].c_str());
    const double kerf = std::atof(in[1].c_str());
    std::vector<width_group> groups;
    // From the third line on, widths and demands alternate; a last width without a demand line is
    // left out.
    for (std::size_t i = 2; i + 1 < in.size(); i += 2) {
        const double w = std::atof(in[i].c_str());
        std::size_t g = 0;
        while (g < groups.size() && groups[g].width != w) ++g;
        // Demands of equal widths add up, since a printed pattern names only the width: two orders
        // of 20 for 3 and 4 pieces become one group of 7.
        if (g == groups.size()) groups.push_back({w, 0});
        groups[g].demand += std::atoll(in[i + 1].c_str());
    }

    std::map<int, std::map<int, int>> patterns;  // pattern number -> width group -> count
    std::map<int, std::string> roll_of;                  // pattern number -> its roll width as printed
    std::string cost_and_widths;                         // the summary after its passes
    std::map<int, double> rolls;
    // The -1 stays when no summary line is met, which is tested before any of these counts is
    // used.
    double summary_rolls = -1;
    int summary_patterns = -1, summary_used = -1;
    // Lines starting with "pat_" come in two kinds: before the heading they give a pattern's
    // pieces, after it the number of rolls cut to it.
    bool in_rolls = false;
    for (const std::string& line : split_lines(output)) {
        if (line == "Rolls per used pattern:") {
            in_rolls = true;
            continue;
        }
        const std::size_t solution = line.find("solution: ");
        if (line.find(" rolls, ") != std::string::npos && solution != std::string::npos) {
            int passes = 0;
            int read = 0;
            // The %n is not counted in sscanf's result, hence 4 for five arguments. It leaves in
            // read the length matched, from which the rest of the line is kept for the cost check.
            if (std::sscanf(line.c_str() + solution, "solution: %lf rolls, %d patterns, %d used, %d passes%n",
                            &summary_rolls, &summary_patterns, &summary_used, &passes, &read) != 4)
                return "unreadable summary: " + line;
            cost_and_widths = line.substr(solution + read);
            continue;
        }
        if (line.rfind("pat_", 0) != 0) continue;
        const int number = std::atoi(line.c_str() + 4);
        const std::size_t colon = line.find(':');
        // On a line without a colon, npos + 1 wraps to 0 and rest holds the whole line, which then
        // fails as an unreadable count or entry instead of passing as an empty pattern.
        std::istringstream rest(line.substr(colon + 1));
        if (in_rolls) {
            double x = 0;
            if (!(rest >> x)) return "unreadable roll count: " + line;
            rolls[number] = x;
            continue;
        }
        if (patterns.count(number)) return "pattern printed twice: " + line;
        if (stock) {
            // The bracket has to close right at the line's first colon, so that a bracket further
            // on is not taken for the roll width. In "pat_3 [50]: 20:2" the width is "50" and the
            // entries start after "]:".
            const std::size_t open = line.find(" ["), close = line.find("]:");
            if (open == std::string::npos || close == std::string::npos || close > colon)
                return "pattern line without its roll width: " + line;
            roll_of[number] = line.substr(open + 2, close - open - 2);
            if (!stock->count(roll_of[number])) return "pattern cut from a roll width not in stock: " + line;
        }
        // The reference creates the pattern even when no entry follows, so an empty one still
        // counts as printed.
        std::map<int, int>& pattern = patterns[number];
        std::string entry;
        while (rest >> entry) {
            const std::size_t sep = entry.rfind(':');
            if (sep == std::string::npos) return "unreadable pattern entry: " + line;
            const int g = group_of(groups, kerf, entry.substr(0, sep));
            if (g < 0) return "pattern " + std::to_string(number) + " cuts unknown width " + entry.substr(0, sep);
            // Added rather than set, because several entries of a line may fall in the same width
            // group.
            pattern[g] += std::atoi(entry.c_str() + sep + 1);
        }
    }

    if (summary_patterns < 0) return "no summary line";
    if (static_cast<int>(patterns.size()) != summary_patterns)
        return "summary counts " + std::to_string(summary_patterns) + " patterns, output prints " +
               std::to_string(patterns.size());
    for (const auto& [number, pattern] : patterns) {
        // The numbers are distinct and as many as the summary says, so with each in this range
        // they are exactly 1 to summary_patterns.
        if (number < 1 || number > summary_patterns) return "pattern number out of range: " + std::to_string(number);
        double used = 0;
        // One kerf per piece, balanced by one added to the roll below, as n pieces side by side
        // need n - 1 cuts between them. With roll 100 and kerf 2, three pieces of 32 take 3 * 34 =
        // 102, just the 102 allowed.
        for (const auto& [g, count] : pattern) used += count * (groups[g].width + kerf);
        // The program's own rule: at most the roll (of the pattern's roll type) plus 1e-9 of it.
        const double width = stock ? stock->at(roll_of[number]).width : roll;
        if (used > (width + kerf) * (1 + 1e-9)) return "pattern " + std::to_string(number) + " does not fit the roll";
        int pieces = 0;
        for (const auto& [g, count] : pattern) pieces += count;
        if (max_pieces > 0 && pieces > max_pieces)
            return "pattern " + std::to_string(number) + " holds " + std::to_string(pieces) + " pieces, more than " +
                   std::to_string(max_pieces);
    }

    double total = 0;
    std::map<int, double> cut;
    for (const auto& [number, x] : rolls) {
        if (x != std::floor(x) || x < 0) return "pattern " + std::to_string(number) + " is cut a fractional number of times";
        // Has to come before patterns[number] below, which would quietly add an empty pattern for
        // an unknown number.
        if (!patterns.count(number)) return "rolls given for an unprinted pattern " + std::to_string(number);
        total += x;
        for (const auto& [g, count] : patterns[number]) cut[g] += x * count;
    }
    if (static_cast<int>(rolls.size()) != summary_used) return "used-pattern count differs from the rolls listed";
    if (std::fabs(total - summary_rolls) > 1e-9) return "rolls listed do not add up to the summary";
    // A width that no pattern cuts reads as 0 here and so fails if it has a demand. Cutting more
    // than the demand is accepted.
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (cut[static_cast<int>(g)] < groups[g].demand)
            return "demand of width " + printed(groups[g].width) + " is not covered";
    if (!stock) return "";

    std::map<std::string, double> by_width;
    double cost = 0;
    for (const auto& [number, x] : rolls) {
        // Summed over patterns, because a type's count limits its rolls in the whole plan and
        // several patterns may share a width.
        by_width[roll_of[number]] += x;
        cost += x * stock->at(roll_of[number]).cost;
    }
    for (const auto& [key, t] : *stock)
        if (t.count >= 0 && by_width[key] > t.count) return "more rolls of width " + key + " than the stock holds";
    double printed_cost = -1;
    int read = 0;
    // sscanf returns 1 as soon as the cost is read, even if the words after it differ; only read
    // still being 0 shows that they were not matched.
    if (std::sscanf(cost_and_widths.c_str(), "; cost %lf; rolls by width%n", &printed_cost, &read) != 1 || read == 0)
        return "summary without cost and rolls by width: " + cost_and_widths;
    // Relative to the cost from 1 upwards, an absolute 1e-6 below that.
    if (std::fabs(printed_cost - cost) > 1e-6 * std::max(1.0, cost)) return "cost differs from the rolls listed";
    // What follows the rolls by width ("; at most K pieces a pattern", "; N set-ups") is not a width.
    std::istringstream widths(cost_and_widths.substr(read, cost_and_widths.find(';', read) - read));
    std::size_t listed = 0;
    for (std::string entry; widths >> entry; ++listed) {
        const std::size_t sep = entry.rfind(':');
        const std::string key = entry.substr(0, sep);
        if (!stock->count(key)) return "rolls by width name a width not in stock: " + entry;
        if (std::atof(entry.c_str() + sep + 1) != by_width[key]) return "rolls by width differ for " + key;
    }
    // A roll width that the plan does not use must be listed too, with 0 rolls.
    if (listed != stock->size()) return "rolls by width do not list every roll width";
    return "";
}

}  // namespace

std::string check_plan(const std::string& input_path, const std::string& output, long long max_pieces) {
    return check(input_path, output, nullptr, max_pieces);
}

std::string check_stock_plan(const std::string& input_path, const std::vector<std::string>& args,
                             const std::string& output) {
    // The roll width is needed before check reads the input itself, since the default cost of a
    // "/r:" type is a share of it.
    std::vector<std::string> in = split_lines(read_file(input_path));
    if (in.empty()) return "input is empty";
    const std::map<std::string, stock_type> stock = read_stock(std::atof(in[0].c_str()), args);
    return check(input_path, output, &stock, knife_limit_of(args));
}

namespace {

// The range of pieces an order item allows, computed here from the order's own words.
void order_range(const nlohmann::json& item, long long& min, long long& max) {
    const long long demand = item["demand"].get<long long>();
    // The starting point for both ends: a tolerance that names one side only leaves the other at
    // the demand.
    min = max = demand;
    if (!item.contains("tolerance") || item["tolerance"].is_null()) return;
    const nlohmann::json& t = item["tolerance"];
    // A product a rounding off a whole number (20 * 1.1) is that number; 10^-12 of the demand is far
    // below the fraction any share of a demand of up to 2 * 10^9 leaves.
    const double d = static_cast<double>(demand), slack = 1e-12 * std::max(1.0, d);
    if (t.contains("min")) min = t["min"].get<long long>();
    if (t.contains("under")) min = static_cast<long long>(std::ceil(d - d * t["under"].get<double>() - slack));
    if (t.contains("max")) max = t["max"].get<long long>();
    if (t.contains("over")) max = static_cast<long long>(std::floor(d + d * t["over"].get<double>() + slack));
}

}  // namespace

std::string check_order_plan(const std::string& order_path, const std::string& plan_text, long long max_pieces) {
    using nlohmann::json;
    json order, plan;
    try {
        order = json::parse(read_file(order_path));
        plan = json::parse(plan_text);
    } catch (const json::exception& e) {
        return std::string("not JSON: ") + e.what();
    }
    try {
        const json& items = order["items"];
        const json& instance = plan["instance"]["items"];
        if (instance.size() != items.size()) return "the plan's instance has another number of items";
        for (std::size_t k = 0; k < items.size(); ++k) {
            // Widths must be equal to the last bit. The "\x01" stands for an absent label, so that
            // absent matches absent but differs from an empty label.
            if (instance[k]["width"].get<double>() != items[k]["width"].get<double>() ||
                instance[k]["demand"] != items[k]["demand"] ||
                instance[k].value("label", std::string("\x01")) != items[k].value("label", std::string("\x01")))
                return "item " + std::to_string(k + 1) + " of the plan's instance is not the order's";
        }
        const double kerf = order.value("kerf", 0.0);
        // Runs parallel to counts and used: index k is the same roll type in all three, and a
        // count of -1 means no limit.
        std::vector<double> roll_widths;
        std::vector<long long> counts;
        if (order.contains("roll_width")) {
            roll_widths.push_back(order["roll_width"].get<double>());
            counts.push_back(-1);
        } else {
            for (const json& r : order["roll_types"]) {
                roll_widths.push_back(r["width"].get<double>());
                counts.push_back(r.contains("count") && !r["count"].is_null() ? r["count"].get<long long>() : -1);
            }
        }
        std::vector<double> got(items.size(), 0.0), used(roll_widths.size(), 0.0);
        double rolls_total = 0;
        for (const json& p : plan["patterns"]) {
            const double rolls = p["rolls"].get<double>(), roll = p["roll_width"].get<double>();
            std::size_t k = 0;
            while (k < roll_widths.size() && std::fabs(roll_widths[k] - roll) > 1e-9 * roll) ++k;
            const std::string name = "pattern " + std::to_string(p["pattern"].get<int>());
            // A roll type of the command line's ("/r:") is not the order's: no count to hold it to.
            if (k < roll_widths.size()) used[k] += rolls;
            double width = 0;
            long long pieces = 0;
            for (const json& piece : p["pieces"]) {
                const long long count = piece["count"].get<long long>();
                const double w = piece["width"].get<double>();
                width += w * count;
                pieces += count;
                // Starts with the surplus and gains each order's share, to end at the pieces cut:
                // a pattern with 3 of a width on 4 rolls has 12 to hand out, say 10 to orders and
                // 2 surplus.
                double handed = piece["surplus"].get<double>();
                // Surplus needs an order of the same width without a tolerance; where all of them
                // have one, pieces beyond their maxima have no place.
                bool exact_beside = false;
                for (const json& item : items) exact_beside = exact_beside || (item["width"].get<double>() == w &&
                                                                                (!item.contains("tolerance") || item["tolerance"].is_null()));
                if (handed > 0 && !exact_beside) return name + ": surplus of width " + printed(w) + ", where every order has a maximum";
                for (const json& share : piece["orders"]) {
                    // Items are numbered from 1 in the plan. A 0 wraps to the largest size_t, so
                    // the bound test catches it too, before items[o] is read.
                    const std::size_t o = share["item"].get<std::size_t>() - 1;
                    if (o >= items.size() || items[o]["width"].get<double>() != w)
                        return name + ": pieces of width " + printed(w) + " handed to an item of another width";
                    got[o] += share["pieces"].get<double>();
                    handed += share["pieces"].get<double>();
                }
                // Both sides are whole numbers held in doubles, so they can be compared exactly.
                if (handed != count * rolls) return name + ": pieces of width " + printed(w) + " not handed out whole";
            }
            // As the solver fits them: each piece and the roll with the kerf added, within 10^-9.
            width += kerf * static_cast<double>(pieces);
            if (width > (roll + kerf) * (1 + 1e-9)) return name + " is wider than its roll";
            if (max_pieces > 0 && pieces > max_pieces) return name + " holds more pieces than the knife limit";
            rolls_total += rolls;
        }
        if (rolls_total != plan["totals"]["rolls"].get<double>()) return "the rolls do not add up to the total";
        for (std::size_t k = 0; k < roll_widths.size(); ++k)
            if (counts[k] >= 0 && used[k] > static_cast<double>(counts[k]))
                return "more rolls of width " + printed(roll_widths[k]) + " than there are";
        const json& totals = plan["totals"]["orders"];
        if (totals.size() != items.size()) return "the totals name another number of orders";
        for (std::size_t o = 0; o < items.size(); ++o) {
            long long min = 0, max = 0;
            order_range(items[o], min, max);
            const std::string name = "item " + std::to_string(o + 1);
            // The stated count is first tied to the pieces handed out in the patterns, so the
            // range test below judges what is really cut.
            if (totals[o]["cut"].get<double>() != got[o]) return name + ": the totals say another count than the patterns";
            if (totals[o]["min"].get<long long>() != min || totals[o]["max"].get<long long>() != max)
                return name + ": the plan's range is not the order's";
            // Surplus is not part of got, so an order without a tolerance, whose min and max are
            // both its demand, must be handed exactly that many.
            if (got[o] < static_cast<double>(min) || got[o] > static_cast<double>(max))
                return name + " gets " + printed(got[o]) + " pieces, outside " + std::to_string(min) + " to " + std::to_string(max);
        }
    } catch (const json::exception& e) {
        return std::string("a field missing or of the wrong type: ") + e.what();
    }
    return "";
}
