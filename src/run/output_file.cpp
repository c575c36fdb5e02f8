// Files written whole or not at all.
#include "run/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace {

// The temporaries being written, for a signal that ends the run to remove: the one process-wide
// state here, fixed in size because a signal handler may not allocate. A temporary that finds no
// slot is still written whole or not at all; only a signal may then leave it behind.
constexpr int pending_slots = 8;
constexpr std::size_t pending_path_size = 4096;
char pending_paths[pending_slots][pending_path_size];
volatile std::sig_atomic_t pending_in_use[pending_slots];

const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

void remove_pending_and_end(int signal_number) {
    for (int i = 0; i < pending_slots; ++i)
        if (pending_in_use[i]) unlink(pending_paths[i]);
    // The run then ends as the signal would have ended it.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigaction(signal_number, &default_action, nullptr);
    raise(signal_number);
}

// Once per process, and only for signals that would end it: an ignored signal stays ignored.
void watch_ending_signals() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    for (int signal_number : ending_signals) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = remove_pending_and_end;
        sigemptyset(&action.sa_mask);
        for (int other : ending_signals) sigaddset(&action.sa_mask, other);
        sigaction(signal_number, &action, nullptr);
    }
}

int register_pending(const std::string& path) {
    if (path.size() >= pending_path_size) return -1;
    for (int i = 0; i < pending_slots; ++i) {
        if (pending_in_use[i]) continue;
        std::memcpy(pending_paths[i], path.c_str(), path.size() + 1);
        pending_in_use[i] = 1;
        watch_ending_signals();
        return i;
    }
    return -1;
}

void release_pending(int slot) {
    if (slot >= 0) pending_in_use[slot] = 0;
}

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
    release_pending(slot_);
    slot_ = -1;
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
    file.slot_ = register_pending(file.temporary_);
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
    release_pending(file.slot_);
    file.slot_ = -1;
    return true;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return a == b;
}
