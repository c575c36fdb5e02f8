// A seam in front of lp_solve for keldrun-refusing, linked with -Wl,--wrap for every call below:
// KELDRUN_REFUSE=CALL:N has the N-th call of CALL refused (FALSE, or no model), as lp_solve refuses
// calls it has no memory for; KELDRUN_CALL_COUNTS=FILE writes how often keldrun made each call, one
// "CALL N" line each, when the program ends. Only keldrun's own calls count: lp_solve calls some of
// these itself inside solve, and those pass through untouched.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <lpsolve/lp_lib.h>

// Each entry: the call, and its parameter list and arguments for the forwarding wrapper.
#define KELDRUN_REFUSABLE_CALLS(X)                                                                       \
    X(make_lp, lprec*, (int rows, int columns), (rows, columns))                                        \
    X(resize_lp, MYBOOL, (lprec * lp, int rows, int columns), (lp, rows, columns))                       \
    X(add_columnex, MYBOOL, (lprec * lp, int count, REAL* column, int* rowno), (lp, count, column, rowno)) \
    X(add_constraint, MYBOOL, (lprec * lp, REAL* row, int type, REAL rh), (lp, row, type, rh))           \
    X(get_column, MYBOOL, (lprec * lp, int colnr, REAL* column), (lp, colnr, column))                    \
    X(get_ptr_dual_solution, MYBOOL, (lprec * lp, REAL** rc), (lp, rc))                                  \
    X(get_ptr_variables, MYBOOL, (lprec * lp, REAL** var), (lp, var))                                    \
    X(set_col_name, MYBOOL, (lprec * lp, int colnr, char* name), (lp, colnr, name))                      \
    X(set_constr_type, MYBOOL, (lprec * lp, int rownr, int type), (lp, rownr, type))                     \
    X(set_int, MYBOOL, (lprec * lp, int colnr, MYBOOL must_be_int), (lp, colnr, must_be_int))            \
    X(set_obj_fn, MYBOOL, (lprec * lp, REAL* row), (lp, row))                                            \
    X(set_rh, MYBOOL, (lprec * lp, int rownr, REAL value), (lp, rownr, value))                           \
    X(set_upbo, MYBOOL, (lprec * lp, int colnr, REAL value), (lp, colnr, value))

namespace {

enum call_id {
#define KELDRUN_ID(name, result, params, args) id_##name,
    KELDRUN_REFUSABLE_CALLS(KELDRUN_ID)
#undef KELDRUN_ID
    call_count
};

const char* const call_names[] = {
#define KELDRUN_NAME(name, result, params, args) #name,
    KELDRUN_REFUSABLE_CALLS(KELDRUN_NAME)
#undef KELDRUN_NAME
};

struct seam {
    long long made[call_count] = {};
    int refused = -1;         // the call to refuse, or -1
    long long refused_at = 0;  // its number among keldrun's calls of it, from 1
    int inside_solve = 0;     // lp_solve's own calls during a solve are not keldrun's
    const char* counts_path = nullptr;

    seam() {
        counts_path = std::getenv("KELDRUN_CALL_COUNTS");
        const char* refuse = std::getenv("KELDRUN_REFUSE");
        if (!refuse) return;
        const char* colon = std::strchr(refuse, ':');
        if (!colon) return;
        const std::string name(refuse, colon);
        for (int c = 0; c < call_count; ++c)
            if (name == call_names[c]) refused = c;
        refused_at = std::atoll(colon + 1);
    }
    ~seam() {
        if (!counts_path) return;
        if (std::FILE* f = std::fopen(counts_path, "w")) {
            for (int c = 0; c < call_count; ++c) std::fprintf(f, "%s %lld\n", call_names[c], made[c]);
            std::fclose(f);
        }
    }
    // Counts keldrun's call; true where it is the one to refuse.
    bool refuses(call_id c) {
        if (inside_solve > 0) return false;
        return ++made[c] == refused_at && refused == c;
    }
};

seam& the_seam() {
    static seam s;
    return s;
}

}  // namespace

extern "C" {

#define KELDRUN_WRAP(name, result, params, args)       \
    result __real_##name params;                       \
    result __wrap_##name params {                      \
        if (the_seam().refuses(id_##name)) return {}; \
        return __real_##name args;                     \
    }
KELDRUN_REFUSABLE_CALLS(KELDRUN_WRAP)
#undef KELDRUN_WRAP

int __real_solve(lprec* lp);
int __wrap_solve(lprec* lp) {
    seam& s = the_seam();
    ++s.inside_solve;
    const int status = __real_solve(lp);
    --s.inside_solve;
    return status;
}

}  // extern "C"
