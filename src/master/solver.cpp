// lp_solve's plumbing.
#include "master/solver.h"

#include <dlfcn.h>

#include <mutex>
#include <set>

namespace {

struct solve_watch {
    solve_limits limits;
    solve_stop stop = solve_stop::none;
    long long nodes_seen = -1;  // the node count when it last moved
    long long iterations_then = 0;
};

// lp_solve calls this many times per simplex iteration and per node: cheap checks only.
int limit_reached(lprec* lp, void* handle) {
    solve_watch& watch = *static_cast<solve_watch*>(handle);
    if (watch.stop != solve_stop::none) return TRUE;
    const solve_limits& limits = watch.limits;
    const long long iterations = get_total_iter(lp);
    const long long nodes = get_total_nodes(lp);
    if (nodes != watch.nodes_seen) {
        watch.nodes_seen = nodes;
        watch.iterations_then = iterations;
    }
    if (limits.iterations > 0 && iterations >= limits.iterations)
        watch.stop = solve_stop::iterations;
    else if (limits.nodes > 0 && nodes >= limits.nodes)
        watch.stop = solve_stop::nodes;
    else if (limits.depth > 0 && get_max_level(lp) > limits.depth)
        watch.stop = solve_stop::depth;
    else if (limits.stall_iterations > 0 && iterations - watch.iterations_then >= limits.stall_iterations)
        watch.stop = solve_stop::stall;
    else if (past_deadline(limits.deadline))
        watch.stop = solve_stop::deadline;
    return watch.stop != solve_stop::none ? TRUE : FALSE;
}

}  // namespace

bool past_deadline(const deadline_point* deadline) {
    return deadline && std::chrono::steady_clock::now() >= *deadline;
}

int solve_limited(lprec* lp, const solve_limits& limits, solve_stop& stop) {
    solve_watch watch;
    watch.limits = limits;
    put_abortfunc(lp, limit_reached, &watch);
    const int status = solve(lp);
    put_abortfunc(lp, nullptr, nullptr);
    stop = watch.stop;
    return status;
}

int solve_within(lprec* lp, long long iterations, long long nodes, const deadline_point* deadline) {
    solve_limits limits;
    limits.iterations = iterations;
    limits.nodes = nodes;
    limits.deadline = deadline;
    solve_stop stop = solve_stop::none;
    return solve_limited(lp, limits, stop);
}

int solve_within(lprec* lp, long long iterations, long long nodes, bool& reached) {
    solve_limits limits;
    limits.iterations = iterations;
    limits.nodes = nodes;
    solve_stop stop = solve_stop::none;
    const int status = solve_limited(lp, limits, stop);
    reached = stop != solve_stop::none;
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

// Linked with --wrap=dlopen (CMakeLists.txt): every make_lp looks for an optional BLAS library,
// and where there is none the dynamic loader searches its whole path again for each model, some
// forty times a run. A name that failed once fails for the rest of the run.
extern "C" void* __real_dlopen(const char* name, int flags);
extern "C" void* __wrap_dlopen(const char* name, int flags) {
    static std::mutex guard;
    static std::set<std::string> missing;
    if (!name) return __real_dlopen(name, flags);
    const std::lock_guard<std::mutex> lock(guard);
    if (missing.count(name)) return nullptr;
    void* handle = __real_dlopen(name, flags);
    if (!handle) missing.insert(name);
    return handle;
}
