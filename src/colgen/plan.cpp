// The verdict on a plan.
#include "colgen/plan.h"

bool relaxation_proven(const plan& p) {
    return p.ended == pricing_end::converged || p.ended == pricing_end::bound_proven;
}

// A gap of up to 1e-6 counts as closed; 12 rolls against a bound of 11 stay unproven.
bool plan_proven_optimal(const plan& p) {
    return relaxation_proven(p) && p.search_complete && !(p.total_rolls - p.bound > 1e-6);
}
