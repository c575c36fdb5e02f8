// Every pattern a cheaper plan may cut: a plan costs its bound plus the reduced costs of its rolls,
// so below a given cost only the patterns whose reduced cost fits in the gap can be cut at all.
#pragma once

#include <cmath>
#include <vector>

#include "master/master.h"
#include "master/solver.h"
#include "problem/problem.h"

// Duals that bound every plan: y of the demand rows (1..n, none below 0) and mu of the limited roll
// types' stock rows (none above 0, 0 for unlimited ones), with rho the most any pattern of any roll
// type is worth under them per unit of its cost (pricing_ratio): y / rho and mu / rho leave no
// pattern a reduced cost below 0, and no plan costs less than bound, (d . y + counts . mu) / rho.
struct gap_duals {
    std::vector<double> demand;
    std::vector<double> stock;
    double rho = 0.0;
    double bound = -HUGE_VAL;
};

struct gap_limits {
    long long patterns = 0;  // patterns it may return
    long long nodes = 0;     // branches of its search, over every roll type
    long long cells = 0;     // entries of its bounding tables, all duals together, per roll type:
                             // the material's and the first duals' must fit, the others' get one
                             // while they do and test each pattern found where they do not
    const deadline_point* deadline = nullptr;  // none where null
};

// Every pattern (no type cut beyond its demand, on a roll type with a count above 0) that some plan
// of cost at most `target` cutting exactly the demand may cut: under each of the duals, and under
// the material's (each piece worth its width at the least cost per width of any roll type), its
// reduced cost at most target less their bound. Any plan of that cost cuts the demand exactly once
// its surplus pieces are dropped, and dropping pieces raises every reduced cost, so every such plan
// is made of these patterns. True with them in `patterns`; false where the widths are not whole at
// a scale the tables allow, under a knife limit or demand ranges, past any of the limits or the
// deadline: nothing is claimed then.
bool patterns_within_gap(const problem_data& problem, const std::vector<roll_type>& types,
                         const std::vector<gap_duals>& duals, double target, const gap_limits& limits,
                         std::vector<pattern>& patterns);

// Whether patterns_within_gap can bound its search within `cells`: every roll type's widths whole
// at a scale its tables allow, and the material's table (with_duals: and the first duals' beside it)
// within the cells. Where not, that search lists nothing under any duals, and claims nothing but
// where some duals' bound lies above the target.
bool gap_tables_fit(const problem_data& problem, const std::vector<roll_type>& types, bool with_duals,
                    long long cells);
