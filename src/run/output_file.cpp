// Files written whole or not at all.
#include "run/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

std::string failure(const char* what, const std::string& path, int error_number) {
    return std::string(what) + " " + path + ": " + std::strerror(error_number);
}

// The mode a file created now gets: 0666 less the process's umask, which can only be read by setting it.
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

output_file::~output_file() { discard(); }

void output_file::discard() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

bool open_output_file(const std::string& path, output_file& file, std::string& error) {
    file.discard();
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            error = failure("cannot write", path, EISDIR);
            return false;
        }
        // The mode bits too, since the superuser's access() calls every file writable.
        if (access(path.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0) {
            error = failure("cannot write", path, EACCES);
            return false;
        }
    }
    // Beside the path, so that the rename stays within one file system, and hidden while it is written.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        error = failure("cannot create", path, errno);
        return false;
    }
    file.temporary_ = buffer.data();
    file.stream_ = fdopen(fd, "w");
    if (!file.stream_) {
        const int saved = errno;
        close(fd);
        file.discard();
        error = failure("cannot create", path, saved);
        return false;
    }
    file.path_ = path;
    return true;
}

bool commit_output_file(output_file& file, std::string& error) {
    if (!file.stream_) {
        error = "cannot write " + file.path_ + ": the file was not opened";
        return false;
    }
    std::FILE* stream = file.stream_;
    file.stream_ = nullptr;
    struct stat existing;
    const mode_t mode = stat(file.path_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : new_file_mode();
    // Each step runs only when the one before it succeeded; errno is the first failure's.
    int failed = 0;
    errno = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream)) failed = errno ? errno : EIO;
    if (!failed && fchmod(fileno(stream), mode) != 0) failed = errno;
    if (!failed && fsync(fileno(stream)) != 0) failed = errno;
    if (std::fclose(stream) != 0 && !failed) failed = errno;
    if (!failed && rename(file.temporary_.c_str(), file.path_.c_str()) != 0) failed = errno;
    if (failed) {
        error = failure("cannot write", file.path_, failed);
        file.discard();
        return false;
    }
    file.temporary_.clear();
    return true;
}
