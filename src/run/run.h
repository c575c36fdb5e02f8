// One run of keldrun: the command line, the option table and the run sequence.
#pragma once

#include <cstdio>

#include "colgen/column_generation.h"

// Exit statuses of a run.
enum run_status {
    run_success = 0,      // a plan was printed, or the usage text
    run_combination = 1,  // a second starting-model generator option
    run_bad_input = 2,    // the file cannot be opened, read or used
    run_solver_failure = 3,
    run_output_failure = 4,  // standard output could not be written
};

// Runs keldrun on argv[1..argc-1]: the program's output goes to out, its error lines to err.
// Returns the exit status. The pricing method is fixed when the binary is built, never by the user.
// "--help" or "-h" as the first argument print the usage text and a pointer to the man page,
// "--version" the version; an argument after the file that is not an option gets a notice on err.
int run_keldrun(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                pricing_method pricing = pricing_method::fast);

// Flushes out; if that or any earlier write to it failed, says so on err and returns
// run_output_failure, else returns status unchanged. Call once, after the run.
int check_output_written(int status, std::FILE* out, std::FILE* err);
