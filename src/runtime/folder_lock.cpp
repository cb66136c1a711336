// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/folder_lock.h"

#include "runtime/messages.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace folderlock {

namespace {

// A holder that has the lock but is not listening yet, or one still ending
// while the next starts, is waited for this long at most.
constexpr int Attempts = 50;
constexpr auto Pause = std::chrono::milliseconds(10);
// Calls answered per turn, and calls that may wait at once (more are
// refused until some are answered): a flood costs the holder a few system
// calls a turn, never the turn itself.
constexpr int CallsPerTurn = 8;
constexpr int Backlog = 16;

// Opened without following a link at the end, never a controlling terminal,
// never waiting for a FIFO's other end.
constexpr int OpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool address(const std::string& path, sockaddr_un& a) {
    a = {};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path)
        return false;
    std::memcpy(a.sun_path, path.data(), path.size());
    return true;
}

// The connection is the call: nothing is sent, so a caller never waits for a
// busy holder. Only a holder of this user counts as reached.
bool call(const std::string& path) {
    sockaddr_un a{};
    if (!address(path, a))
        return false;
    const Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.get() < 0 || ::connect(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        return false;
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(s.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

std::string userName(uid_t uid) {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return "user " + messages::printable(found->pw_name);
    return "uid " + std::to_string(uid);
}

// The process that holds a flock on the file st describes, as /proc/locks
// tells it ("1: FLOCK  ADVISORY  WRITE 4242 fe:00:1234 0 EOF"); 0 when none
// is seen.
pid_t lockHolder(const struct stat& st) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string id, kind, mode, access, where;
        long pid = 0;
        if (!(in >> id >> kind >> mode >> access >> pid >> where) || kind != "FLOCK")
            continue; // "->" lines are waiters
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) == 3 &&
            major == major(st.st_dev) && minor == minor(st.st_dev) && inode == st.st_ino)
            return pid_t(pid);
    }
    return 0;
}

std::string heldBy(const struct stat& st) {
    const pid_t pid = lockHolder(st);
    if (pid <= 0)
        return "it is held by a process that cannot be called";
    struct stat process {};
    const std::string proc = "/proc/" + std::to_string(pid);
    if (::stat(proc.c_str(), &process) == 0 && process.st_uid != ::geteuid())
        return "it is held by process " + std::to_string(pid) + " of " + userName(process.st_uid);
    return "it is held by process " + std::to_string(pid) + ", which cannot be called";
}

// Why a file found where the lock file goes is not one to lock; empty when it is.
std::string unfit(const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return "it is a symbolic link";
    if (S_ISDIR(st.st_mode))
        return "it is a directory";
    if (S_ISFIFO(st.st_mode))
        return "it is a FIFO";
    if (S_ISSOCK(st.st_mode))
        return "it is a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "it is a device";
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    if (st.st_uid != ::geteuid())
        return "it belongs to " + userName(st.st_uid);
    return {};
}

// The runtime folder, open, when it is the user's own and closed to others;
// otherwise -1 and why not in `why`.
int openRuntime(const char* runtime, std::string& why) {
    if (!runtime || !*runtime) {
        why = "XDG_RUNTIME_DIR is not set";
        return -1;
    }
    const std::string shown = "XDG_RUNTIME_DIR " + messages::printable(runtime);
    if (runtime[0] != '/') {
        why = shown + " is not an absolute path";
        return -1;
    }
    Fd dir(::open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0) {
        why = shown + ": " + std::strerror(errno);
        return -1;
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & 0777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        why =
            shown + " is not private to this user (" + userName(st.st_uid) + ", mode " + mode + ")";
        return -1;
    }
    return dir.release();
}

} // namespace

const char* RuntimeFolderFromEnvironment() {
    return std::getenv("XDG_RUNTIME_DIR");
}

FolderLock::FolderLock(const std::filesystem::path& folder, std::string_view fileName,
                       const char* runtime) {
    std::error_code ignored; // a folder that cannot be made shows when it cannot be opened
    std::filesystem::create_directories(folder, ignored);
    const std::filesystem::path lockPath = folder / fileName;
    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return; // Unguarded
    if (!guard(dir.get(), fileName, runtime, lockPath))
        return;
    if (!lockFile(dir.get(), fileName, lockPath))
        letGo();
}

// The guard in the runtime folder: true when this process holds it, or when
// there is no runtime folder to keep one (note_ says why); false when the
// outcome is known already (another holder, called or not).
bool FolderLock::guard(int folderFd, std::string_view fileName, const char* runtime,
                       const std::filesystem::path& lockPath) {
    const Fd run(openRuntime(runtime, note_));
    struct stat folder {};
    if (run.get() < 0 || ::fstat(folderFd, &folder) != 0)
        return true;
    const std::string name = "marne-" + std::string(fileName) + "-" +
                             std::to_string(folder.st_dev) + "-" + std::to_string(folder.st_ino);
    const std::string socketPath = std::string(runtime) + "/" + name + ".socket";
    sockaddr_un a{};
    if (!address(socketPath, a)) {
        note_ =
            "XDG_RUNTIME_DIR " + messages::printable(runtime) + " is too long a path for a socket";
        return true;
    }
    guard_ = ::openat(run.get(), (name + ".lock").c_str(), O_RDWR | O_CREAT | OpenFlags, 0600);
    struct stat st {};
    if (guard_ < 0 || ::fstat(guard_, &st) != 0 || !unfit(st).empty()) {
        note_ = "cannot make " + messages::printable(name) + " in XDG_RUNTIME_DIR " +
                messages::printable(runtime);
        closeFd(guard_);
        return true;
    }
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (::flock(guard_, LOCK_EX | LOCK_NB) == 0) {
            // Held: whatever socket is left there is a killed holder's.
            ::unlink(socketPath.c_str());
            const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (s >= 0 && ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
                ::listen(s, Backlog) == 0) {
                listener_ = s;
                socketPath_ = socketPath;
            } else if (s >= 0) {
                ::close(s);
            }
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            note_ = "cannot lock " + messages::printable(name) +
                    " in XDG_RUNTIME_DIR: " + std::strerror(errno);
            closeFd(guard_);
            return true;
        }
        if (call(socketPath)) {
            outcome_ = Outcome::HeldElsewhere;
            closeFd(guard_);
            return false;
        }
        std::this_thread::sleep_for(Pause);
    }
    // A holder that never answered: one that could not listen, or a stopped process.
    outcome_ = Outcome::Unanswered;
    problem_ = "cannot lock " + messages::printable(lockPath.string()) + ": " + heldBy(st);
    closeFd(guard_);
    return false;
}

// The lock file in the folder: false when it must not be used or another
// process holds it (problem_ says which), true otherwise.
bool FolderLock::lockFile(int folderFd, std::string_view fileName,
                          const std::filesystem::path& lockPath) {
    const std::string name(fileName);
    const std::string cannot = "cannot lock " + messages::printable(lockPath.string()) + ": ";
    const Outcome alone = guard_ >= 0 ? Outcome::Held : Outcome::Unguarded;
    struct stat st {};
    const bool found = ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (found && !unfit(st).empty()) {
        outcome_ = Outcome::Refused;
        problem_ = cannot + unfit(st);
        return false;
    }
    lock_ = ::openat(folderFd, name.c_str(), O_RDWR | O_CREAT | OpenFlags, 0600);
    if (lock_ < 0 && (errno == EACCES || errno == EROFS))
        lock_ = ::openat(folderFd, name.c_str(), O_RDONLY | OpenFlags); // locks all the same
    if (lock_ < 0) {
        const int error = errno;
        if (error == ELOOP || found) {
            outcome_ = Outcome::Refused;
            problem_ = cannot + (error == ELOOP ? "it is a symbolic link" : std::strerror(error));
            return false;
        }
        outcome_ = alone; // a read-only folder without one
        return true;
    }
    if (::fstat(lock_, &st) != 0 || !unfit(st).empty()) {
        outcome_ = Outcome::Refused;
        problem_ = cannot + unfit(st); // put there since it was looked at
        return false;
    }
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
            outcome_ = Outcome::Held;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            closeFd(lock_); // no locks on this file system
            outcome_ = alone;
            return true;
        }
        std::this_thread::sleep_for(Pause);
    }
    outcome_ = Outcome::Unanswered;
    problem_ = cannot + heldBy(st);
    return false;
}

int FolderLock::takeCalls() {
    if (listener_ < 0)
        return 0;
    int calls = 0;
    for (int taken = 0; taken < CallsPerTurn; ++taken) {
        const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        // Only the user's own programs may call the holder forward.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid())
            ++calls;
        ::close(c);
    }
    return calls;
}

FolderLock::~FolderLock() {
    letGo();
}

void FolderLock::letGo() {
    // The lock file first and the guard last: whoever takes the guard next
    // finds the rest free, and no socket of its own removed.
    closeFd(lock_);
    if (listener_ >= 0) {
        ::unlink(socketPath_.c_str());
        closeFd(listener_);
    }
    closeFd(guard_);
}

} // namespace folderlock
