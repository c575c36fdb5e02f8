// Helpers shared by the tests.
#include "support/support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// One scratch folder per test process, removed when the process ends.
struct scratch_folder {
    std::string path;
    scratch_folder() {
        char tmpl[] = "/tmp/keldrun-test-XXXXXX";
        // mkdtemp writes the final name over the X's, so the template has to be a writable array.
        const char* made = mkdtemp(tmpl);
        if (!made) throw std::runtime_error("cannot make a scratch folder");
        path = made;
    }
    ~scratch_folder() {
        std::error_code ignored;
        // The overload with an error code reports failure without throwing; an exception leaving a
        // destructor would end the process.
        std::filesystem::remove_all(path, ignored);
    }
};

std::string scratch_dir() {
    // Made on the first call and destroyed at normal exit. A forked child that fails to start
    // leaves through _exit, which skips static destructors, so the folder stays for the parent.
    static const scratch_folder dir;
    return dir.path;
}

}  // namespace

std::string write_temp_file(const std::string& text) {
    static std::atomic<int> counter{0};
    const std::string path = scratch_dir() + "/in" + std::to_string(counter++) + ".txt";
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

captured_output::captured_output() : file_(std::tmpfile()) {
    if (!file_) throw std::runtime_error("cannot open a temporary file");
}

captured_output::~captured_output() { std::fclose(file_); }

std::string captured_output::text() const {
    // A stream has to be flushed or repositioned between writing and reading. Reading to the end
    // leaves the position there, so later writes append and a second call returns everything
    // again.
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, got);
    return text;
}

pid_t start_binary(const std::vector<std::string>& args, const std::string& binary, const std::string& out_path,
                   const std::string& err_path, standard_output output, bool own_group) {
    const std::string program = binary.empty() ? KELDRUN_BINARY : binary;
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into argv_text's strings, which must not be changed or moved until
    // execv has run.
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // fork copies unwritten stdio buffers into the child; emptying them first means no pending
    // text exists twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        auto written = [](const std::string& path) {
            return path.empty() ? open("/dev/null", O_WRONLY) : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        };
        const int out = output == standard_output::full_device ? open("/dev/full", O_WRONLY) : written(out_path);
        const int err = written(err_path);
        const int in = open("/dev/null", O_RDONLY);
        // Status 127 stands for a program that could not be started, here and after a failed
        // execv.
        if (out < 0 || err < 0 || in < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // This has to follow the dup2 calls, since dup2 onto 1 would open the descriptor again.
        if (output == standard_output::closed) close(1);
        // A browser starts helpers of its own; a group lets a hung one be ended with all of them.
        if (own_group) setpgid(0, 0);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

binary_run run_binary(const std::vector<std::string>& args, const std::string& binary, standard_output output,
                      double seconds) {
    static std::atomic<int> counter{0};
    const std::string base = scratch_dir() + "/run" + std::to_string(counter++);
    const std::string out_path = base + ".out", err_path = base + ".err";
    // Only a run with a time limit gets its own group, because only that one is ever killed as a
    // group.
    const pid_t pid = start_binary(args, binary, out_path, err_path, output, seconds > 0);
    binary_run run;
    int wstatus = 0;
    if (pid > 0 && seconds > 0) {
        // Set here too, so that the group exists before the kill whichever side runs first.
        setpgid(pid, pid);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        pid_t done = 0;
        // With WNOHANG, waitpid gives 0 while the child still runs, its id once it has ended and
        // -1 on an error, so the loop ends on either of the last two or at the deadline.
        while ((done = waitpid(pid, &wstatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            // A negative id signals the whole process group. The blocking waitpid that follows
            // then collects the killed child, and status stays -1 for a run that timed out.
            kill(-pid, SIGKILL);
            done = waitpid(pid, &wstatus, 0);
            run.timed_out = true;
        }
        if (done == pid && !run.timed_out)
            run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    } else if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
        // A death by signal is reported as 128 plus its number, as shells do: SIGABRT, 6, gives
        // 134.
        run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
}

void expect_refused(const binary_run& run, const std::string& err) {
    EXPECT_EQ(run.status, 2) << err;
    EXPECT_EQ(run.out, "") << err;
    EXPECT_EQ(run.err, err);
}

std::string mask_timings(const std::string& text) {
    static const std::regex own(R"(time: [0-9]+)");
    static const std::regex solver(R"([0-9]+\.[0-9]+ seconds)");
    return std::regex_replace(std::regex_replace(text, own, "time: #"), solver, "# seconds");
}

std::string make_scratch_folder() {
    static std::atomic<int> counter{0};
    const std::string path = scratch_dir() + "/folder" + std::to_string(counter++);
    std::filesystem::create_directory(path);
    return path;
}

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry, as between the colons of "/bin::/usr/bin", means the current
        // folder.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

std::string fixture(const std::string& name) { return std::string(KELDRUN_FIXTURES) + "/" + name; }

std::string instance_text(double roll, const std::vector<double>& widths, const std::vector<int>& demands) {
    // std::to_string prints a double with six decimals, so 100 becomes "100.000000" and finer
    // digits are rounded away.
    std::string text = std::to_string(roll) + "\n0\n";
    for (std::size_t i = 0; i < widths.size(); ++i)
        text += std::to_string(widths[i]) + "\n" + std::to_string(demands[i]) + "\n";
    return text;
}

problem_data make_instance(double roll, double kerf, const std::vector<double>& widths,
                           const std::vector<int>& demands) {
    problem_data p;
    // Adding the kerf to the roll as well makes up for the last piece needing no cut behind it.
    // With roll 100, kerf 2 and width 32, three pieces take 3 * 32 + 2 * 2 = 100, and the stored
    // figures agree: 3 * 34 = 102.
    p.roll_width = roll + kerf;
    p.kerf = kerf;
    p.item_count = static_cast<int>(widths.size());
    // Slot 0 is filler in widths and demands, so that type i sits at index i, counted from 1.
    p.widths = {0.0};
    for (double w : widths) p.widths.push_back(w + kerf);
    p.demands = {0};
    p.demands.insert(p.demands.end(), demands.begin(), demands.end());
    return p;
}

std::vector<std::vector<int>> dense_patterns(const std::vector<pattern>& patterns, int n) {
    std::vector<std::vector<int>> dense;
    for (const pattern& p : patterns) {
        std::vector<int> counts(n, 0);
        // Types count from 1 and the row from 0, so n must be at least the highest type used. With
        // n = 4, two pieces of type 1 and one of type 3 give 2, 0, 1, 0.
        for (const piece_count& c : p.pieces) counts[c.type - 1] = c.count;
        dense.push_back(std::move(counts));
    }
    return dense;
}

void expect_tree_verdict(const plan& result, const std::string& out, bool tree_ran) {
    if (tree_ran) {
        EXPECT_EQ(plan_proof(result), proof_kind::tree);
        EXPECT_NE(out.find("This should be the most optimal solution\nProof: the search tree"), std::string::npos) << out;
    } else {
        EXPECT_FALSE(plan_proven_optimal(result));
        // The rolls heading must follow the verdict directly, so a "Proof:" line between them
        // fails the check.
        EXPECT_NE(out.find("This may not be the most optimal solution\nRolls per used pattern:\n"), std::string::npos)
            << out;
    }
}

colgen_run run_colgen(const problem_data& p, const pattern_set& start, lprec* lp, const colgen_options& options) {
    captured_output out;
    colgen_run run;
    run.status = column_generation(out.file(), p, file_roll_only(p), start, lp, options, run.result);
    // The plan is finished only when column generation did not fail; otherwise its failing status
    // is kept, and the output so far is still captured.
    if (!failed(run.status)) run.status = finish_plan(out.file(), p, file_roll_only(p), options, run.result);
    run.out = mask_timings(out.text());
    return run;
}

colgen_options without_exact_search() {
    colgen_options options;
    options.best_plan = true;
    options.exact_states = 0;
    options.tree_exact_states = 0;
    options.exact_fill_work = 0;
    return options;
}

colgen_options dives_alone() {
    colgen_options options = without_exact_search();
    options.tree_nodes = 0;
    options.gap_patterns = 0;
    options.cut_rounds = 0;
    options.climb_nodes = 0;
    options.completion_nodes = 0;
    options.repack_tries = 0;
    options.repack_moves = 0;
    return options;
}

problem_data random_small_instance(std::mt19937& random) {
    const int n = std::uniform_int_distribution<int>(2, 5)(random);
    std::vector<double> widths;
    std::vector<int> demands;
    for (int i = 0; i < n; ++i) {
        // A width of at most 70 always fits the roll of 100, and one of at least 12 allows no more
        // than 8 pieces in a pattern, as 8 * 12 = 96. Two types may draw the same width.
        widths.push_back(std::uniform_int_distribution<int>(12, 70)(random));
        demands.push_back(std::uniform_int_distribution<int>(1, 4)(random));
    }
    return make_instance(100, 0, widths, demands);
}
