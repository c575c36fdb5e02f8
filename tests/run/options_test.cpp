// The command line: one parse into one record, and the option tables of the README and the man page
// against the parser's list.
#include "run/options.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "support/support.h"

namespace {

// The program name goes in at index 0, as in a real argv, so the caller's first argument is the
// one parsed as the file or command. The error is overwritten on every call, so one string can
// serve several parses in a row.
run_options parsed(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "keldrun");
    run_options options;
    error = parse_command_line(static_cast<int>(args.size()), args.data(), options);
    return options;
}

TEST(CommandLine, OneParseFillsTheRecord) {
    std::string error;
    // Two models are given, "/f" before "/c": the first becomes the starting model and the second
    // is only reported. "/1" appears twice and is accepted, whereas a repeated "/t:" is an error.
    const run_options o = parsed({"cuts.txt", "x", "/f", "/1", "/r:1500:2", "/b", "/c", "/t:2.5", "/p", "/1",
                                  "/j:plan.json", "/r:900", "/h:-", "/O"},
                                 error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(o.what, command::solve);
    EXPECT_EQ(o.input, "cuts.txt");
    EXPECT_EQ(o.starting_model, option_id::ffd);
    EXPECT_EQ(o.second_starting_model, "/c");  // the first one past the model, as the run reports it
    EXPECT_TRUE(o.stop_after_one);
    EXPECT_TRUE(o.best_plan);
    EXPECT_TRUE(o.has_time_limit);
    EXPECT_EQ(o.time_limit, 2.5);
    ASSERT_EQ(o.rolls.size(), 2u);
    EXPECT_EQ(o.rolls[0].width, 1500);
    EXPECT_EQ(o.rolls[1].width, 900);
    EXPECT_EQ(o.json_path, "plan.json");
    EXPECT_EQ(o.html_path, "-");
    // Ignored arguments keep their order. The second bare word lands here, and so does "/O", since
    // option names are matched with their case.
    EXPECT_EQ(o.ignored, (std::vector<std::string>{"x", "/O"}));

    // The first argument is the file whatever it looks like; only the first is read as a command.
    EXPECT_EQ(parsed({"/b"}, error).input, "/b");
    EXPECT_EQ(parsed({"cuts.txt", "--version"}, error).ignored, std::vector<std::string>{"--version"});
    EXPECT_EQ(parsed({"--version", "cuts.txt"}, error).what, command::version);
    EXPECT_EQ(parsed({"-h"}, error).what, command::help);
    EXPECT_EQ(parsed({}, error).what, command::usage);
    const run_options plain = parsed({"cuts.txt"}, error);
    // The default model is also a real choice, so only starting_model_given tells a run that named
    // no model from one that did.
    EXPECT_EQ(plain.starting_model, option_id::one_cut);
    EXPECT_FALSE(plain.starting_model_given);
    EXPECT_FALSE(plain.has_time_limit);
}

// "/t:" reads its number as the file's numbers are read, and once.
TEST(CommandLine, TimeLimitIsOneStrictNumber) {
    const std::string must = ": the time limit must be a number of seconds above 0";
    struct time_case {
        std::vector<const char*> args;
        std::string error;  // "" when accepted
        double seconds;
    };
    // The refused spellings include several that strtod would take: hexadecimal, a leading blank,
    // a plus sign and "inf". 1e400 is well formed but overflows a double. A second "/t:" is
    // refused even when it repeats the same value, and the message names that second argument.
    const time_case cases[] = {
        {{"/t:2"}, "", 2},
        {{"/t:.5"}, "", 0.5},
        {{"/t:1e2"}, "", 100},
        {{"/t:0x10"}, std::string("/t:0x10") + must, 0},
        {{"/t: 2"}, std::string("/t: 2") + must, 0},
        {{"/t:2 "}, std::string("/t:2 ") + must, 0},
        {{"/t:+2"}, std::string("/t:+2") + must, 0},
        {{"/t:2,5"}, std::string("/t:2,5") + must, 0},
        {{"/t:inf"}, std::string("/t:inf") + must, 0},
        {{"/t:1e400"}, std::string("/t:1e400") + must, 0},
        {{"/t:0"}, std::string("/t:0") + must, 0},
        {{"/t:-1"}, std::string("/t:-1") + must, 0},
        {{"/t:"}, std::string("/t:") + must, 0},
        {{"/t:2", "/b", "/t:3"}, "/t:3: /t: is given twice", 0},
        {{"/t:2", "/t:2"}, "/t:2: /t: is given twice", 0},
    };
    for (const time_case& c : cases) {
        std::vector<const char*> args{"cuts.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string error;
        const run_options o = parsed(args, error);
        EXPECT_EQ(error, c.error) << c.args[0];
        if (c.error.empty()) {
            // Exact comparison is sound here, because 2, 0.5 and 100 are all exact as doubles.
            EXPECT_EQ(o.time_limit, c.seconds) << c.args[0];
        }
    }
}

// Bad values of "/k:" and "/s:" end the run before anything is printed, with exit status 2 and one
// line naming them.
TEST(CommandLine, MalformedValuesEndTheRunBeforeItStarts) {
    // The instance itself is good, widths 3 and 2 on a roll of 10, so a refusal can come only from
    // the option under test.
    const std::string path = write_temp_file(instance_text(10, {3, 2}, {3, 4}));
    const std::string knives = ": the knife limit must be a whole number of pieces above 0 (/k:PIECES)\n";
    const std::string cost = ": the set-up cost must be a number above 0 (/s:COST)\n";
    struct bad_case {
        std::vector<std::string> args;
        std::string message;
    };
    // "/k:" takes digits alone, so 1e3 is refused although its value is whole. "/s:" takes
    // fractions but not a decimal comma, and 1e999 is out of a double's range.
    const bad_case cases[] = {
        {{"/k:"}, "keldrun: /k:" + knives},
        {{"/k:0"}, "keldrun: /k:0" + knives},
        {{"/k:-2"}, "keldrun: /k:-2" + knives},
        {{"/k:2.5"}, "keldrun: /k:2.5" + knives},
        {{"/k:1e3"}, "keldrun: /k:1e3" + knives},
        {{"/k:abc"}, "keldrun: /k:abc" + knives},
        {{"/k:3", "/k:4"}, "keldrun: /k:4: /k: is given twice\n"},
        {{"/s:"}, "keldrun: /s:" + cost},
        {{"/s:0"}, "keldrun: /s:0" + cost},
        {{"/s:-1"}, "keldrun: /s:-1" + cost},
        {{"/s:abc"}, "keldrun: /s:abc" + cost},
        {{"/s:1e999"}, "keldrun: /s:1e999" + cost},
        {{"/s:2,5"}, "keldrun: /s:2,5" + cost},
        {{"/s:1", "/s:2"}, "keldrun: /s:2: /s: is given twice\n"},
    };
    for (const bad_case& c : cases) {
        std::vector<std::string> args{path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        expect_refused(run_binary(args), c.message);
    }
}

// The option names a document lists, each with what follows it ("/t:SECONDS").
std::set<std::string> documented(const std::string& text, const std::regex& entry) {
    // A set drops order and repeats, so a document may list its options in any order. Group 1 of
    // the pattern must hold the name.
    std::set<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

// Returns the text from the first marker up to the next end marker, or "" when the first is
// absent. The end is searched for past the first marker, because "\n.SH OPTIONS" itself begins
// with "\n.SH " and would otherwise give an empty section. With no end marker the count is huge
// and substr stops at the end of the text.
std::string section(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return "";
    return text.substr(start, text.find(to, start + from.size()) - start);
}

// Every option the parser knows is in the README's table and the man page's OPTIONS, and nothing else.
TEST(CommandLine, DocumentedOptionsAreTheParsersOptions) {
    std::set<std::string> spelled, names;
    for (const option_entry& option : option_list) {
        // A null value marks an option that takes none. The README is compared with name and value
        // together, the man page with the name alone.
        spelled.insert(std::string(option.name) + (option.value ? option.value : ""));
        names.insert(option.name);
    }
    const std::string readme = read_file(std::string(KELDRUN_SOURCE_DIR) + "/README.md");
    const std::string table = section(readme, "| option |", "\n\n");
    // Stopping here tells a missing table apart from a table that lacks options.
    ASSERT_FALSE(table.empty()) << "the README has no option table";
    // The name must fill its backquotes without a blank, value included. Comparing whole sets
    // catches both an undocumented option and a documented one the parser lacks.
    EXPECT_EQ(documented(table, std::regex("\\n\\| `(/[^` ]+)`")), spelled);

    const std::string man = read_file(std::string(KELDRUN_SOURCE_DIR) + "/keldrun.1");
    const std::string options = section(man, "\n.SH OPTIONS", "\n.SH ");
    ASSERT_FALSE(options.empty()) << "the man page has no OPTIONS section";
    // ".BI" sets its arguments alternately in bold and italic, so a value stands after a blank.
    // The capture stops at that blank and leaves the bare name, which is why this side is compared
    // with names.
    EXPECT_EQ(documented(options, std::regex("\\n\\.TP\\n\\.BI? (/[^ \\n]+)")), names);
}

}  // namespace
