// Subset-row cuts on the relaxation of the best-plan search: a bound above the rounded-up
// relaxation, which proves plans one roll above it where the relaxation alone cannot.
#pragma once

#include <cmath>
#include <vector>

#include "search/residual.h"

struct cut_bound_result {
    bool proven = false;      // no plan costs less than the one in hand: the bound rounds up to it
    int cuts = 0;             // cut rows of the relaxation at its end
    double bound = -HUGE_VAL; // the best bound of a pass whose pricing was exact; -HUGE_VAL for none
    double first = 0.0;       // the relaxation's value before the first cut
    double last = 0.0;        // and at its end
    long long passes = 0;     // patterns priced
    long long nodes = 0;      // branches of every pricing search
    long long work = 0;       // simplex iterations times the model's rows and columns
};

// With one roll type of unlimited stock, the relaxation of the whole demand over every pattern
// known that cuts no more than the demand, in a model of its own, strengthened by subset-row cuts
// (pricing.h) and priced under their duals, round after round: after each pass whose knapsack was
// exact, (d . y + r . mu) / rho bounds every plan, y the demand rows' duals and mu the cuts' (each
// taken at 0 where below it), r the cuts' right-hand sides and rho the most any pattern is worth
// under them, whatever lp_solve's solves returned. Stops once that bound, rounded up to the cost
// unit, reaches total (proven), or where no cut is violated, after cut_late_rounds rounds
// past settings.cut_rounds, cut_column_limit patterns or cut_work of simplex work, or at the deadline.
// The patterns it prices in its first settings.cut_rounds rounds, before settings.cut_limit cuts,
// are added to the search (printed as the search's); the later rounds' stay in its own model, and
// drop the cuts their relaxation holds with slack. A call lp_solve refuses ends it (in s.refused).
cut_bound_result bound_by_cuts(search_state& s, const best_plan_settings& settings, double total);
