// Files written whole or not at all: nothing appears before the commit, a previous file survives
// every failure, and a path that cannot be written is refused before anything is written.
#include "run/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "support/support.h"

namespace {

// Bare file names in a set, so that a comparison doesn't depend on the order of the directory and
// a leftover temporary shows up as an extra name.
std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// The stream is a temporary that closes at the end of the statement, so the text is on file when
// this returns.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Keeps the permission bits and drops the file type; 0 stands for a path that can't be examined.
mode_t mode_of(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 ? (s.st_mode & 07777) : 0;
}

TEST(OutputFile, AppearsWholeAtTheCommit) {
    const std::string folder = make_scratch_folder();
    const std::string path = folder + "/plan.json";
    {
        output_file file;
        std::string error;
        ASSERT_TRUE(open_output_file(path, file, error)) << error;
        std::fputs("{\"half\":", file.stream());
        // The flush pushes the first half out of the stdio buffer, so the path is checked while
        // part of the text is already written.
        std::fflush(file.stream());
        EXPECT_FALSE(std::filesystem::exists(path));
        std::fputs("1}\n", file.stream());
        ASSERT_TRUE(commit_output_file(file, error)) << error;
    }
    EXPECT_EQ(read_file(path), "{\"half\":1}\n");
    EXPECT_EQ(listing(folder), (std::set<std::string>{"plan.json"}));
    // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the file must come out as 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(mode_of(path), 0666 & ~mask);  // not the 0600 of a temporary
}

TEST(OutputFile, ReplacesAPreviousFileKeepingItsMode) {
    const std::string folder = make_scratch_folder();
    const std::string path = folder + "/plan.html";
    write_text(path, "old plan");
    // Set explicitly, since the mode of a newly created file depends on the umask. 0640 differs
    // from both a temporary's 0600 and the usual 0644, so it can survive only by being carried
    // over.
    chmod(path.c_str(), 0640);
    output_file file;
    std::string error;
    ASSERT_TRUE(open_output_file(path, file, error)) << error;
    std::fputs("new plan", file.stream());
    EXPECT_EQ(read_file(path), "old plan");
    ASSERT_TRUE(commit_output_file(file, error)) << error;
    EXPECT_EQ(read_file(path), "new plan");
    EXPECT_EQ(mode_of(path), 0640u);
    EXPECT_EQ(listing(folder).size(), 1u);
}

TEST(OutputFile, AnAbandonedFileLeavesThePreviousOneAndNoTemporary) {
    const std::string folder = make_scratch_folder();
    const std::string path = folder + "/plan.json";
    write_text(path, "good plan");
    {
        // The file goes out of scope at the end of this block without a commit, and that alone
        // must remove the temporary.
        output_file file;
        std::string error;
        ASSERT_TRUE(open_output_file(path, file, error)) << error;
        std::fputs("half a pl", file.stream());
        EXPECT_EQ(listing(folder).size(), 2u);  // the temporary sits beside it meanwhile
    }
    EXPECT_EQ(read_file(path), "good plan");
    EXPECT_EQ(listing(folder), (std::set<std::string>{"plan.json"}));
}

TEST(OutputFile, PathsThatCannotBeWrittenAreRefusedAtOnce) {
    const std::string folder = make_scratch_folder();
    write_text(folder + "/read_only.json", "kept");
    // A rename needs write permission on the folder, not on the file it replaces, so a read-only
    // target would be overwritten unless opening checks for it.
    chmod((folder + "/read_only.json").c_str(), 0444);
    std::filesystem::create_directory(folder + "/a_folder");
    struct refused_case {
        std::string path;
        std::string error;
    };
    const refused_case cases[] = {
        {folder + "/missing/plan.json", "cannot create " + folder + "/missing/plan.json: No such file or directory"},
        {folder + "/read_only.json", "cannot write " + folder + "/read_only.json: Permission denied"},
        {folder + "/a_folder", "cannot write " + folder + "/a_folder: Is a directory"},
    };
    for (const refused_case& c : cases) {
        output_file file;
        std::string error;
        EXPECT_FALSE(open_output_file(c.path, file, error)) << c.path;
        EXPECT_EQ(error, c.error);
        // A refused open leaves no stream, so there is nothing to write to or commit.
        EXPECT_EQ(file.stream(), nullptr);
    }
    EXPECT_EQ(read_file(folder + "/read_only.json"), "kept");
    EXPECT_EQ(listing(folder), (std::set<std::string>{"read_only.json", "a_folder"}));
    // The folder given as a path must not have gained a temporary inside it either.
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/a_folder"));
}

// The folder is moved away between the check and the rename: the commit fails and says why, and
// leaves nothing at the path.
TEST(OutputFile, ACommitThatFailsSaysWhy) {
    const std::string folder = make_scratch_folder();
    const std::string sub = folder + "/sub";
    std::filesystem::create_directory(sub);
    output_file file;
    std::string error;
    ASSERT_TRUE(open_output_file(sub + "/plan.json", file, error)) << error;
    std::fputs("plan", file.stream());
    std::filesystem::rename(sub, folder + "/moved");
    // The temporary moved away with the old folder. An empty one now stands at the same path, so
    // the target's folder exists and it is the temporary that the rename can't find.
    std::filesystem::create_directory(sub);
    EXPECT_FALSE(commit_output_file(file, error));
    // The message names the path the caller asked for, not the temporary's.
    EXPECT_EQ(error, "cannot write " + sub + "/plan.json: No such file or directory");
    EXPECT_TRUE(std::filesystem::is_empty(sub));
}

}  // namespace
