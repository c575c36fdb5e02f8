// The real binary, end to end: usage, options, bad input, and every plan checked from the outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/exhaustive.h"
#include "support/plan_checker.h"
#include "support/support.h"

namespace {

const char* const usage =
    "Usage: keldrun [/f] [/c] [/p] [/1] inputfile\n"
    " /o: 1 cut (default)\n"
    " /f: first fit decreasing\n"
    " /c: chvatal\n"
    " /p: Randfill\n"
    "\n"
    " /1: Stop after one iteration such that starting model is printed\n";

const char* const combination = " argument may not be combined with other starting model generator options";

TEST(Binary, NoArgumentPrintsUsage) {
    const binary_run run = run_binary({});
    EXPECT_EQ(run.out, usage);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST(Binary, FileOnlyRunsTheOneCutModelToTheEnd) {
    const binary_run run = run_binary({fixture("mixed.txt")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(mask_timings(run.out), read_file(fixture("expected/mixed.out")));
}

// With "/1" the branch and bound works over the starting model's patterns alone, and may need many
// nodes of a few iterations each: here it finds 131 rolls at node 80,830, where a search bounded by
// 50,000 nodes stopped at 132. Only a node that stalls may cut it short.
TEST(Binary, IntegerPhaseThatVisitsManyNodesRunsToItsEnd) {
    const binary_run run = run_binary({fixture("many_nodes.txt"), "/f", "/1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(mask_timings(run.out), read_file(fixture("expected/many_nodes.f1.out")));
}

TEST(Binary, OptionsAreMatchedExactly) {
    const std::string plain = mask_timings(run_binary({fixture("mixed.txt")}).out);
    for (const char* ignored : {"/O", "-o", "o", "/oo", "/P", "/B", "/t", "/j", "--help"}) {
        const binary_run run = run_binary({fixture("mixed.txt"), ignored});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(mask_timings(run.out), plain) << ignored;
        EXPECT_EQ(run.err, std::string("keldrun: ") + ignored + ": not an option, ignored\n");
    }
    // Each passed-over argument gets its own notice, in order; options get none.
    const std::string folder = make_scratch_folder();  // the exports go there, not where the test runs
    const binary_run run = run_binary({fixture("mixed.txt"), "x", "/o", "/1", "/b", "/t:100", "y",
                                       "/j:" + folder + "/a.json", "/h:" + folder + "/a.html", "/r:2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "keldrun: x: not an option, ignored\nkeldrun: y: not an option, ignored\n");
}

TEST(Binary, HelpAndVersion) {
    const std::string help = std::string(usage) + "\nSee keldrun(1) for the input format, every option and the exit statuses.\n";
    for (const char* word : {"--help", "-h"}) {
        const binary_run run = run_binary({word});
        EXPECT_EQ(run.out, help) << word;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
    const binary_run version = run_binary({"--version"});
    EXPECT_EQ(version.out, "keldrun " KELDRUN_VERSION "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.status, 0);
    // The man page names the version the binary reports.
    const std::string man = read_file(std::string(KELDRUN_SOURCE_DIR) + "/keldrun.1");
    EXPECT_NE(man.substr(0, man.find('\n')).find("\"keldrun " KELDRUN_VERSION "\""), std::string::npos);
}

// Output that could not be written is an error of its own, whatever was being printed.
TEST(Binary, UnwrittenOutputIsReported) {
    struct output_case {
        std::vector<std::string> args;
        standard_output output;
        int status;
        std::string err;
    };
    const output_case cases[] = {
        {{fixture("mixed.txt")}, standard_output::full_device, 4, "keldrun: standard output: No space left on device\n"},
        {{fixture("mixed.txt"), "/p", "/b"}, standard_output::full_device, 4,
         "keldrun: standard output: No space left on device\n"},
        {{"--help"}, standard_output::full_device, 4, "keldrun: standard output: No space left on device\n"},
        {{}, standard_output::full_device, 4, "keldrun: standard output: No space left on device\n"},
        {{fixture("mixed.txt")}, standard_output::closed, 4, "keldrun: standard output: Bad file descriptor\n"},
        // Nothing to write, nothing lost: the run's own status stands.
        {{fixture("bad/roll_zero.txt")}, standard_output::full_device, 2,
         "keldrun: " + fixture("bad/roll_zero.txt") + ": line 1: roll width \"0\" is not above 0\n"},
    };
    for (const output_case& c : cases) {
        const binary_run run = run_binary(c.args, "", c.output);
        EXPECT_EQ(run.status, c.status) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(Binary, SecondGeneratorOptionEndsTheRun) {
    const std::string one_cut = "1 cut starting model\npat_1: 40:2\npat_2: 30:3\npat_3: 10:10\n\n";
    struct combination_case {
        std::vector<std::string> options;
        std::string printed_first;
        std::string offending;
    };
    const combination_case cases[] = {
        {{"/o", "/o"}, one_cut, "/o"},
        {{"/1", "/o", "/1", "/c"}, one_cut, "/c"},
        {{"/c", "/f"}, "chvatal starting model\npat_1: 40:2 10:2\npat_2: 30:3 10:1\npat_3: 30:3\n\n", "/f"},
        {{"/f", "/p"}, "first fit decreasing starting model\npat_1: 40:1 30:2\npat_2: 30:2 10:1\n\n", "/p"},
    };
    for (const combination_case& c : cases) {
        std::vector<std::string> args{fixture("worked.txt")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const binary_run run = run_binary(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.printed_first + c.offending + combination);
        EXPECT_EQ(run.err, "");
    }
    const binary_run fill_first = run_binary({fixture("worked.txt"), "/p", "/f"});
    EXPECT_EQ(fill_first.status, 1);
    EXPECT_EQ(fill_first.out.rfind("Randfill starting model\nRols: ", 0), 0u);
    EXPECT_EQ(fill_first.out.substr(fill_first.out.size() - 3 - std::string(combination).size()),
              std::string("\n/f") + combination);
}

TEST(Binary, StartingModelsPrintHeaderListingAndEmptyLine) {
    struct listing_case {
        const char* file;
        const char* option;
        const char* listing;
    };
    const listing_case cases[] = {
        {"worked.txt", "/c", "chvatal starting model\npat_1: 40:2 10:2\npat_2: 30:3 10:1\npat_3: 30:3\n\n"},
        {"worked.txt", "/f", "first fit decreasing starting model\npat_1: 40:1 30:2\npat_2: 30:2 10:1\n\n"},
        {"worked.txt", "/o", "1 cut starting model\npat_1: 40:2\npat_2: 30:3\npat_3: 10:10\n\n"},
        {"one_type.txt", "/f", "first fit decreasing starting model\npat_1: 30:3\npat_2: 30:1\n\n"},
        {"one_type.txt", "/p",
         "Randfill starting model\nRols: 3\nImproved: 3 2\nRols: 3\nRols: 3\nRols: 3\nRols: 3\n"
         "pat_1: 30:3\npat_2: 30:1\n\n"},
    };
    for (const listing_case& c : cases) {
        const binary_run run = run_binary({fixture(c.file), c.option});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind(std::string(c.listing) + "suboptimal solution: ", 0), 0u) << c.option << "\n" << run.out;
    }
}

TEST(Binary, RandomFillListingIsStable) {
    const binary_run run = run_binary({fixture("kerf_zero_demand.txt"), "/p", "/1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(mask_timings(run.out), read_file(fixture("expected/kerf_zero_demand.p1.out")));
}

TEST(Binary, StopAfterOnePrintsOneStatusLine) {
    const binary_run run = run_binary({fixture("mixed.txt"), "/1"});
    EXPECT_EQ(run.status, 0);
    const std::string out = mask_timings(run.out);
    EXPECT_EQ(out.find("suboptimal solution: "), out.rfind("suboptimal solution: "));
    EXPECT_EQ(out.find("knapsack"), std::string::npos);
    EXPECT_NE(out.find("time: #\n\nrelaxed solution = 5.02381.\nSolving for integer...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nsolution: "), std::string::npos);
    EXPECT_NE(out.find(", 0 passes\nThis may not be the most optimal solution\n"), std::string::npos);
}

TEST(Binary, BadInputIsReportedOnStandardError) {
    struct bad_case {
        const char* file;
        int status;
        const char* message;  // after "keldrun: PATH: "
    };
    const bad_case cases[] = {
        {"roll_zero.txt", 2, "line 1: roll width \"0\" is not above 0"},
        {"roll_word.txt", 2, "line 1: roll width \"wide\" is not a number"},
        {"roll_negative.txt", 2, "line 1: roll width \"-100\" is not above 0"},
        {"roll_too_wide.txt", 2, "line 1: roll width \"1e15\" is above 10^12, the widest roll keldrun resolves"},
        {"no_demand.txt", 2, "no item: the file needs a roll width, a kerf and at least one width and demand line"},
        {"two_lines.txt", 2, "no item: the file needs a roll width, a kerf and at least one width and demand line"},
        {"kerf_word.txt", 2, "line 2: kerf \"abc\" is not a number"},
        {"kerf_negative.txt", 2, "line 2: kerf \"-1\" is below 0"},
        {"empty_line_inside.txt", 2, "line 3: empty line before the end of the file"},
        {"width_nan.txt", 2, "line 5: width \"nan\" is not a number"},
        {"width_inf.txt", 2, "line 3: width \"inf\" is not a number"},
        {"width_decimal_comma.txt", 2, "line 3: width \"300,5\" is not a number"},
        {"digits_after_space.txt", 2, "line 3: width \"1 000\" is not a number"},
        {"nul_byte.txt", 2, "line 3: width \"3\\x000\" is not a number"},
        {"long_value.txt", 2, "line 3: width \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is not a number"},
        {"width_zero.txt", 2, "line 5: item 2: width \"0\" is not above 0"},
        {"width_negative_with_kerf.txt", 2, "line 3: item 1: width \"-2\" is not above 0"},
        {"wider_than_roll.txt", 2, "line 5: item 2: width \"120\" is wider than the roll \"100\""},
        {"wider_by_a_fraction.txt", 2, "line 3: item 1: width \"100.5\" is wider than the roll \"100\""},
        {"width_too_narrow.txt", 2,
         "line 3: item 1: width \"1e-9\" is below 10^-6, the narrowest width keldrun resolves"},
        {"too_many_pieces.txt", 2, "line 3: item 1: width \"1\" fits 20000000 times in the roll \"20000000\", "
                                   "more than the 10^6 pieces of one type in a roll keldrun resolves"},
        {"demand_negative.txt", 2, "line 4: demand \"-2\" is not a whole number written in digits"},
        {"demand_decimal_comma.txt", 2, "line 6: demand \"4,5\" is not a whole number written in digits"},
        {"demand_exponent.txt", 2, "line 4: demand \"1e3\" is not a whole number written in digits"},
        {"demand_above_limit.txt", 2,
         "line 6: item 2: demand \"2000000001\" is above 2000000000, the largest demand keldrun resolves"},
        {"demand_overflow.txt", 2,
         "line 6: item 2: demand \"3000000000\" is above 2000000000, the largest demand keldrun resolves"},
    };
    std::set<std::string> untested;
    for (const auto& entry : std::filesystem::directory_iterator(fixture("bad")))
        untested.insert(entry.path().filename().string());
    for (const bad_case& c : cases) {
        untested.erase(c.file);
        const std::string path = fixture(std::string("bad/") + c.file);
        for (const char* option : {"/o", "/c", "/f", "/p", "/1"}) {
            const binary_run run = run_binary({path, option});
            EXPECT_EQ(run.status, c.status) << c.file;
            EXPECT_EQ(run.out, "") << c.file;
            EXPECT_EQ(run.err, "keldrun: " + path + ": " + c.message + "\n");
        }
    }
    EXPECT_TRUE(untested.empty()) << "a bad fixture without its expected message: " << *untested.begin();

    struct path_case {
        std::string path;
        std::string message;
    };
    const path_case paths[] = {
        {"/nonexistent/cuts.txt", "cannot open /nonexistent/cuts.txt: No such file or directory"},
        {fixture("bad"), fixture("bad") + ": is a directory"},
        {"/dev/zero", "/dev/zero: line 1: longer than 1048576 bytes"},
    };
    for (const path_case& c : paths) {
        const binary_run run = run_binary({c.path});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "keldrun: " + c.message + "\n");
    }
}

// What an editor or a careful user adds around the numbers changes nothing.
TEST(Binary, DressedNumbersReadAsPlainOnes) {
    const std::string plain = mask_timings(run_binary({std::string(KELDRUN_EXAMPLES) + "/steel_coil.txt"}).out);
    const binary_run run = run_binary({fixture("steel_coil_dressed.txt")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(mask_timings(run.out), plain);
}

// Instances at the edges of what validation lets through get plans that cover every demand.
TEST(Binary, InstancesAtTheLimitsGetSoundPlans) {
    struct limit_case {
        const char* text;
        bool piece_by_piece;  // small enough for the random fill, which packs every piece
    };
    const limit_case cases[] = {
        {"1000000\n0\n1\n1\n", true},                            // 10^6 pieces in a roll, demand 1
        {"1000000\n0\n1\n2000000000\n", false},                  // and the largest demand
        {"1000000\n0\n1\n1\n3\n5\n2.5\n1000\n", true},
        {"1\n0\n0.000001\n3\n0.3\n2\n", true},                   // the narrowest width
        {"1e12\n0\n1e6\n7\n3e11\n2\n", true},                    // the widest roll
        {"1\n1e-7\n9e-7\n5\n", true},                              // narrow but for the kerf
    };
    const std::vector<std::vector<std::string>> option_sets = {{}, {"/1"}, {"/c"}, {"/f"}, {"/p"}, {"/b"}, {"/b", "/1"}};
    for (const limit_case& c : cases) {
        const std::string path = write_temp_file(c.text);
        for (const auto& options : option_sets) {
            if (!c.piece_by_piece && options == std::vector<std::string>{"/p"}) continue;
            std::vector<std::string> args{path};
            args.insert(args.end(), options.begin(), options.end());
            const binary_run run = run_binary(args);
            const std::string label = std::string(c.text) + (options.empty() ? "" : " " + options[0]);
            EXPECT_EQ(run.status, 0) << label << run.err;
            EXPECT_EQ(check_plan(path, run.out), "") << label;
        }
    }
}

TEST(Binary, VerdictFollowsTheBound) {
    EXPECT_NE(run_binary({fixture("one_type.txt")}).out.find("\nThis should be the most optimal solution\n"),
              std::string::npos);
    EXPECT_NE(run_binary({fixture("exact_ten.txt")}).out.find("optimal solution: 10 rolls, 1 patterns, 1 used, 0 passes\n"
                                                              "This should be the most optimal solution\n"),
              std::string::npos);
    // Relaxation 4.43, bound 5, plan 6.
    EXPECT_NE(run_binary({fixture("mixed.txt")}).out.find("optimal solution: 6 rolls, 6 patterns, 4 used, 2 passes\n"
                                                          "This may not be the most optimal solution\n"),
              std::string::npos);
}

// Every plan of every fixture and option is checked from the outside.
TEST(Binary, EveryPlanIsSound) {
    const char* files[] = {"one_type.txt", "mixed.txt", "many_small.txt", "worked.txt",
                           "exact_ten.txt", "equal_widths.txt", "kerf_zero_demand.txt",
                           "forty_four_types.txt", "all_zero_demands.txt", "zero_demand_stall.txt",
                           "hair_above_a_third.txt"};
    const std::vector<std::vector<std::string>> option_sets = {{}, {"/1"}, {"/c"}, {"/c", "/1"}, {"/f"},
                                                               {"/1", "/f"}, {"/p"}, {"/p", "/1"}};
    for (const char* file : files) {
        for (const auto& options : option_sets) {
            std::vector<std::string> args{fixture(file)};
            args.insert(args.end(), options.begin(), options.end());
            const binary_run run = run_binary(args);
            const std::string label = std::string(file) + (options.empty() ? "" : " " + options[0]);
            EXPECT_EQ(run.status, 0) << label << "\n" << run.err;
            EXPECT_EQ(check_plan(fixture(file), run.out), "") << label;
        }
    }
}

// Faults of the solver that used to give wrong plans with exit status 0.
TEST(Binary, SolverFaultsGiveSoundPlansOrAnError) {
    // A type without demand got a positive dual and was priced alone on every pass, 1,000 times.
    const binary_run stall = run_binary({fixture("zero_demand_stall.txt"), "/c"});
    EXPECT_EQ(stall.status, 0);
    EXPECT_NE(stall.out.find(", 4 patterns, 2 used, 1 passes\n"), std::string::npos) << stall.out;

    // lp_solve's knapsack took 2.99999994 pieces of 33.333334 for 3, which need 100.000002 of 100:
    // priced again, no pattern of three is worth adding, pricing converges, and 5 rolls (two pieces
    // a roll) are proven.
    const binary_run third = run_binary({fixture("hair_above_a_third.txt")});
    EXPECT_EQ(third.status, 0);
    EXPECT_EQ(third.out.find("33.333334:3"), std::string::npos) << third.out;
    EXPECT_NE(third.out.find("optimal solution: 5 rolls"), std::string::npos) << third.out;
    EXPECT_NE(third.out.find("This should be the most optimal solution\n"), std::string::npos);
    const problem_data thirds = make_instance(100, 0, {33.333334}, {10});
    EXPECT_EQ(cheapest_plan(thirds, file_roll_only(thirds)), 5);

    // No table for a width of 1.1e-08, where lp_solve's knapsack runs out of its nodes (see the
    // in-process test): the branch-and-bound search prices the same knapsacks exactly, the relaxation
    // converges and the plan of 9 rolls (eight rolls of one 55.5 each, the rest on one more) is proven.
    const binary_run searched = run_binary({fixture("knapsack_out_of_nodes.txt"), "/b"});
    EXPECT_EQ(searched.status, 0) << searched.err;
    EXPECT_EQ(check_plan(fixture("knapsack_out_of_nodes.txt"), searched.out), "");
    EXPECT_NE(searched.out.find("\n\noptimal relaxed solution = "), std::string::npos) << searched.out;
    EXPECT_NE(searched.out.find("optimal solution: 9 rolls"), std::string::npos) << searched.out;
    EXPECT_NE(searched.out.find("This should be the most optimal solution\n"), std::string::npos);

    // Demands in the billions: lp_solve's integer answer cut a piece or two short of them, now made up
    // with whole rolls (and said so on standard error) under every starting model.
    for (const char* option : {"/1", "/c", "/f", "/b"}) {
        const binary_run billions = run_binary({fixture("demands_in_billions.txt"), option});
        EXPECT_EQ(billions.status, 0) << option << billions.err;
        EXPECT_EQ(check_plan(fixture("demands_in_billions.txt"), billions.out), "") << option;
    }

    // Four types each demanded 999,999,999: lp_solve found the first-fit and chvatal masters (and
    // the best-plan run's, with its first-fit seed) infeasible. No 790 shares a roll (790 + 244 >
    // 1000), and the duals 1/2, 1/4, 1/4 for 412, 298, 244 price no pattern of them above 1, so no
    // plan has fewer than 999,999,999 + 999,999,999 rolls; a plan that proves it is one of those.
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"/f"}, {"/c"}, {"/b"}, {"/f", "/b"}, {"/c", "/b"}, {"/f", "/1"}, {"/b", "/1"}}) {
        std::vector<std::string> args{fixture("demands_near_a_billion.txt")};
        args.insert(args.end(), options.begin(), options.end());
        const binary_run near = run_binary(args);
        const std::string label = options[0] + (options.size() > 1 ? " " + options[1] : "");
        EXPECT_EQ(near.status, 0) << label << near.err;
        EXPECT_EQ(check_plan(fixture("demands_near_a_billion.txt"), near.out), "") << label;
        if (near.out.find("This should be the most optimal solution") != std::string::npos) {
            EXPECT_NE(near.out.find("optimal solution: 1999999998 rolls"), std::string::npos) << label;
        }
    }

    // A pattern of 20,000,000 pieces: lp_solve's answer of 5e-08 rolls cuts nothing.
    const std::string huge = write_temp_file("20000000\n0\n1\n1\n");
    const binary_run nothing = run_binary({huge});
    EXPECT_NE(nothing.status, 0);
    EXPECT_EQ(nothing.out.find("This should be the most optimal solution"), std::string::npos);
    EXPECT_NE(nothing.err, "");
}

TEST(Binary, RandomFillRefusesMoreThanItsPieceLimit) {
    const std::string many = write_temp_file("1000\n0\n100\n5000\n300\n5001\n");
    const binary_run refused = run_binary({many, "/p"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "keldrun: " + many +
                               ": /p packs every piece one by one, in time that can grow with the square of the "
                               "pieces: 10001 pieces are more than its limit of 10000 (some 10 seconds at worst); "
                               "/f builds a starting model for any demand\n");
    const std::string at_limit = write_temp_file("1000\n0\n100\n5000\n300\n5000\n");
    EXPECT_EQ(run_binary({at_limit, "/p", "/1"}).status, 0);
}

TEST(PlanChecker, CatchesBrokenPlans) {
    const std::string good = run_binary({fixture("mixed.txt")}).out;
    ASSERT_EQ(check_plan(fixture("mixed.txt"), good), "");
    auto broken = [&](const std::string& from, const std::string& to) {
        std::string out = good;
        const std::size_t at = out.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        out.replace(at, from.size(), to);
        return check_plan(fixture("mixed.txt"), out);
    };
    EXPECT_NE(broken("pat_5: 2\n", "pat_5: 1\n"), "");         // a demand left uncovered and a wrong total
    EXPECT_NE(broken("pat_1: 45:2\n", "pat_1: 45:3\n"), "");   // a pattern wider than the roll
    EXPECT_NE(broken("pat_3: 1\n", "pat_3: 1.5\n"), "");       // a fractional roll count
    EXPECT_NE(broken("6 patterns", "7 patterns"), "");
    EXPECT_NE(broken("6 rolls", "5 rolls"), "");
}

}  // namespace
