// Helpers shared by the tests: scratch files, captured output, the real binary, masked timings.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "colgen/column_generation.h"
#include "master/master.h"
#include "plan/plan.h"
#include "problem/problem.h"

// Writes text to a new file under the test's scratch folder and returns its path.
std::string write_temp_file(const std::string& text);

// A FILE* whose contents can be read back as a string; closes itself.
class captured_output {
public:
    captured_output();
    ~captured_output();
    captured_output(const captured_output&) = delete;
    captured_output& operator=(const captured_output&) = delete;
    std::FILE* file() const { return file_; }
    std::string text() const;

private:
    std::FILE* file_;
};

struct binary_run {
    std::string out;
    std::string err;
    int status = -1;
    bool timed_out = false;  // killed, with everything it started, when its time ran out
};

// Where a run's standard output goes: to a file read back into binary_run::out, to a device that
// refuses every write, or nowhere (the descriptor closed).
enum class standard_output { captured, full_device, closed };

// Starts the built binary (keldrun by default) with args and returns its process id (-1 where fork
// failed) without waiting: standard input from /dev/null, standard output and errors written to the
// files named ("" for /dev/null), standard output as `output` says; in a process group of its own
// where own_group.
pid_t start_binary(const std::vector<std::string>& args, const std::string& binary = "",
                   const std::string& out_path = "", const std::string& err_path = "",
                   standard_output output = standard_output::captured, bool own_group = false);

// Runs the built binary (keldrun by default) with args and waits for it, at most seconds when that
// is above 0: then the program runs in a process group of its own, killed whole when time is up.
binary_run run_binary(const std::vector<std::string>& args, const std::string& binary = "",
                      standard_output output = standard_output::captured, double seconds = 0);

// Expects a run refused before it solves anything: exit status 2, nothing on standard output and
// exactly err on standard error.
void expect_refused(const binary_run& run, const std::string& err);

// Replaces every timing figure in keldrun's output (its own lines and lp_solve's) by "#".
std::string mask_timings(const std::string& text);

// A new empty folder under the test's scratch folder.
std::string make_scratch_folder();

// The full path of a program found on PATH, or "" when there is none.
std::string find_program(const std::string& name);

// Path of a file under tests/fixtures.
std::string fixture(const std::string& name);

// Contents of a file (defined in plan_checker.cpp, which the fuzz target links alone).
std::string read_file(const std::string& path);

// The text of an instance file without kerf: the roll, 0, then each width and its demand.
std::string instance_text(double roll, const std::vector<double>& widths, const std::vector<int>& demands);

// An instance as the reader and apply_kerf would leave it: widths and roll include the kerf.
problem_data make_instance(double roll, double kerf, const std::vector<double>& widths,
                           const std::vector<int>& demands);

// Patterns as dense counts, entry i-1 the pieces of type i, for tables of expected columns.
std::vector<std::vector<int>> dense_patterns(const std::vector<pattern>& patterns, int n);

// The verdict of a best-plan run whose search tree had nodes to spend (proven by the tree) or none
// (no proof, and the report says so).
void expect_tree_verdict(const plan& result, const std::string& out, bool tree_ran);

// Column generation and the plan's finish on one roll width, in-process, the report captured with
// its timings masked.
struct colgen_run {
    outcome status;
    plan result;
    std::string out;
};
colgen_run run_colgen(const problem_data& p, const pattern_set& start, lprec* lp, const colgen_options& options);

// A best-plan run with both exact searches and the packing by exact fills off, so that the dives,
// the cuts and the tree do the work.
colgen_options without_exact_search();
// The same with the trees, the cuts, the climb, the complete packing searches and the repacking off
// too: the dives alone plan.
colgen_options dives_alone();

// Two to five types of 12 to 70 on a roll of 100, demands of 1 to 4: small enough for every
// pattern to be listed by brute force.
problem_data random_small_instance(std::mt19937& random);
