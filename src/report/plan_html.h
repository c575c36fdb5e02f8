// The plan as a cutting diagram: one self-contained HTML page for the person at the machine.
#pragma once

#include <cstdio>

#include "plan/plan.h"
#include "report/plan_summary.h"
#include "problem/problem.h"

// Writes the page: a header with the instance's name, the totals and the verdict; one bar per used
// pattern drawn to scale (most rolls first), each piece labelled with its width and coloured by it,
// the kerf between pieces, the trim hatched, the rolls beside it; then demanded, cut and over per
// item type. Inline CSS and SVG only: no script and nothing fetched from anywhere.
void write_plan_html(std::FILE* out, const problem_data& problem, const plan& p, const export_context& context);
