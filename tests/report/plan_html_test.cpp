// The cutting diagram's markup, from hand-built plans: escaping, colours, labels, order and a page
// that refers to nothing outside itself. The browser's view of it is tested end to end.
#include "report/plan_html.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "support/support.h"

namespace {

struct drawn_piece {
    std::string fill, title;
};

std::string page_of(const problem_data& problem, const plan& p, const export_context& context) {
    captured_output out;
    write_plan_html(out.file(), problem, p, context);
    return out.text();
}

std::vector<drawn_piece> pieces_of(const std::string& page) {
    static const std::regex piece(R"re(<rect class="piece"[^>]* fill="([^"]+)"><title>([^<]*)</title>)re");
    std::vector<drawn_piece> pieces;
    for (auto m = std::sregex_iterator(page.begin(), page.end(), piece); m != std::sregex_iterator(); ++m)
        pieces.push_back({(*m)[1], (*m)[2]});
    return pieces;
}

// Roll 1000, no kerf; items 300 (twice, as two types with their own demands), 5 and 120.
struct diagram_case {
    problem_data problem = make_instance(1000, 0, {300, 5, 300, 120}, {2, 9, 3, 1});
    export_context context;
    plan p;
    diagram_case() {
        context.input = {1000, 0, {300, 5, 300, 120}, {2, 9, 3, 1}};
        context.input_path = "orders/<week 3> & \"rush\".txt";
        p.patterns = {pattern{{{1, 1}, {3, 2}}, 0}, pattern{{{2, 9}, {4, 1}}, 0}, pattern{{{1, 3}}, 0},
                      pattern{{{4, 8}}, 0}};
        p.rolls = {1, 1, 0, 3};
        p.total_rolls = 5;
    }
};

TEST(PlanHtml, EveryTextIsEscaped) {
    const diagram_case c;
    const std::string page = page_of(c.problem, c.p, c.context);
    EXPECT_EQ(page.find("<week 3>"), std::string::npos);
    EXPECT_EQ(page.find("\"rush\""), std::string::npos);
    EXPECT_NE(page.find("<title>Cutting plan: &lt;week 3&gt; &amp; &quot;rush&quot;.txt</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>Cutting plan: &lt;week 3&gt; &amp; &quot;rush&quot;.txt</h1>"), std::string::npos);
}

TEST(PlanHtml, SameWidthSameColour) {
    const diagram_case c;
    const std::vector<drawn_piece> pieces = pieces_of(page_of(c.problem, c.p, c.context));
    ASSERT_EQ(pieces.size(), 3u + 10u + 8u);
    std::map<std::string, std::set<std::string>> fills_of_width;
    for (const drawn_piece& piece : pieces)
        fills_of_width[piece.title.substr(0, piece.title.find(' '))].insert(piece.fill);
    ASSERT_EQ(fills_of_width.size(), 3u);
    std::set<std::string> all;
    for (const auto& [width, fills] : fills_of_width) {
        EXPECT_EQ(fills.size(), 1u) << "width " << width << " drawn in several colours";
        all.insert(*fills.begin());
    }
    EXPECT_EQ(all.size(), 3u) << "different widths share a colour";
}

// A 5 wide piece on a roll of 1000 is 3 units wide: too narrow for its label, so only its tooltip names it.
TEST(PlanHtml, NarrowPiecesKeepTheirLabelInATooltip) {
    const diagram_case c;
    const std::string page = page_of(c.problem, c.p, c.context);
    int titles_of_5 = 0;
    for (const drawn_piece& piece : pieces_of(page)) titles_of_5 += piece.title == "5 (item 2)";
    EXPECT_EQ(titles_of_5, 9);
    EXPECT_EQ(page.find(">5</text>"), std::string::npos);
    EXPECT_NE(page.find(">300</text>"), std::string::npos);
    EXPECT_NE(page.find(">120</text>"), std::string::npos);
}

TEST(PlanHtml, BarsByRollsLargestFirst) {
    const diagram_case c;
    const std::string page = page_of(c.problem, c.p, c.context);
    static const std::regex bar(R"re(<svg class="bar" data-pattern="(\d+)" data-rolls="(\d+)")re");
    std::vector<std::string> order;
    for (auto m = std::sregex_iterator(page.begin(), page.end(), bar); m != std::sregex_iterator(); ++m)
        order.push_back(std::string((*m)[1]) + "x" + std::string((*m)[2]));
    // pat_4 (3 rolls) first; pat_1 and pat_2 tie and keep the report's order; pat_3 is not cut.
    EXPECT_EQ(order, (std::vector<std::string>{"4x3", "1x1", "2x1"}));
}

TEST(PlanHtml, PageRefersToNothingOutside) {
    diagram_case c;
    const std::string page = page_of(c.problem, c.p, c.context);
    static const std::regex outside(R"re(<script|<link|<img|<iframe|@import|\bsrc=|href=|url\((?!#)|https?:|//)re",
                                    std::regex::icase);
    EXPECT_FALSE(std::regex_search(page, outside));
    // The trim's hatch is the page's own.
    EXPECT_NE(page.find("url(#hatch)"), std::string::npos);
    EXPECT_NE(page.find("<pattern id=\"hatch\""), std::string::npos);
}

// Roll 100, two pieces of 50: one roll is the material's bound, whatever the relaxation proved.
TEST(PlanHtml, VerdictNeverDoubtsAPlanAtItsBound) {
    struct verdict_case {
        const char* name;
        pricing_end ended;
        std::vector<double> rolls;  // of {50:2} and {50:1}
        const char* verdict;
    };
    const verdict_case cases[] = {
        {"proven", pricing_end::converged, {1, 0}, "Proven optimal: no plan uses fewer rolls."},
        {"unproven at the material bound", pricing_end::stopped_after_one, {1, 0},
         "Optimal by the material bound: no plan uses fewer rolls, though the relaxation alone did not prove it."},
        {"unproven above it", pricing_end::stopped_after_one, {0, 2},
         "Not proven optimal: a plan with fewer rolls may exist."},
    };
    const problem_data problem = make_instance(100, 0, {50}, {2});
    export_context context;
    context.input = {100, 0, {50}, {2}};
    context.input_path = "halves.txt";
    for (const verdict_case& c : cases) {
        plan p;
        p.patterns = {pattern{{{1, 2}}, 0}, pattern{{{1, 1}}, 0}};
        p.rolls = c.rolls;
        p.total_rolls = c.rolls[0] + c.rolls[1];
        p.relaxation = 1;
        p.bound = 1;
        p.ended = c.ended;
        const std::string page = page_of(problem, p, context);
        static const std::regex verdict(R"re(<p class="verdict[^"]*">([^<]*)</p>)re");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(page, m, verdict)) << c.name;
        EXPECT_EQ(m[1], c.verdict) << c.name;
    }
}

TEST(PlanHtml, PlanWithoutRollsStillMakesAPage) {
    const problem_data problem = make_instance(100, 0, {30}, {0});
    export_context context;
    context.input = {100, 0, {30}, {0}};
    context.input_path = "zero.txt";
    plan p;
    p.patterns = {pattern{{{1, 3}}, 0}};
    p.rolls = {0};
    const std::string page = page_of(problem, p, context);
    EXPECT_NE(page.find("No roll needs cutting."), std::string::npos);
    EXPECT_EQ(page.find("<svg class=\"bar\""), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// The page says it is UTF-8: a file name that is not (Latin-1, a cut or an overlong sequence, a
// surrogate) shows U+FFFD in place of each stray byte; well-formed text is kept as it is.
TEST(PlanHtml, FileNamesThatAreNotUtf8BecomeReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x8F.txt", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x8F.txt"},
        {"caf\xE9.txt", "caf" + replacement + ".txt"},                                  // Latin-1
        {"\xC3.txt", replacement + ".txt"},                                            // cut short
        {"\xC0\xAF.txt", replacement + replacement + ".txt"},                          // overlong "/"
        {"\xED\xA0\x80.txt", replacement + replacement + replacement + ".txt"},        // a surrogate
        {"\xF4\x90\x80\x80.txt", replacement + replacement + replacement + replacement + ".txt"},  // past U+10FFFF
        {"\x80<b>.txt", replacement + "&lt;b&gt;.txt"},
    };
    for (const auto& [name, shown] : cases) {
        diagram_case c;
        c.context.input_path = name;
        const std::string page = page_of(c.problem, c.p, c.context);
        EXPECT_NE(page.find("<h1>Cutting plan: " + shown + "</h1>"), std::string::npos) << shown;
        EXPECT_NE(page.find("<title>Cutting plan: " + shown + "</title>"), std::string::npos) << shown;
    }
}

// Counts of one take the singular: a plan of one roll of one pattern, one piece over.
TEST(PlanHtml, CountsOfOneReadInTheSingular) {
    const problem_data problem = make_instance(100, 0, {30}, {2});
    export_context context;
    context.input = {100, 0, {30}, {2}};
    context.input_path = "one.txt";
    plan p;
    p.patterns = {pattern{{{1, 3}}, 0}};
    p.rolls = {1};
    p.total_rolls = 1;
    p.relaxation = 2.0 / 3;
    p.bound = 1;
    p.ended = pricing_end::converged;
    const std::string page = page_of(problem, p, context);
    EXPECT_NE(page.find("roll 100, kerf 0, 1 item type</p>"), std::string::npos);
    EXPECT_NE(page.find("<b>1 roll</b>, 1 pattern;"), std::string::npos);
    EXPECT_NE(page.find("; 1 piece beyond the demand</p>"), std::string::npos);
    EXPECT_NE(page.find("no plan uses fewer than 1 roll ("), std::string::npos);
}

}  // namespace
