// The plan as JSON, from hand-built plans: numbers that read back exactly, the names of how pricing
// ended, and the schema, which must accept every document written and reject broken ones.
#include "report/plan_json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/outside_tools.h"
#include "support/support.h"

namespace {

using nlohmann::json;

// One input for the writer: the instance as solved, with its items reordered, the plan whose
// patterns count those reordered types, and the context that keeps the numbers as read.
struct json_case {
    problem_data problem;
    plan p;
    export_context context;
};

// Roll 10, kerf 0.1, widths 0.1 and 2.5 (demands 4, 3), read in that order and solved widest first.
json_case small_case() {
    json_case c;
    c.problem = make_instance(10, 0.1, {0.1, 2.5}, {4, 3});
    // The same order goes to the solver's instance and to the context, since it is the only link
    // back to the file's numbering. Here 2.5 is the wider, so type 1 is item 2 and type 2 is item
    // 1.
    const std::vector<int> order = items_by_width(c.problem, width_descending);
    reorder_items(c.problem, order);
    c.context.input = {10, 0.1, {0.1, 2.5}, {4, 3}, order};
    c.context.input_path = "cuts/small.txt";
    c.context.starting_model = "ffd";
    c.context.seconds = 0.25;
    // Piece types follow the solved order: the first pattern holds three pieces of 2.5 and one of
    // 0.1, the second five of 2.5.
    c.p.patterns = {pattern{{{1, 3}, {2, 1}}, 0}, pattern{{{2, 5}}, 0}};
    c.p.rolls = {1.0000000001, 0};  // lp_solve's whole numbers are not always exact
    c.p.total_rolls = 1;
    c.p.relaxation = 0.93;
    c.p.pricing_value = 1;
    c.p.bound = 1;
    c.p.passes = 1;
    return c;
}

// Goes through the written text rather than a document in memory, so output that is not valid JSON
// makes the parse throw and fails the calling test.
json write(const json_case& c) {
    captured_output out;
    write_plan_json(out.file(), c.problem, c.p, c.context);
    const std::string text = out.text();
    EXPECT_EQ(text.back(), '\n');
    return json::parse(text);
}

TEST(PlanJson, NumbersReadBackExactly) {
    const json j = write(small_case());
    const json& pattern = j["patterns"][0];
    // The type is checked apart from the value because the library compares 1 and 1.0 as equal;
    // the plan's 1.0000000001 has to come out as an integer.
    EXPECT_TRUE(pattern["rolls"].is_number_integer()) << pattern["rolls"];
    EXPECT_EQ(pattern["rolls"], 1);
    EXPECT_EQ(pattern["pattern"], 1);
    // Type 1 of the solve is the file's item 2; widths are the file's, without the kerf.
    EXPECT_EQ(pattern["pieces"], json::parse(R"([{"item":2,"width":2.5,"count":3},{"item":1,"width":0.1,"count":1}])"));
    // 3 x 2.5 + 0.1 + 3 kerfs of 0.1, not 7.9999999999999991.
    EXPECT_EQ(pattern["width_used"].dump(), "7.9");
    // 10 - 7.9. Comparing the dumped text catches binary leftovers, as a dump prints enough digits
    // to show them.
    EXPECT_EQ(pattern["trim"].dump(), "2.1");
    EXPECT_EQ(j["patterns"].size(), 1u);  // pat_2 is not cut
    EXPECT_EQ(j["patterns_generated"], 2);
    EXPECT_TRUE(j["totals"]["rolls"].is_number_integer());
    // Item 1 is cut once, one piece on one roll, against a demand of 4.
    EXPECT_EQ(j["totals"]["items"][0]["over"], -3);  // a broken plan keeps its shortfall visible
    EXPECT_TRUE(j["totals"]["items"][1]["cut"].is_number_integer());
    EXPECT_EQ(j["instance"]["items"][0], json::parse(R"({"item":1,"width":0.1,"demand":4})"));
    EXPECT_EQ(j["instance"]["roll_width"].dump(), "10");
    EXPECT_EQ(j["instance"]["kerf"].dump(), "0.1");
    EXPECT_EQ(j["roll_types"], json::parse(R"([{"roll_type":1,"width":10,"cost":1,"available":null}])"));
    EXPECT_EQ(j["options"], json::parse(R"({"starting_model":"ffd","stop_after_one":false,"best_plan":false,"time_limit":null})"));
    EXPECT_EQ(j["seconds"], 0.25);
}

TEST(PlanJson, FileNamesNeedNotBeUtf8) {
    json_case c = small_case();
    // The lone byte is replaced, while quotes and angle brackets come back unchanged: JSON's own
    // escaping is undone by the parse and no HTML escaping is applied.
    c.context.input_path = "caf\xe9 \"<x>\".txt";
    const json j = write(c);
    EXPECT_EQ(j["instance"]["file"], "caf\xef\xbf\xbd \"<x>\".txt");
}

// How pricing ended decides what the relaxation and the verdict may claim.
TEST(PlanJson, VerdictFollowsHowPricingEnded) {
    struct verdict_case {
        pricing_end ended;
        const char* name;
        bool proven, optimal;
        const char* bound_from;
    };
    // The plan's one roll equals the bound in every row, yet proven_optimal is expected only where
    // the relaxation is proven. The material gives 1 as well, (4 x 0.2 + 3 x 2.6) / 10.1 rounded
    // up, so the source field is what tells the two bounds apart.
    const verdict_case cases[] = {
        {pricing_end::converged, "converged", true, true, "relaxation"},
        {pricing_end::bound_proven, "bound_proven", true, true, "relaxation"},
        {pricing_end::column_limit, "column_limit", false, false, "material"},
        {pricing_end::deadline, "deadline", false, false, "material"},
        {pricing_end::stopped_after_one, "stopped_after_one", false, false, "material"},
        {pricing_end::solve_limit, "solve_limit", false, false, "material"},
        {pricing_end::inexact, "inexact", false, false, "material"},
    };
    for (const verdict_case& v : cases) {
        json_case c = small_case();
        c.p.ended = v.ended;
        const json j = write(c);
        EXPECT_EQ(j["relaxation"]["pricing_end"], v.name);
        EXPECT_EQ(j["relaxation"]["proven"], v.proven) << v.name;
        EXPECT_EQ(j["proven_optimal"], v.optimal) << v.name;
        EXPECT_EQ(j["bound"]["from"], v.bound_from) << v.name;
        EXPECT_TRUE(j["bound"]["value"].is_number_integer()) << v.name;
    }
}

std::string saved(const json& j) {
    const std::string path = write_temp_file(j.dump(2));
    return path;
}

TEST(PlanJson, SchemaAcceptsWhatIsWrittenAndRejectsBrokenDocuments) {
    json_case c = small_case();
    // Both patterns are cut and the options below leave their defaults, so the schema also meets a
    // second pattern and a time limit that is a number, not null.
    c.p.rolls = {2, 1};
    c.context.best_plan = true;
    c.context.time_limit = 2.5;
    const json good = write(c);
    const tool_result accepted = validate_plan_schema(saved(good));
    // Without the validator the test fails where outside tools are required and is skipped
    // elsewhere. Either way it returns here, so a rejection further down cannot come from a
    // missing tool.
    if (!accepted.available) {
        ASSERT_FALSE(outside_tools_required()) << accepted.why;
        GTEST_SKIP() << accepted.why;
    }
    EXPECT_TRUE(accepted.passed) << accepted.output;

    struct broken_case {
        const char* name;
        const char* pointer;
        json value;  // null with remove set: the field is removed
        bool remove;
    };
    const broken_case cases[] = {
        {"fractional rolls", "/patterns/0/rolls", 1.5, false},
        {"rolls as text", "/totals/rolls", "3", false},
        {"no totals", "/totals", nullptr, true},
        {"unknown starting model", "/options/starting_model", "greedy", false},
        {"unknown pricing end", "/relaxation/pricing_end", "tired", false},
        {"item numbered from 0", "/patterns/0/pieces/0/item", 0, false},
        {"negative trim", "/patterns/0/trim", -0.5, false},
        {"stray field", "/totals/waste", 3, false},
        {"time limit of 0", "/options/time_limit", 0, false},
    };
    // Each case starts from a new copy of the accepted document, so its single change is the only
    // reason for a rejection.
    for (const broken_case& b : cases) {
        json broken = good;
        const json::json_pointer at(b.pointer);
        // Erasing needs the parent object and the last key of the pointer. Assigning through the
        // pointer creates a missing key, which is how the stray field gets in.
        if (b.remove)
            broken.at(at.parent_pointer()).erase(at.back());
        else
            broken[at] = b.value;
        const tool_result rejected = validate_plan_schema(saved(broken));
        EXPECT_FALSE(rejected.passed) << b.name;
    }
}

}  // namespace
