// lp_solve's plumbing.
#include "master/solver.h"

namespace {

struct solve_budget {
    long long iterations;
    long long nodes;
    int depth;
    bool reached;
};

int over_budget(lprec* lp, void* handle) {
    solve_budget& budget = *static_cast<solve_budget*>(handle);
    if ((budget.iterations > 0 && get_total_iter(lp) >= budget.iterations) ||
        (budget.nodes > 0 && get_total_nodes(lp) >= budget.nodes) ||
        (budget.depth > 0 && get_max_level(lp) > budget.depth))
        budget.reached = true;
    return budget.reached ? TRUE : FALSE;
}

}  // namespace

int solve_within(lprec* lp, long long iterations, long long nodes) {
    bool reached = false;
    return solve_within(lp, iterations, nodes, reached);
}

int solve_within(lprec* lp, long long iterations, long long nodes, bool& reached, int depth) {
    solve_budget budget{iterations, nodes, depth, false};
    put_abortfunc(lp, over_budget, &budget);
    const int status = solve(lp);
    put_abortfunc(lp, nullptr, nullptr);
    reached = budget.reached;
    return status;
}

bool failed(const outcome& o) { return !o.error.empty(); }

outcome solve_failed(int status, const char* phase) {
    outcome failure;
    failure.status = status;
    failure.error = std::string(phase) + " solve failed: lp_solve status " + std::to_string(status) + " (" +
                    solve_status_name(status) + ")";
    return failure;
}

outcome solver_fault(const char* call) {
    outcome failure;
    failure.error = std::string("lp_solve's ") + call + " failed";
    return failure;
}

bool solve_succeeded(int status) { return status == OPTIMAL || status == SUBOPTIMAL; }

const char* solve_status_name(int status) {
    switch (status) {
        case UNKNOWNERROR: return "UNKNOWNERROR";
        case DATAIGNORED: return "DATAIGNORED";
        case NOBFP: return "NOBFP";
        case NOMEMORY: return "NOMEMORY";
        case NOTRUN: return "NOTRUN";
        case OPTIMAL: return "OPTIMAL";
        case SUBOPTIMAL: return "SUBOPTIMAL";
        case INFEASIBLE: return "INFEASIBLE";
        case UNBOUNDED: return "UNBOUNDED";
        case DEGENERATE: return "DEGENERATE";
        case NUMFAILURE: return "NUMFAILURE";
        case USERABORT: return "USERABORT";
        case TIMEOUT: return "TIMEOUT";
        case PRESOLVED: return "PRESOLVED";
        case ACCURACYERROR: return "ACCURACYERROR";
        default: return "unknown status";
    }
}

void route_solver_report(lprec* lp, std::FILE* out) {
    if (out) {
        set_outputstream(lp, out);
    } else {
        // An empty name is lp_solve's way of saying: report nowhere.
        char nowhere[] = "";
        set_outputfile(lp, nowhere);
    }
}
