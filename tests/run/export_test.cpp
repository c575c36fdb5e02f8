// The real binary's exports, end to end: the JSON against the report of the same run and against
// the schema, the JSON alone on standard output, the diagram in a real browser, and failed writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "report/report.h"
#include "support/outside_tools.h"
#include "support/report_reader.h"
#include "support/support.h"

namespace {

using nlohmann::json;

struct run_case {
    const char* file;  // under tests/fixtures, or examples/ when it starts so
    std::vector<std::string> options;
};

// Plans with kerfs, fractional widths, reorders, equal widths, zero demands, many patterns, the
// best-plan search and the early stop.
const run_case runs[] = {
    {"mixed.txt", {}},
    {"worked.txt", {"/c"}},
    {"equal_widths.txt", {"/f"}},
    {"kerf_zero_demand.txt", {"/p"}},
    {"fractional_widths.txt", {"/c", "/b"}},
    {"many_small.txt", {"/b", "/t:30"}},
    {"forty_four_types.txt", {"/1"}},
    {"all_zero_demands.txt", {}},
    {"examples/steel_coil.txt", {"/p", "/1", "/b"}},
    {"mixed.txt", {"/s"}},
    {"examples/steel_coil.txt", {"/f", "/s:0.5"}},
    {"mixed.txt", {"/k:2", "/b"}},
};

std::string input_path(const run_case& c) {
    const std::string file = c.file;
    if (file.rfind("examples/", 0) == 0) return std::string(KELDRUN_EXAMPLES) + file.substr(8);
    return fixture(file);
}

std::string label(const run_case& c) {
    std::string text = c.file;
    for (const std::string& o : c.options) text += " " + o;
    return text;
}

std::vector<std::string> args_of(const run_case& c, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{input_path(c)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string printed(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// The input file read again here, independently of keldrun's reader.
struct file_numbers {
    double roll = 0, kerf = 0;
    std::vector<double> widths;
    std::vector<int> demands;
};

file_numbers numbers_of(const std::string& path) {
    std::istringstream in(read_file(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    file_numbers f;
    f.roll = std::atof(lines[0].c_str());
    f.kerf = std::atof(lines[1].c_str());
    for (std::size_t i = 2; i + 1 < lines.size(); i += 2) {
        f.widths.push_back(std::atof(lines[i].c_str()));
        f.demands.push_back(std::atoi(lines[i + 1].c_str()));
    }
    return f;
}

// The JSON says what the report says, and its own numbers add up.
void expect_agrees(const json& j, const read_report_result& report, const file_numbers& file, const std::string& name) {
    SCOPED_TRACE(name);
    ASSERT_GE(report.pattern_count, 0) << "no summary in the report";
    EXPECT_EQ(j["patterns_generated"], report.pattern_count);
    EXPECT_EQ(j["passes"], report.passes);
    EXPECT_EQ(j["proven_optimal"], report.proven_optimal);
    EXPECT_EQ(printed(j["relaxation"]["value"]), printed(report.relaxation));
    EXPECT_EQ(j["relaxation"]["pricing_end"] == "converged", report.relaxation_optimal);
    EXPECT_EQ(j["totals"]["rolls"], report.total_rolls);
    ASSERT_EQ(j["patterns"].size(), report.rolls.size());

    EXPECT_EQ(j["instance"]["roll_width"], file.roll);
    EXPECT_EQ(j["instance"]["kerf"], file.kerf);
    ASSERT_EQ(j["instance"]["items"].size(), file.widths.size());
    for (std::size_t k = 0; k < file.widths.size(); ++k) {
        EXPECT_EQ(j["instance"]["items"][k]["width"], file.widths[k]);
        EXPECT_EQ(j["instance"]["items"][k]["demand"], file.demands[k]);
    }

    std::vector<long long> cut(file.widths.size(), 0);
    long long rolls = 0;
    double trim = 0;
    for (const json& pattern : j["patterns"]) {
        const int number = pattern["pattern"];
        ASSERT_TRUE(report.rolls.count(number)) << "pat_" << number << " is not among the report's used patterns";
        ASSERT_TRUE(pattern["rolls"].is_number_integer());
        EXPECT_EQ(pattern["rolls"].get<double>(), report.rolls.at(number)) << "pat_" << number;
        std::vector<std::pair<std::string, int>> pieces;
        double used = 0;
        int count = 0;
        for (const json& piece : pattern["pieces"]) {
            const int item = piece["item"];
            EXPECT_EQ(piece["width"], file.widths[item - 1]) << "pat_" << number;
            pieces.emplace_back(width_text(piece["width"]), piece["count"]);
            used += piece["width"].get<double>() * piece["count"].get<int>();
            count += piece["count"].get<int>();
            cut[item - 1] += pattern["rolls"].get<long long>() * piece["count"].get<long long>();
        }
        EXPECT_EQ(pieces, report.patterns.at(number)) << "pat_" << number;
        used += (count - 1) * file.kerf;
        EXPECT_NEAR(pattern["width_used"].get<double>(), used, 1e-9 * file.roll) << "pat_" << number;
        EXPECT_NEAR(pattern["width_used"].get<double>() + pattern["trim"].get<double>(), file.roll, 1e-9 * file.roll);
        EXPECT_EQ(pattern["roll_width"], file.roll);
        rolls += pattern["rolls"].get<long long>();
        trim += pattern["rolls"].get<double>() * pattern["trim"].get<double>();
    }
    EXPECT_EQ(j["totals"]["rolls"], rolls);
    EXPECT_NEAR(j["totals"]["trim"].get<double>(), trim, 1e-9 * file.roll * (rolls + 1));
    long long over = 0;
    for (std::size_t k = 0; k < cut.size(); ++k) {
        const json& item = j["totals"]["items"][k];
        EXPECT_EQ(item["cut"], cut[k]) << "item " << k + 1;
        EXPECT_EQ(item["over"], cut[k] - file.demands[k]) << "item " << k + 1;
        EXPECT_GE(cut[k], file.demands[k]) << "item " << k + 1 << " is not covered";
        over += cut[k] - file.demands[k];
    }
    EXPECT_EQ(j["totals"]["pieces_over"], over);
}

// The same run with and without /j: prints the same report, and the JSON agrees with it.
TEST(Export, JsonAgreesWithTheReportOfTheSameRun) {
    for (const run_case& c : runs) {
        const std::string json_path = make_scratch_folder() + "/plan.json";
        const binary_run plain = run_binary(args_of(c));
        const binary_run run = run_binary(args_of(c, {"/j:" + json_path}));
        ASSERT_EQ(run.status, 0) << label(c) << "\n" << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(mask_timings(run.out), mask_timings(plain.out)) << label(c);
        const json j = json::parse(read_file(json_path));
        expect_agrees(j, read_report(run.out), numbers_of(input_path(c)), label(c));
        EXPECT_EQ(j["instance"]["file"], input_path(c));
    }
}

TEST(Export, EveryPlanWrittenMatchesTheSchema) {
    for (const run_case& c : runs) {
        const std::string json_path = make_scratch_folder() + "/plan.json";
        ASSERT_EQ(run_binary(args_of(c, {"/j:" + json_path})).status, 0);
        const tool_result check = validate_plan_schema(json_path);
        if (!check.available) {
            ASSERT_FALSE(outside_tools_required()) << check.why;
            GTEST_SKIP() << check.why;
        }
        EXPECT_TRUE(check.passed) << label(c) << "\n" << check.output;
    }
}

// An order's plan matches the plan's schema, its instance the order's schema, and sent again as an
// order that instance gives the same plan; the example order and a ranged order with roll types
// match the order's schema too.
TEST(Export, OrderPlansMatchBothSchemasAndTheirInstanceIsAnOrder) {
    const std::string order_schema = std::string(KELDRUN_SOURCE_DIR) + "/doc/order.schema.json";
    const std::string stocked = write_temp_file(
        R"({"kerf": 1, "roll_types": [{"width": 100, "count": 9}, {"width": 80, "cost": 0.7}], "items": [
            {"width": 30, "demand": 5, "label": "a\u001b\u202e", "tolerance": {"under": 0.2}},
            {"width": 30, "demand": 2}, {"width": 45, "demand": 3, "tolerance": {"min": 2, "max": 4}}]})");
    for (const std::string& order : {std::string(KELDRUN_EXAMPLES) + "/steel_orders.json", stocked}) {
        const std::string folder = make_scratch_folder();
        const std::string plan_path = folder + "/plan.json", instance_path = folder + "/instance.json";
        ASSERT_EQ(run_binary({order, "/b", "/j:" + plan_path}).status, 0);
        const std::string text = read_file(plan_path);
        for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 || c == '\n') << "a control byte in the plan";
        EXPECT_EQ(text.find("\xE2\x80\xAE"), std::string::npos);
        const json plan = json::parse(text);
        std::FILE* file = std::fopen(instance_path.c_str(), "w");
        std::fputs(plan["instance"].dump(2).c_str(), file);
        std::fclose(file);
        const tool_result plan_check = validate_plan_schema(plan_path);
        const tool_result order_check = validate_schema(order_schema, order);
        const tool_result instance_check = validate_schema(order_schema, instance_path);
        if (!plan_check.available) {
            ASSERT_FALSE(outside_tools_required()) << plan_check.why;
            GTEST_SKIP() << plan_check.why;
        }
        EXPECT_TRUE(plan_check.passed) << order << "\n" << plan_check.output;
        EXPECT_TRUE(order_check.passed) << order << "\n" << order_check.output;
        EXPECT_TRUE(instance_check.passed) << order << "\n" << instance_check.output;
        const std::string again_path = folder + "/again.json";
        ASSERT_EQ(run_binary({instance_path, "/b", "/j:" + again_path}).status, 0);
        const json again = json::parse(read_file(again_path));
        EXPECT_EQ(again["patterns"], plan["patterns"]) << order;
        EXPECT_EQ(again["totals"], plan["totals"]) << order;
    }
    // The schema refuses what the reader refuses.
    for (const char* broken : {R"({"roll_width": 100, "items": [{"width": 30, "demand": 1}], "roll_types": [{"width": 90}]})",
                               R"({"roll_width": 100, "items": [{"width": 30, "demand": 1, "tolerance": {"min": 1, "under": 0.1}}]})",
                               R"({"roll_width": 100, "items": [{"width": 30, "demand": 1.5}]})",
                               R"({"roll_width": 100, "items": []})"}) {
        const tool_result check = validate_schema(order_schema, write_temp_file(broken));
        EXPECT_FALSE(check.passed) << broken;
        EXPECT_EQ(run_binary({write_temp_file(broken)}).status, 2) << broken;
    }
}

json without_seconds(json j) {
    j.erase("seconds");
    return j;
}

// With /j:- standard output is one JSON document and nothing else, lp_solve's report included.
TEST(Export, JsonOnStandardOutputIsAllThereIs) {
    for (const run_case& c : runs) {
        const std::string json_path = make_scratch_folder() + "/plan.json";
        const binary_run to_file = run_binary(args_of(c, {"/j:" + json_path}));
        const binary_run run = run_binary(args_of(c, {"/j:-"}));
        EXPECT_EQ(run.status, 0) << label(c);
        EXPECT_EQ(run.err, "") << label(c);
        json j;
        ASSERT_NO_THROW(j = json::parse(run.out)) << label(c) << "\n" << run.out.substr(0, 300);
        EXPECT_EQ(without_seconds(j), without_seconds(json::parse(read_file(json_path)))) << label(c);
    }
}

// The document of a small run, file name and wall time masked: the format the README describes.
TEST(Export, JsonOfTheWorkedExample) {
    const binary_run run = run_binary({fixture("worked.txt"), "/j:-"});
    ASSERT_EQ(run.status, 0);
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(run.out);
    EXPECT_TRUE(j["seconds"].is_number());
    j["seconds"] = "#";
    j["instance"]["file"] = "worked.txt";
    EXPECT_EQ(j.dump(2) + "\n", read_file(fixture("expected/worked.json")));
}

// With several roll types the JSON carries them: every roll type with its cost and count, each
// pattern's own roll type and width, the cost, the bound on it and the report's verdict.
TEST(Export, JsonCarriesTheRollTypes) {
    struct stock_case {
        run_case run;
        std::vector<json> roll_types;  // width, cost, available
    };
    const stock_case cases[] = {
        {{"stock/coil.txt", {"/r:1250:1.1:4", "/r:800:0.75", "/b"}},
         {{1000, 1, nullptr}, {1250, 1.1, 4}, {800, 0.75, nullptr}}},
        {{"stock/coil.txt", {"/r:1000:1:2", "/r:1250", "/f"}}, {{1000, 1, 2}, {1250, 1.25, nullptr}}},
        {{"stock/wider_than_file_roll.txt", {"/r:150:1.2", "/1"}}, {{100, 1, nullptr}, {150, 1.2, nullptr}}},
        // Widths as written, not less a kerf that dwarfs them: 3.1 - 3 is 0.10000000000000009.
        {{"stock/kerf_above_width.txt", {"/r:0.1:0.3"}}, {{10, 1, nullptr}, {0.1, 0.3, nullptr}}},
        {{"stock/kerf_above_roll.txt", {"/r:10"}}, {{0.1, 1, nullptr}, {10, 100, nullptr}}},
    };
    for (const stock_case& c : cases) {
        const std::string json_path = make_scratch_folder() + "/plan.json";
        const binary_run run = run_binary(args_of(c.run, {"/j:" + json_path}));
        ASSERT_EQ(run.status, 0) << label(c.run) << "\n" << run.err;
        EXPECT_EQ(mask_timings(run.out), mask_timings(run_binary(args_of(c.run)).out)) << label(c.run);
        const json j = json::parse(read_file(json_path));
        ASSERT_EQ(j["roll_types"].size(), c.roll_types.size()) << label(c.run);
        for (std::size_t t = 0; t < c.roll_types.size(); ++t) {
            EXPECT_EQ(j["roll_types"][t]["roll_type"], t + 1) << label(c.run);
            EXPECT_EQ(j["roll_types"][t]["width"], c.roll_types[t][0]) << label(c.run);
            EXPECT_DOUBLE_EQ(j["roll_types"][t]["cost"].get<double>(), c.roll_types[t][1].get<double>()) << label(c.run);
            EXPECT_EQ(j["roll_types"][t]["available"], c.roll_types[t][2]) << label(c.run);
        }
        // Each used pattern as the report lists it: its roll width and its rolls.
        std::smatch m;
        const std::regex summary(R"(solution: (\d+) rolls, .*; cost (\S+); rolls by width)");
        ASSERT_TRUE(std::regex_search(run.out, m, summary)) << run.out;
        EXPECT_EQ(j["totals"]["rolls"], std::stoll(m[1]));
        EXPECT_NEAR(j["totals"]["cost"].get<double>(), std::stod(m[2]), 1e-9) << label(c.run);
        std::vector<long long> used(c.roll_types.size(), 0);
        for (const json& pattern : j["patterns"]) {
            const int type = pattern["roll_type"].get<int>();
            ASSERT_GE(type, 1);
            ASSERT_LE(type, static_cast<int>(c.roll_types.size()));
            EXPECT_EQ(pattern["roll_width"], c.roll_types[type - 1][0]) << label(c.run);
            const std::string number = std::to_string(pattern["pattern"].get<int>());
            EXPECT_TRUE(std::regex_search(
                run.out, std::regex("[\n\r]pat_" + number + " \\[" + printed(pattern["roll_width"].get<double>()) + "\\]:")))
                << label(c.run) << " pat_" << number;
            EXPECT_NE(run.out.find("\npat_" + number + ": " + std::to_string(pattern["rolls"].get<long long>()) + "\n"),
                      std::string::npos)
                << label(c.run) << " pat_" << number;
            used[type - 1] += pattern["rolls"].get<long long>();
        }
        for (std::size_t t = 0; t < c.roll_types.size(); ++t)
            if (!c.roll_types[t][2].is_null()) {
                EXPECT_LE(used[t], c.roll_types[t][2].get<long long>()) << label(c.run);
            }
        EXPECT_LE(j["bound"]["value"].get<double>(), j["totals"]["cost"].get<double>() + 1e-9) << label(c.run);
        EXPECT_EQ(j["proven_optimal"].get<bool>(),
                  run.out.find("This should be the most optimal solution") != std::string::npos)
            << label(c.run);
        const tool_result check = validate_plan_schema(json_path);
        if (check.available) {
            EXPECT_TRUE(check.passed) << label(c.run) << "\n" << check.output;
        } else {
            ASSERT_FALSE(outside_tools_required()) << check.why;
        }
    }
    // The plan of the first case is proven at the relaxation's cost, 18.9 (checked by hand).
    const binary_run run = run_binary({fixture("stock/coil.txt"), "/r:1250:1.1:4", "/r:800:0.75", "/b", "/j:-"});
    const json j = json::parse(run.out);
    EXPECT_EQ(j["bound"]["value"], 18.9);
    EXPECT_EQ(j["bound"]["from"], "relaxation");
    EXPECT_EQ(j["totals"]["cost"], 18.9);
    EXPECT_TRUE(j["proven_optimal"].get<bool>());
}

// The diagram of a run with several roll types weighs the plan by its cost.
TEST(Export, DiagramWithSeveralRollTypes) {
    const binary_run run = run_binary({fixture("stock/coil.txt"), "/r:1250:1.1:4", "/r:800:0.75", "/b", "/h:-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("<p>Cost 18.9; relaxation 18.9; no plan costs less than 18.9 (bound from the relaxation).</p>"),
              std::string::npos)
        << run.out.substr(0, 2000);
    EXPECT_NE(run.out.find("Proven optimal: no plan costs less."), std::string::npos);
    EXPECT_EQ(run.out.find("rolls (bound from"), std::string::npos);
}

TEST(Export, OptionMistakesStopTheRunBeforeItStarts) {
    const std::string folder = make_scratch_folder();
    const std::string relative = std::filesystem::relative(folder).string();
    struct mistake_case {
        std::vector<std::string> options;
        std::string message;  // after "keldrun: "
    };
    const mistake_case cases[] = {
        {{"/j:"}, "/j:: a file name must follow /j: (or - for standard output)"},
        {{"/h:"}, "/h:: a file name must follow /h: (or - for standard output)"},
        {{"/j:" + folder + "/a.json", "/j:" + folder + "/b.json"}, "/j:" + folder + "/b.json: /j: is given twice"},
        {{"/h:-", "/1", "/h:-"}, "/h:-: /h: is given twice"},
        {{"/j:-", "/h:-"}, "/j:- and /h:- cannot both write to standard output"},
        {{"/t:2", "/j:-", "/t:0x10"}, "/t:0x10: /t: is given twice"},
        {{"/r:1500:1:+3"}, "/r:1500:1:+3: the count must be a whole number of at least 0 (/r:WIDTH[:COST[:COUNT]])"},
        {{"/j:" + folder + "/plan", "/h:" + folder + "/plan"}, "/h:" + folder + "/plan: /j: writes that file already"},
        // One new file, two spellings: compared by the folder they resolve to and the name.
        {{"/j:" + folder + "/new", "/h:" + folder + "/./new"}, "/h:" + folder + "/./new: /j: writes that file already"},
        {{"/j:" + relative + "/new", "/h:" + folder + "/new"}, "/h:" + folder + "/new: /j: writes that file already"},
        {{"/h:" + fixture("mixed.txt")}, "/h:" + fixture("mixed.txt") + ": that is the input file"},
        {{"/j:" + fixture("expected/../mixed.txt")}, "/j:" + fixture("expected/../mixed.txt") + ": that is the input file"},
    };
    for (const mistake_case& c : cases) {
        std::vector<std::string> args{fixture("mixed.txt")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        expect_refused(run_binary(args), "keldrun: " + c.message + "\n");
    }
    EXPECT_TRUE(listing(folder).empty());
}

// A file that cannot be written is found before anything is solved or printed, and nothing is left.
TEST(Export, UnwritableFilesAreRefusedBeforeSolving) {
    const std::string folder = make_scratch_folder();
    const std::string read_only = folder + "/read_only.json";
    std::ofstream(read_only) << "previous plan";
    chmod(read_only.c_str(), 0444);
    std::filesystem::create_directory(folder + "/a_folder");
    struct unwritable_case {
        std::string path;
        std::string message;
    };
    const unwritable_case cases[] = {
        {folder + "/missing/plan.json", "cannot create " + folder + "/missing/plan.json: No such file or directory"},
        {read_only, "cannot write " + read_only + ": Permission denied"},
        {folder + "/a_folder", "cannot write " + folder + "/a_folder: Is a directory"},
    };
    // The other export writable or on standard output: neither is written, nor its temporary left.
    const std::string fine_json = "/j:" + folder + "/fine.json", fine_html = "/h:" + folder + "/fine.html";
    for (const unwritable_case& c : cases) {
        for (const char* option : {"/j:", "/h:"}) {
            for (const std::string& other : {std::string("/1"), std::string("/h:-"), std::string("/j:-"), fine_json,
                                             fine_html}) {
                if (std::string(option).substr(1, 1) == other.substr(1, 1)) continue;
                const binary_run run = run_binary({fixture("mixed.txt"), other, option + c.path});
                EXPECT_EQ(run.status, 2) << option << c.path;
                EXPECT_EQ(run.out, "") << option << c.path;
                EXPECT_EQ(run.err, "keldrun: " + c.message + "\n");
            }
        }
    }
    EXPECT_EQ(read_file(read_only), "previous plan");
    EXPECT_EQ(listing(folder), (std::set<std::string>{"read_only.json", "a_folder"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/a_folder"));
}

// A path that names no regular file of ours is never replaced by one: a symbolic link is followed,
// a FIFO or a device written in place, the run's own standard output refused; a regular file replaced
// loses its set-user-ID bit.
TEST(Export, FilesThatAreNotOursKeepWhatTheyAre) {
    const std::string folder = make_scratch_folder();
    // The plan as /j:- writes it, its wall time masked.
    auto timeless = [](const std::string& json_text) {
        return std::regex_replace(json_text, std::regex("\"seconds\": [0-9.e+-]+"), "\"seconds\": #");
    };
    const std::string plan = timeless(run_binary({fixture("worked.txt"), "/j:-"}).out);
    ASSERT_NE(plan.find("\"seconds\": #"), std::string::npos);
    auto export_to = [&](const std::string& path) { return run_binary({fixture("worked.txt"), "/j:" + path}); };
    struct stat st;

    const std::string target = folder + "/target.json", link = folder + "/link.json";
    std::ofstream(target) << "previous";
    ASSERT_EQ(symlink("target.json", link.c_str()), 0);
    EXPECT_EQ(export_to(link).status, 0);
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(timeless(read_file(target)), plan);

    const std::string dangling = folder + "/dangling.json";
    ASSERT_EQ(symlink("nowhere.json", dangling.c_str()), 0);
    binary_run run = export_to(dangling);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "keldrun: cannot write " + dangling + ": a symbolic link to a file that does not exist\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/nowhere.json"));

    const std::string setuid = folder + "/setuid.json";
    std::ofstream(setuid) << "previous";
    ASSERT_EQ(chmod(setuid.c_str(), 06755), 0);
    EXPECT_EQ(export_to(setuid).status, 0);
    ASSERT_EQ(stat(setuid.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(timeless(read_file(setuid)), plan);

    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string through_fifo;
    std::thread reader([&] { through_fifo = read_file(fifo); });
    EXPECT_EQ(export_to(fifo).status, 0);
    reader.join();
    EXPECT_EQ(timeless(through_fifo), plan);
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // Standard output is a file here (the test reads it back): the export would overwrite the report.
    run = export_to("/proc/self/fd/1");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("that is standard output"), std::string::npos) << run.err;

    EXPECT_EQ(listing(folder), (std::set<std::string>{"target.json", "link.json", "dangling.json", "setuid.json",
                                                       "fifo"}));

    // Devices like /dev/null and /dev/full, made in the scratch folder: only the superuser may.
    const std::string null_device = folder + "/null", full_device = folder + "/full";
    if (mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(full_device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "device nodes need the superuser: " << std::strerror(errno);
    EXPECT_EQ(export_to(null_device).status, 0);
    ASSERT_EQ(lstat(null_device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    run = export_to(full_device);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "keldrun: cannot write " + full_device + ": No space left on device\n");
    ASSERT_EQ(lstat(full_device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(listing(folder).size(), 7u);  // no temporary left beside any of them
}

// Runs that end without a plan leave the previous plan as it was, and no temporary beside it.
TEST(Export, FailedRunsKeepThePreviousPlan) {
    const std::string folder = make_scratch_folder();
    const std::string json_path = folder + "/plan.json", html_path = folder + "/plan.html";
    std::ofstream(json_path) << "previous json";
    std::ofstream(html_path) << "previous html";
    struct failed_case {
        std::vector<std::string> args;
        int status;
    };
    const failed_case cases[] = {
        {{fixture("bad/wider_than_roll.txt")}, 2},
        {{"/nonexistent/cuts.txt"}, 2},
        {{fixture("worked.txt"), "/c", "/f"}, 1},
        {{fixture("worked.txt"), "/t:0"}, 2},
    };
    for (const failed_case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("/j:" + json_path);
        args.push_back("/h:" + html_path);
        EXPECT_EQ(run_binary(args).status, c.status) << args[0];
        EXPECT_EQ(read_file(json_path), "previous json");
        EXPECT_EQ(read_file(html_path), "previous html");
        EXPECT_EQ(listing(folder), (std::set<std::string>{"plan.json", "plan.html"}));
    }
    ASSERT_EQ(run_binary({fixture("worked.txt"), "/j:" + json_path, "/h:" + html_path}).status, 0);
    EXPECT_NO_THROW(json::parse(read_file(json_path)));
    EXPECT_NE(read_file(html_path).find("<svg class=\"bar\""), std::string::npos);
    EXPECT_EQ(listing(folder), (std::set<std::string>{"plan.json", "plan.html"}));
}

// The combination message cannot go where the export goes: it moves to standard error.
TEST(Export, CombinationErrorWithAnExportOnStandardOutput) {
    for (const char* option : {"/j:-", "/h:-"}) {
        const binary_run run = run_binary({fixture("worked.txt"), option, "/c", "/f"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "keldrun: /f argument may not be combined with other starting model generator options\n");
    }
}

// With /h:- standard output is the page /h:FILE writes, and nothing else.
TEST(Export, DiagramOnStandardOutputIsThePage) {
    for (const run_case& c : runs) {
        const std::string html_path = make_scratch_folder() + "/plan.html";
        ASSERT_EQ(run_binary(args_of(c, {"/h:" + html_path})).status, 0) << label(c);
        const binary_run run = run_binary(args_of(c, {"/h:-"}));
        EXPECT_EQ(run.status, 0) << label(c);
        EXPECT_EQ(run.err, "") << label(c);
        EXPECT_EQ(run.out, read_file(html_path)) << label(c);
    }
}

// An instance whose column generation takes many seconds: 120 types on a wide roll.
std::string slow_instance() {
    std::string text = "100000\n0\n";
    unsigned state = 7;
    auto next = [&](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    for (int i = 0; i < 120; ++i)
        text += std::to_string(1000 + next(39000)) + "\n" + std::to_string(1 + next(50)) + "\n";
    return write_temp_file(text);
}

// A run ended by a signal while it solves leaves the previous plans as they were, and no temporary.
TEST(Export, InterruptedRunsKeepThePreviousPlanAndLeaveNoTemporary) {
    const std::string input = slow_instance();
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string folder = make_scratch_folder();
        std::ofstream(folder + "/plan.json") << "previous json";
        const pid_t pid = start_binary({input, "/j:" + folder + "/plan.json", "/h:" + folder + "/plan.html"});
        ASSERT_GT(pid, 0);
        // Both temporaries exist once the run has checked its files, before it solves.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (listing(folder).size() < 3 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(listing(folder).size(), 3u) << "the temporaries never appeared";
        kill(pid, signal_number);
        int wstatus = 0;
        ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == signal_number) << "signal " << signal_number;
        EXPECT_EQ(listing(folder), (std::set<std::string>{"plan.json"})) << "signal " << signal_number;
        EXPECT_EQ(read_file(folder + "/plan.json"), "previous json");
    }
}

// What the browser draws, measured by a script added to a copy of the page (the page has none):
// per bar its pattern, the bar's left edge and width, the widths of its rectangles added up, the
// largest gap or overlap between neighbours, the right edge of the last one, and its pieces.
// Measures what the browser draws of every bar: the roll's outline, the parts inside it (pieces,
// kerfs, trim) and each piece's width with its label, in CSS pixels, into a <pre> of the DOM.
const char* const measuring_script = R"js(<script>
const lines = [];
for (const svg of document.querySelectorAll('svg.bar')) {
  const box = svg.querySelector('rect.roll').getBoundingClientRect();
  const parts = [...svg.querySelectorAll('rect.piece, rect.kerf, rect.trim')]
                  .map(r => r.getBoundingClientRect()).sort((a, b) => a.left - b.left);
  let sum = 0, worst = Math.abs(parts[0].left - box.left), right = parts[0].left;
  for (const p of parts) { sum += p.width; worst = Math.max(worst, Math.abs(p.left - right)); right = p.right; }
  const pieces = [...svg.querySelectorAll('rect.piece')].map(
      r => r.querySelector('title').textContent.split(' ')[0] + ':' + r.getBoundingClientRect().width);
  lines.push([svg.dataset.pattern, box.left, box.width, sum, worst, right, pieces.length, svg.dataset.rollWidth,
              pieces.join(',')].join(' '));
}
const pre = document.createElement('pre');
pre.id = 'measured';
pre.textContent = lines.join('\n');
document.body.appendChild(pre);
</script>)js";

struct measured_bar {
    int pattern = 0;
    double left = 0, width = 0, sum = 0, worst_gap = 0, right = 0;  // of the roll's outline and its parts
    int pieces = 0;
    double roll_width = 0;                                         // in the file's units
    std::vector<std::pair<std::string, double>> piece_widths;      // label, pixels
};

std::vector<measured_bar> measured_bars(const std::string& dom) {
    std::vector<measured_bar> bars;
    const std::size_t from = dom.find("<pre id=\"measured\">");
    if (from == std::string::npos) return bars;
    std::istringstream lines(dom.substr(from + 19, dom.find("</pre>", from) - from - 19));
    for (std::string line; std::getline(lines, line);) {
        measured_bar b;
        std::string pieces;
        std::istringstream(line) >> b.pattern >> b.left >> b.width >> b.sum >> b.worst_gap >> b.right >> b.pieces >>
            b.roll_width >> pieces;
        std::istringstream list(pieces);
        for (std::string entry; std::getline(list, entry, ',');) {
            const std::size_t colon = entry.rfind(':');
            b.piece_widths.push_back({entry.substr(0, colon), std::stod(entry.substr(colon + 1))});
        }
        bars.push_back(b);
    }
    return bars;
}

// What Chromium draws: every used pattern once, its parts side by side across its roll, and one
// scale for the page: a piece of one width as long on every bar, whatever roll it is cut from.
TEST(Export, DiagramInARealBrowser) {
    std::vector<run_case> cases(std::begin(runs), std::end(runs));
    // Three roll widths, the widest (1500) cut once: it sets the scale of the 1250 and 1000 bars.
    cases.push_back({"examples/steel_coil.txt", {"/b", "/r:1500:1.15:4", "/r:1000:0.85"}});
    for (const run_case& c : cases) {
        const std::string folder = make_scratch_folder();
        const std::string html_path = folder + "/plan.html", json_path = folder + "/plan.json";
        const binary_run run = run_binary(args_of(c, {"/h:" + html_path, "/j:" + json_path}));
        ASSERT_EQ(run.status, 0) << label(c) << run.err;
        EXPECT_EQ(mask_timings(run.out), mask_timings(run_binary(args_of(c)).out)) << label(c);
        const json j = json::parse(read_file(json_path));

        const tool_result page = browser_dom(html_path);
        if (!page.available) {
            ASSERT_FALSE(outside_tools_required()) << page.why;
            GTEST_SKIP() << page.why;
        }
        static const std::regex outside(R"re(<script|<link|<img|<iframe|<object|<embed|@import|\bsrc=|href=|url\((?!#)|https?:|//)re",
                                        std::regex::icase);
        EXPECT_FALSE(std::regex_search(page.output, outside)) << label(c) << ": the page refers to something outside";
        EXPECT_NE(page.output.find("<h1>Cutting plan: "), std::string::npos);

        std::string measuring = read_file(html_path);
        measuring.insert(measuring.rfind("</body>"), measuring_script);
        const std::string measuring_path = folder + "/measuring.html";
        std::ofstream(measuring_path, std::ios::binary) << measuring;
        const tool_result measured = browser_dom(measuring_path);
        ASSERT_TRUE(measured.available) << measured.why;
        const std::vector<measured_bar> bars = measured_bars(measured.output);

        SCOPED_TRACE(label(c));
        std::map<int, int> pieces_of_pattern;
        for (const json& pattern : j["patterns"]) {
            int pieces = 0;
            for (const json& piece : pattern["pieces"]) pieces += piece["count"].get<int>();
            pieces_of_pattern[pattern["pattern"]] = pieces;
        }
        ASSERT_EQ(bars.size(), pieces_of_pattern.size()) << "every used pattern is drawn, once";
        double widest_roll = 0;
        for (const json& type : j["roll_types"]) widest_roll = std::max(widest_roll, type["width"].get<double>());
        std::map<std::string, double> piece_length;  // the first drawn of each width, in pixels
        std::set<double> roll_widths;
        for (const measured_bar& b : bars) {
            ASSERT_TRUE(pieces_of_pattern.count(b.pattern)) << "pat_" << b.pattern << " is drawn but not used";
            EXPECT_EQ(b.pieces, pieces_of_pattern[b.pattern]) << "pat_" << b.pattern;
            // Pieces, kerfs and trim side by side across the whole roll.
            EXPECT_NEAR(b.sum, b.width, 1.0) << "pat_" << b.pattern;
            EXPECT_LT(b.worst_gap, 1.0) << "pat_" << b.pattern;
            EXPECT_NEAR(b.right, b.left + b.width, 1.0) << "pat_" << b.pattern;
            // One scale: the roll as long as its width says, against the first bar's, and every
            // piece of a width as long as the first of that width drawn.
            EXPECT_NEAR(b.width / b.roll_width, bars[0].width / bars[0].roll_width, 1.0 / widest_roll)
                << "pat_" << b.pattern;
            for (const auto& [width_label, pixels] : b.piece_widths) {
                const auto first = piece_length.emplace(width_label, pixels).first;
                EXPECT_NEAR(pixels, first->second, 1.0) << "pat_" << b.pattern << ": a piece of " << width_label;
            }
            EXPECT_GT(b.width / b.roll_width * widest_roll, 300) << "the widest roll is drawn long enough to read";
            roll_widths.insert(b.roll_width);
        }
        // The several-width case must have drawn bars of more than one roll width to show anything.
        if (j["roll_types"].size() > 1) {
            EXPECT_GT(roll_widths.size(), 1u);
        }
    }
}

}  // namespace
