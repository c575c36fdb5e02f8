// Files written whole or not at all.
#include "run/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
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
    std::string target = path;
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            error = failure("cannot write", path, EISDIR);
            return false;
        }
        // Standard output as a file or a pipe ("/dev/stdout" when it is redirected): the export
        // would overwrite the report, or mix with it. A terminal or /dev/null takes both in turn.
        struct stat out;
        if (!S_ISCHR(existing.st_mode) && fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == existing.st_dev &&
            out.st_ino == existing.st_ino) {
            error = "cannot write " + path + ": that is standard output, where the report goes (- writes the "
                    "export there in its place)";
            return false;
        }
        if (!S_ISREG(existing.st_mode)) {
            // A device or a FIFO is not ours to replace: written in place, as a shell's ">" would. A
            // FIFO's open waits for its reader.
            const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 || !(file.stream_ = fdopen(fd, "w"))) {
                const int saved = errno;
                if (fd >= 0) close(fd);
                error = failure("cannot write", path, saved);
                return false;
            }
            file.path_ = path;
            return true;
        }
        // The mode bits too, since the superuser's access() calls every file writable.
        if (access(path.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0) {
            error = failure("cannot write", path, EACCES);
            return false;
        }
        // A symbolic link is followed: its target is the file replaced, the link stays.
        std::vector<char> resolved(PATH_MAX + 1);
        if (!realpath(path.c_str(), resolved.data())) {
            error = failure("cannot write", path, errno);
            return false;
        }
        target = resolved.data();
    } else if (struct stat link; errno == ENOENT && lstat(path.c_str(), &link) == 0) {
        error = "cannot write " + path + ": a symbolic link to a file that does not exist";
        return false;
    }
    // Beside the file, so that the rename stays within one file system, and hidden while it is written.
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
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
    file.target_ = target;
    return true;
}

bool commit_output_file(output_file& file, std::string& error) {
    if (!file.stream_) {
        error = "cannot write " + file.path_ + ": the file was not opened";
        return false;
    }
    std::FILE* stream = file.stream_;
    file.stream_ = nullptr;
    int failed = 0;
    errno = 0;
    if (file.temporary_.empty()) {  // written in place
        if (std::fflush(stream) != 0 || std::ferror(stream)) failed = errno ? errno : EIO;
        if (std::fclose(stream) != 0 && !failed) failed = errno ? errno : EIO;
        if (failed) error = failure("cannot write", file.path_, failed);
        return !failed;
    }
    // A file replaced keeps its mode, but not the set-user-ID or set-group-ID bits: a plan is not a
    // program to run with another's rights.
    struct stat existing;
    const mode_t mode = stat(file.target_.c_str(), &existing) == 0 ? (existing.st_mode & 07777 & ~(S_ISUID | S_ISGID))
                                                                    : new_file_mode();
    // Each step runs only when the one before it succeeded; errno is the first failure's.
    if (std::fflush(stream) != 0 || std::ferror(stream)) failed = errno ? errno : EIO;
    if (!failed && fchmod(fileno(stream), mode) != 0) failed = errno;
    if (!failed && fsync(fileno(stream)) != 0) failed = errno;
    if (std::fclose(stream) != 0 && !failed) failed = errno;
    if (!failed && rename(file.temporary_.c_str(), file.target_.c_str()) != 0) failed = errno;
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

namespace {

// What a path names: an existing file by its device and inode; a file yet to be made by its folder's
// device and inode and its name, so that "new" and "./new" are one file before either exists.
struct file_identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
};

bool identify(const std::string& path, file_identity& id) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        id = {true, st.st_dev, st.st_ino, ""};
        return true;
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (stat(folder.c_str(), &st) != 0) return false;
    id = {false, st.st_dev, st.st_ino, slash == std::string::npos ? path : path.substr(slash + 1)};
    return true;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
    file_identity ia, ib;
    if (!identify(a, ia) || !identify(b, ib)) return a == b;
    return ia.exists == ib.exists && ia.device == ib.device && ia.inode == ib.inode && ia.name == ib.name;
}
