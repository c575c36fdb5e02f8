// The plan as one JSON document, for the programs that schedule the cutting.
#pragma once

#include <cstdio>

#include "plan/plan.h"
#include "report/plan_summary.h"
#include "problem/problem.h"

// Writes the plan as one JSON document and a line end: the instance as read, the roll types, the
// options, every used pattern with its rolls, the totals, the relaxation, the bound and the verdict.
// Fields are described in the README and keldrun.1 and checked by doc/plan.schema.json.
void write_plan_json(std::FILE* out, const problem_data& problem, const plan& p, const export_context& context);
