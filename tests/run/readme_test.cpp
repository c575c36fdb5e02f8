// The README's promises kept: its worked example is what the example command runs and prints, the
// bootstrap stops before it changes anything where it cannot install, and includes run down its
// list of stages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/support.h"

namespace {

const std::string source = KELDRUN_SOURCE_DIR;

std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return "";
    const std::size_t body = text.find('\n', start) + 1;
    return text.substr(body, text.find(to, body) - body);
}

// The output as a terminal shows it: each priced pattern's carriage return and padding gone,
// timings masked, lp_solve's own report of the integer phase in one line.
std::string as_shown(const std::string& out) {
    std::istringstream lines(mask_timings(out));
    std::string shown;
    bool in_solver_report = false;
    for (std::string line; std::getline(lines, line);) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        line.erase(line.find_last_not_of(' ') + 1);
        if (in_solver_report && line.rfind("time: #", 0) != 0) continue;
        if (in_solver_report) in_solver_report = false;
        shown += line + "\n";
        if (line == "Solving for integer...") {
            shown += "[lp_solve's own report of its branch and bound]\n";
            in_solver_report = true;
        }
    }
    // The report ends on an empty line, which a code block in the README cannot show.
    while (shown.size() > 1 && shown.compare(shown.size() - 2, 2, "\n\n") == 0) shown.pop_back();
    return shown;
}

TEST(Readme, WorkedExampleIsWhatTheExampleCommandPrints) {
    const std::string readme = read_file(source + "/README.md");
    std::smatch command;
    ASSERT_TRUE(std::regex_search(readme, command, std::regex("`\\./build/keldrun ([^`]+)` prints")));
    std::vector<std::string> args;
    std::istringstream words(command[1].str());
    for (std::string word; words >> word;) args.push_back(word);
    ASSERT_FALSE(args.empty());

    // The bootstrap's example command runs that same line.
    const std::string bootstrap = read_file(source + "/scripts/bootstrap");
    EXPECT_NE(bootstrap.find("\n    ./build/keldrun " + command[1].str() + "\n"), std::string::npos)
        << "scripts/bootstrap example does not run " << command[1];

    std::string shown;
    std::istringstream block(between(readme, "<!-- example output", "<!-- end of example output -->"));
    for (std::string line; std::getline(block, line);) shown += (line.rfind("    ", 0) == 0 ? line.substr(4) : line) + "\n";
    ASSERT_FALSE(shown.empty()) << "the README shows no example output";

    args[0] = source + "/" + args[0];
    const binary_run run = run_binary(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(as_shown(run.out), shown);

    // What the README says /b makes of it: 17, proven (the relaxation, 16.1667, rounds up to 17).
    ASSERT_NE(readme.find("With `/b`\nthe best-plan search finds 17 and proves it"), std::string::npos);
    args.push_back("/b");
    const binary_run best = run_binary(args);
    EXPECT_NE(best.out.find("\noptimal solution: 17 rolls,"), std::string::npos) << best.out;
    EXPECT_NE(best.out.find("\nThis should be the most optimal solution\n"), std::string::npos) << best.out;
}

// Programs the bootstrap finds on PATH in place of the real ones: each says on the log that it ran.
std::string stub_path(const std::vector<std::string>& stubs, const std::string& log) {
    const std::string folder = make_scratch_folder();
    for (const char* real : {"bash", "dirname", "nproc", "grep"}) {
        const std::string found = find_program(real);
        if (!found.empty()) symlink(found.c_str(), (folder + "/" + real).c_str());
    }
    for (const std::string& stub : stubs) {
        const std::string path = folder + "/" + stub;
        std::ofstream(path) << "#!/bin/sh\n"
                            << (stub == "id" ? "echo 1000\n"
                                : stub == "dpkg-query" ? "exit 1\n"
                                                       : "echo \"" + stub + " $*\" >> " + log + "\nexit 1\n");
        chmod(path.c_str(), 0755);
    }
    return folder;
}

// A user who is not root, every package missing: without sudo one line says what to do, and nothing
// is installed or built; with sudo, the install goes through it.
TEST(Readme, OrderExampleIsWhatItsRunPrints) {
    const std::string readme = read_file(source + "/README.md");
    std::smatch command;
    ASSERT_TRUE(std::regex_search(readme, command, std::regex("`\\./build/keldrun (examples/[^ `]+\\.json)( [^`]+)?` ends with")));
    std::vector<std::string> args{source + "/" + command[1].str()};
    std::istringstream words(command[2].str());
    for (std::string word; words >> word;) args.push_back(word);
    const binary_run run = run_binary(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string shown = as_shown(run.out);
    const std::size_t tail = shown.rfind("\noptimal solution: ");
    ASSERT_NE(tail, std::string::npos) << shown;
    std::string expected;
    std::istringstream block(between(readme, "<!-- order example output", "<!-- end of order example output -->"));
    for (std::string line; std::getline(block, line);) expected += (line.size() >= 4 ? line.substr(4) : line) + "\n";
    EXPECT_EQ(shown.substr(tail + 1), expected);
}

TEST(Readme, BootstrapWithoutRootOrSudoSaysSoFirst) {
    const std::string log = make_scratch_folder() + "/ran.log";
    for (const char* command : {"example", "test"}) {
        const std::string path = stub_path({"id", "dpkg-query", "apt-get", "cmake"}, log);
        const binary_run run = run_binary({"PATH=" + path, "bash", source + "/scripts/bootstrap", command}, "/usr/bin/env");
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("needs root, and sudo is not installed"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("apt-get install g++ make cmake liblpsolve55-dev"), std::string::npos) << run.err;
        EXPECT_EQ(std::string(command) == "test", run.err.find("chromium") != std::string::npos) << run.err;
        EXPECT_EQ(read_file(log), "") << "the bootstrap ran something before it stopped";
    }
    const std::string path = stub_path({"id", "dpkg-query", "apt-get", "cmake", "sudo"}, log);
    const binary_run run = run_binary({"PATH=" + path, "bash", source + "/scripts/bootstrap", "example"}, "/usr/bin/env");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(read_file(log).rfind("sudo env DEBIAN_FRONTEND=noninteractive apt-get update", 0), 0u) << read_file(log);
}

// Every include of another folder's header goes down the README's list of stages, and the list names
// every folder of src: a stage never reads a header of one that calls it.
TEST(Readme, IncludesRunDownTheListOfStages) {
    const std::string readme = read_file(source + "/README.md");
    std::smatch listed;
    ASSERT_TRUE(std::regex_search(readme, listed, std::regex("Includes run one way, down the list ([a-z,\\s]+):")));
    std::vector<std::string> stages;
    std::istringstream names(std::regex_replace(listed[1].str(), std::regex("[,\\s]+"), " "));
    for (std::string name; names >> name;) stages.push_back(name);
    auto rank = [&](const std::string& folder) {
        return std::find(stages.begin(), stages.end(), folder) - stages.begin();
    };
    const std::regex include("#include \"([a-z_]+)/[^\"]+\"");
    int includes = 0;
    for (const auto& folder : std::filesystem::directory_iterator(source + "/src")) {
        if (!folder.is_directory()) continue;
        const std::string from = folder.path().filename().string();
        EXPECT_LT(rank(from), static_cast<long>(stages.size())) << "the README's list leaves out src/" << from;
        for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
            const std::string text = read_file(file.path().string());
            for (std::sregex_iterator at(text.begin(), text.end(), include), end; at != end; ++at) {
                const std::string to = (*at)[1].str();
                if (to == from) continue;
                ++includes;
                EXPECT_GT(rank(to), rank(from)) << file.path().string() << " includes " << (*at)[0].str();
            }
        }
    }
    EXPECT_GT(includes, 0);
}

}  // namespace
