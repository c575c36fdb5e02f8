// A file written whole or not at all: under a temporary name beside it, renamed over it when complete.
#pragma once

#include <cstdio>
#include <string>

// The file being written. Until commit_output_file succeeds the path is untouched (a previous file
// there stays as it was); the temporary is removed when the owner goes away uncommitted, or when
// SIGINT, SIGTERM or SIGHUP ends the process first.
class output_file {
public:
    output_file() = default;
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    std::FILE* stream() const { return stream_; }

private:
    friend bool open_output_file(const std::string& path, output_file& file, std::string& error);
    friend bool commit_output_file(output_file& file, std::string& error);
    void discard();

    std::string path_;       // as given, for messages
    std::string target_;     // the regular file replaced: the path, or a symbolic link's target
    std::string temporary_;  // empty when written in place
    std::FILE* stream_ = nullptr;
    int slot_ = -1;  // where a signal handler finds the temporary
};

// Checks that path can be written (its folder exists and takes a new file; a file already there is
// not read-only nor a folder) and creates the temporary beside it. A symbolic link is followed (one
// whose target does not exist is refused); a device or a FIFO is opened to be written in place,
// without a temporary. Returns false with error saying why, e.g. "cannot create out/plan.json: No
// such file or directory".
bool open_output_file(const std::string& path, output_file& file, std::string& error);

// Flushes the stream to disk, closes it and renames the temporary to the path, with the permissions
// a new file gets (or those of the file it replaces, less set-user-ID and set-group-ID). Returns false
// with error saying why; then the temporary is gone and the path untouched. Written in place, it
// flushes and closes, and says why that failed (a full device).
bool commit_output_file(output_file& file, std::string& error);

// Whether the two paths name one file: the same existing file, or the same name in the same folder
// when it does not exist yet, however each is spelled.
bool same_file(const std::string& a, const std::string& b);
