// The cutting diagram: HTML with inline SVG, printed with printf formats like every other output.
#include "report/plan_html.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "report/report.h"
#include "problem/limits.h"

namespace {

// The drawing's width in SVG units for the widest roll: about the pixels a bar gets on an A4 page
// and on a screen, so that a 12-unit label reads as 12 pixels.
constexpr double bar_units = 600.0;
constexpr double bar_height = 34.0;
// What a label of the given characters needs, at 12 units a character is at most this wide.
constexpr double char_units = 7.2;
constexpr double label_margin = 6.0;

// The length of the well-formed UTF-8 sequence at text[at], or 0 where there is none (a stray
// continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut sequence).
std::size_t utf8_length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the second byte's range, narrower after some leads
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// Text for HTML content and attribute values alike. The page says it is UTF-8: a byte that is not
// part of well-formed UTF-8 (a file name in another encoding) becomes U+FFFD.
std::string escaped(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_length(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
            continue;
        }
        if (length > 1) {
            out.append(text, at, length);
            at += length;
            continue;
        }
        const char c = text[at++];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The relaxation as the report prints it.
std::string number_text(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One colour per distinct width, the same wherever that width appears; hues a golden angle apart
// keep neighbours in the list apart however many widths there are.
struct palette {
    std::vector<double> widths;  // distinct, widest first

    explicit palette(const plan_summary& summary) {
        for (const item_total& t : summary.items) widths.push_back(t.width);
        std::sort(widths.begin(), widths.end(), [](double a, double b) { return a > b; });
        widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    }

    std::string colour(double width) const {
        const std::size_t i = std::find(widths.begin(), widths.end(), width) - widths.begin();
        const double hue = std::fmod(24.0 + 137.508 * static_cast<double>(i), 360.0);
        char text[48];
        std::snprintf(text, sizeof text, "hsl(%.0f,62%%,%d%%)", hue, i % 2 ? 70 : 78);
        return text;
    }
};

void write_head(std::FILE* out, const std::string& name) {
    std::fprintf(out,
                 "<!DOCTYPE html>\n"
                 "<html lang=\"en\">\n"
                 "<head>\n"
                 "<meta charset=\"utf-8\">\n"
                 "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                 "<title>Cutting plan: %s</title>\n",
                 escaped(name).c_str());
    std::fputs("<style>\n"
               "@page { size: A4; margin: 12mm; }\n"
               "* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
               "body { font: 13px/1.4 sans-serif; color: #222; max-width: 186mm; margin: 16px auto; padding: 0 8px; "
               "box-sizing: border-box; }\n"
               "@media print { body { max-width: none; margin: 0; padding: 0; } }\n"
               "h1 { font-size: 20px; margin: 0; }\n"
               "h2 { font-size: 15px; margin: 18px 0 6px; border-bottom: 1px solid #bbb; }\n"
               "header p { margin: 3px 0; }\n"
               ".file { color: #666; }\n"
               ".verdict { font-weight: bold; }\n"
               ".proven { color: #1b6e20; }\n"
               ".unproven { color: #9a4a00; }\n"
               ".pattern { display: flex; align-items: center; gap: 8px; margin: 5px 0; break-inside: avoid; }\n"
               ".rolls { flex: 0 0 4.2em; text-align: right; font-size: 16px; font-weight: bold; }\n"
               ".name { flex: 0 0 7.5em; color: #555; font-size: 12px; white-space: nowrap; }\n"
               "svg.bar { flex: 1 1 0; min-width: 0; height: auto; display: block; }\n"
               ".roll { fill: none; stroke: #333; stroke-width: 0.6; }\n"
               "svg.bar text { font: 12px sans-serif; fill: #111; text-anchor: middle; dominant-baseline: central; }\n"
               ".piece { stroke: #333; stroke-width: 0.6; }\n"
               ".kerf { fill: #111; }\n"
               ".trim { fill: url(#hatch); stroke: #777; stroke-width: 0.6; }\n"
               "table { border-collapse: collapse; }\n"
               "th, td { padding: 2px 10px; border-bottom: 1px solid #ddd; text-align: right; }\n"
               "th { border-bottom: 1px solid #888; }\n"
               ".swatch { display: inline-block; width: 10px; height: 10px; border: 1px solid #333; margin-right: 6px; }\n"
               ".over { font-weight: bold; }\n"
               "</style>\n"
               "</head>\n",
               out);
}

void write_header(std::FILE* out, const plan& p, const plan_summary& summary, const export_context& context) {
    const std::string name = base_name(context.input_path);
    std::fprintf(out, "<header>\n<h1>Cutting plan: %s</h1>\n", escaped(name).c_str());
    std::fprintf(out, "<p class=\"file\">%s: roll %s, kerf %s, %s</p>\n",
                 escaped(context.input_path).c_str(), width_text(context.input.roll_width).c_str(),
                 width_text(context.input.kerf).c_str(),
                 count_noun(static_cast<double>(summary.items.size()), "item type", "item types").c_str());
    std::fprintf(out,
                 "<p class=\"totals\"><b>%s</b>, %s; trim %s (%.1f%% of the stock cut); "
                 "%s beyond the demand</p>\n",
                 count_noun(summary.rolls, "roll", "rolls").c_str(),
                 count_noun(static_cast<double>(summary.patterns.size()), "pattern", "patterns").c_str(),
                 width_text(summary.trim).c_str(), 100.0 * summary.trim_share,
                 count_noun(summary.pieces_over, "piece", "pieces").c_str());
    if (context.knife_limit > 0)
        std::fprintf(out, "<p class=\"knives\">At most %s to a pattern (the knife limit).</p>\n",
                     count_noun(static_cast<double>(context.knife_limit), "piece", "pieces").c_str());
    if (stock_of(context)) {
        // Several roll types: the plan is weighed by its cost, and so is the bound.
        std::fprintf(out, "<p>Cost %s; relaxation %s; no plan costs less than %s (bound from the %s).</p>\n",
                     cost_text(summary.cost).c_str(), number_text(p.relaxation).c_str(),
                     cost_text(summary.bound).c_str(), summary.bound_from_relaxation ? "relaxation" : "material");
        if (context.cost_proven)
            std::fputs("<p class=\"verdict proven\">Proven optimal: no plan costs less.</p>\n", out);
        else
            std::fputs("<p class=\"verdict unproven\">Not proven optimal: a plan that costs less may exist.</p>\n",
                       out);
        std::fputs("</header>\n", out);
        return;
    }
    std::fprintf(out, "<p>Relaxation %s; no plan uses fewer than %s (bound from the %s).</p>\n",
                 number_text(p.relaxation).c_str(), count_noun(summary.bound, "roll", "rolls").c_str(),
                 summary.bound_from_relaxation ? "relaxation" : "material");
    // The report's verdict looks at the relaxation only; a plan that meets the material bound is
    // optimal all the same, and the page must not say a better one may exist beside that bound.
    if (plan_proven_optimal(p))
        std::fputs("<p class=\"verdict proven\">Proven optimal: no plan uses fewer rolls.</p>\n", out);
    else if (!(summary.rolls - summary.bound > whole_slack))
        std::fputs("<p class=\"verdict proven\">Optimal by the material bound: no plan uses fewer rolls, though the "
                   "relaxation alone did not prove it.</p>\n",
                   out);
    else
        std::fputs("<p class=\"verdict unproven\">Not proven optimal: a plan with fewer rolls may exist.</p>\n", out);
    std::fputs("</header>\n", out);
}

// A label centred in [x, x + width) when it fits there; the tooltip names the piece either way.
void write_piece(std::FILE* out, const palette& colours, const piece_line& piece, double x, double width) {
    const std::string label = width_text(piece.width);
    std::fprintf(out,
                 "<rect class=\"piece\" x=\"%.3f\" y=\"0\" width=\"%.3f\" height=\"%.0f\" fill=\"%s\">"
                 "<title>%s (item %d)</title></rect>\n",
                 x, width, bar_height, colours.colour(piece.width).c_str(), escaped(label).c_str(), piece.item);
    if (width >= char_units * static_cast<double>(label.size()) + label_margin)
        std::fprintf(out, "<text x=\"%.3f\" y=\"%.1f\">%s</text>\n", x + width / 2, bar_height / 2,
                     escaped(label).c_str());
}

// Every bar has the same box, as wide as the widest roll, so that the layout scales them all alike
// (a flex row would stretch a narrower bar's own box to the same length); a roll narrower than the
// widest ends short of its box, outlined where it ends, and its width is named beside it.
void write_bar(std::FILE* out, const palette& colours, const used_pattern& used, double kerf, double widest,
               bool several_rolls) {
    const double scale = bar_units / widest;
    std::fprintf(out, "<div class=\"pattern\" id=\"pat_%d\">\n<div class=\"rolls\">%s &times;</div>\n",
                 used.number, count_text(used.rolls).c_str());
    std::fprintf(out,
                 "<svg class=\"bar\" data-pattern=\"%d\" data-rolls=\"%s\" data-roll-width=\"%s\" "
                 "viewBox=\"0 0 %.3f %.0f\" width=\"%.3f\" height=\"%.0f\">\n",
                 used.number, count_text(used.rolls).c_str(), width_text(used.roll_width).c_str(), bar_units,
                 bar_height, bar_units, bar_height);
    std::fprintf(out, "<rect class=\"roll\" x=\"0\" y=\"0\" width=\"%.3f\" height=\"%.0f\"/>\n",
                 used.roll_width * scale, bar_height);
    double at = 0;
    bool first = true;
    for (const piece_line& piece : used.pieces) {
        for (int c = 0; c < piece.count; ++c) {
            if (!first) {
                // Drawn to scale even where it is thinner than a pixel, so that the bar adds up.
                std::fprintf(out,
                             "<rect class=\"kerf\" x=\"%.3f\" y=\"0\" width=\"%.3f\" height=\"%.0f\">"
                             "<title>kerf %s</title></rect>\n",
                             at * scale, kerf * scale, bar_height, escaped(width_text(kerf)).c_str());
                at += kerf;
            }
            first = false;
            write_piece(out, colours, piece, at * scale, piece.width * scale);
            at += piece.width;
        }
    }
    if (used.trim > 0)
        std::fprintf(out,
                     "<rect class=\"trim\" x=\"%.3f\" y=\"0\" width=\"%.3f\" height=\"%.0f\">"
                     "<title>trim %s</title></rect>\n",
                     at * scale, used.trim * scale, bar_height, escaped(width_text(used.trim)).c_str());
    const std::string roll = several_rolls ? "<br>roll " + escaped(width_text(used.roll_width)) : "";
    std::fprintf(out, "</svg>\n<div class=\"name\">pat_%d%s<br>trim %s</div>\n</div>\n", used.number, roll.c_str(),
                 escaped(width_text(used.trim)).c_str());
}

void write_patterns(std::FILE* out, const plan_summary& summary, const palette& colours, double kerf) {
    std::fputs("<section>\n<h2>Patterns, most rolls first</h2>\n", out);
    // The hatch of the trim, defined once for every bar.
    std::fputs("<svg width=\"0\" height=\"0\" style=\"position: absolute\" aria-hidden=\"true\" "
               "><defs>"
               "<pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
               "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#fff\"/>"
               "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#999\" stroke-width=\"2.5\"/></pattern>"
               "</defs></svg>\n",
               out);
    if (summary.patterns.empty()) std::fputs("<p>No roll needs cutting.</p>\n", out);

    // One scale for the page, set by the widest roll type whether the plan cuts it or not.
    std::vector<const used_pattern*> order;
    double widest = 0;
    for (const roll_type_info& type : summary.roll_types) widest = std::max(widest, type.width);
    for (const used_pattern& used : summary.patterns) {
        order.push_back(&used);
        widest = std::max(widest, used.roll_width);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const used_pattern* a, const used_pattern* b) { return a->rolls > b->rolls; });
    const bool several_rolls = summary.roll_types.size() > 1;
    for (const used_pattern* used : order) write_bar(out, colours, *used, kerf, widest, several_rolls);
    std::fputs("</section>\n", out);
}

void write_items(std::FILE* out, const plan_summary& summary, const palette& colours) {
    std::fputs("<section>\n<h2>Item types</h2>\n<table>\n"
               "<tr><th>item</th><th>width</th><th>demanded</th><th>cut</th><th>over</th></tr>\n",
               out);
    for (const item_total& t : summary.items)
        std::fprintf(out,
                     "<tr><td>%d</td><td><span class=\"swatch\" style=\"background: %s\"></span>%s</td>"
                     "<td>%d</td><td>%s</td><td%s>%s</td></tr>\n",
                     t.item, colours.colour(t.width).c_str(), escaped(width_text(t.width)).c_str(), t.demand,
                     count_text(t.cut).c_str(), t.over > 0 ? " class=\"over\"" : "", count_text(t.over).c_str());
    std::fputs("</table>\n</section>\n", out);
}

// An order file's items: what each got, and from which patterns.
void write_orders(std::FILE* out, const plan_summary& summary, const palette& colours) {
    std::fputs("<section>\n<h2>Orders</h2>\n<table>\n"
               "<tr><th>item</th><th>label</th><th>width</th><th>demanded</th><th>cut</th><th>from patterns</th></tr>\n",
               out);
    for (const order_total& total : summary.orders) {
        const order_item& item = *total.item;
        std::string range = std::to_string(item.demand);
        if (item.has_tolerance) range += " (" + std::to_string(item.min) + " to " + std::to_string(item.max) + ")";
        std::string parts;
        for (const auto& part : total.patterns)
            parts += (parts.empty() ? "" : ", ") + ("pat_" + std::to_string(part.first) + " " + count_text(part.second));
        std::fprintf(out,
                     "<tr><td>%d</td><td style=\"text-align: left\">%s</td><td><span class=\"swatch\" style=\"background: %s\">"
                     "</span>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>\n",
                     item.index, item.has_label ? escaped(printable_label(item.label)).c_str() : "",
                     colours.colour(item.width).c_str(), escaped(width_text(item.width)).c_str(), range.c_str(),
                     count_text(total.cut).c_str(), parts.c_str());
    }
    std::fputs("</table>\n", out);
    if (summary.surplus > 0)
        std::fprintf(out, "<p>%s beyond every order's maximum.</p>\n", count_noun(summary.surplus, "piece", "pieces").c_str());
    std::fputs("</section>\n", out);
}

}  // namespace

void write_plan_html(std::FILE* out, const problem_data& problem, const plan& p, const export_context& context) {
    const plan_summary summary = summarize_plan(problem, context.input, p, stock_of(context));
    const palette colours(summary);
    write_head(out, base_name(context.input_path));
    std::fputs("<body>\n", out);
    write_header(out, p, summary, context);
    write_patterns(out, summary, colours, context.input.kerf);
    write_items(out, summary, colours);
    if (!summary.orders.empty()) write_orders(out, summary, colours);
    std::fputs("</body>\n</html>\n", out);
}
