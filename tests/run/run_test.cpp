// The real binary, end to end: usage, options, bad input, and every plan checked from the outside.
#include <gtest/gtest.h>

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

TEST(Binary, OptionsAreMatchedExactly) {
    const std::string plain = mask_timings(run_binary({fixture("mixed.txt")}).out);
    for (const char* ignored : {"/O", "-o", "o", "/oo", "/P"}) {
        const binary_run run = run_binary({fixture("mixed.txt"), ignored});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(mask_timings(run.out), plain) << ignored;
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
        const char* message;  // after "keldrun: PATH: "
    };
    const bad_case cases[] = {
        {"roll_zero.txt", "roll width \"0\" is 0 or not a number"},
        {"roll_word.txt", "roll width \"wide\" is 0 or not a number"},
        {"no_demand.txt", "no item: the file needs a roll width, a kerf and at least one width and demand line"},
        {"two_lines.txt", "no item: the file needs a roll width, a kerf and at least one width and demand line"},
        {"roll_negative.txt", "roll width \"-100\" with kerf \"0\" is not a finite number above 0"},
        {"width_nan.txt", "item 2: width \"nan\" is not a finite number above 0"},
        {"width_inf.txt", "item 1: width \"inf\" is not a finite number above 0"},
        {"width_zero.txt", "item 2: width \"0\" is not a finite number above 0"},
        {"wider_than_roll.txt", "item 2: width \"120\" is wider than the roll \"100\""},
        {"wider_by_a_fraction.txt", "item 1: width \"100.5\" is wider than the roll \"100\""},
        {"demand_negative.txt", "item 1: demand \"-2\" is below 0"},
        {"demand_overflow.txt", "item 2: demand \"3000000000\" does not fit an integer"},
    };
    for (const bad_case& c : cases) {
        const std::string path = fixture(std::string("bad/") + c.file);
        for (const char* option : {"/o", "/c", "/f", "/p", "/1"}) {
            const binary_run run = run_binary({path, option});
            EXPECT_EQ(run.status, 2) << c.file;
            EXPECT_EQ(run.out, "") << c.file;
            EXPECT_EQ(run.err, "keldrun: " + path + ": " + c.message + "\n");
        }
    }
    const binary_run missing = run_binary({"/nonexistent/cuts.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "keldrun: cannot open /nonexistent/cuts.txt: No such file or directory\n");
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

    // lp_solve's knapsack took 2.99999994 pieces of 33.333334 for 3, which need 100.000002 of 100.
    const binary_run third = run_binary({fixture("hair_above_a_third.txt")});
    EXPECT_EQ(third.status, 0);
    EXPECT_EQ(third.out.find("33.333334:3"), std::string::npos) << third.out;
    EXPECT_NE(third.out.find("optimal solution: 5 rolls"), std::string::npos) << third.out;
    EXPECT_NE(third.out.find("This may not be the most optimal solution\n"), std::string::npos);

    // A pattern of 20,000,000 pieces: lp_solve's answer of 5e-08 rolls cuts nothing.
    const std::string huge = write_temp_file("20000000\n0\n1\n1\n");
    const binary_run nothing = run_binary({huge});
    EXPECT_NE(nothing.status, 0);
    EXPECT_EQ(nothing.out.find("This should be the most optimal solution"), std::string::npos);
    EXPECT_NE(nothing.err, "");
}

TEST(Binary, RandomFillRefusesMoreThanItsPieceLimit) {
    const std::string many = write_temp_file("1000\n0\n100\n100000\n300\n100001\n");
    const binary_run refused = run_binary({many, "/p"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "keldrun: " + many +
                               ": /p packs every piece one by one: 200001 pieces are more than its limit of 200000; "
                               "/f builds a starting model for any demand\n");
    const std::string at_limit = write_temp_file("1000\n0\n100\n100000\n300\n100000\n");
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
