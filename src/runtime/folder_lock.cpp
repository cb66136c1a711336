// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/folder_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace folderlock {

namespace {

// A holder that has the lock but is not listening yet, or one still ending
// while the next starts, is waited for this long at most.
constexpr int Attempts = 50;
constexpr auto Pause = std::chrono::milliseconds(10);

sockaddr_un abstractAddress(const std::string& name, socklen_t& length) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // sun_path[0] stays NUL: the abstract namespace, where names are no files.
    const std::size_t n = std::min(name.size(), sizeof a.sun_path - 1);
    std::memcpy(a.sun_path + 1, name.data(), n);
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
    return a;
}

// The connection is the call: nothing is sent, so a caller never waits for
// a busy holder.
bool call(const std::string& name) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return false;
    socklen_t length = 0;
    const sockaddr_un a = abstractAddress(name, length);
    const bool reached =
        ::connect(s, reinterpret_cast<const sockaddr*>(&a), length) == 0 || errno == EAGAIN;
    ::close(s);
    return reached;
}

int openLockFile(const std::filesystem::path& file) {
    // Non-blocking, so that a FIFO put there cannot hang the start.
    const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | flags, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(file.c_str(), O_RDONLY | flags); // a read-only folder can still be locked
    return fd;
}

// Where the holder of the lock file (device, inode) listens, for the user.
std::string ListenName(unsigned uid, unsigned long long device, unsigned long long inode) {
    return "marne/" + std::to_string(uid) + "/" + std::to_string(device) + ":" +
           std::to_string(inode);
}

} // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, std::string_view fileName) {
    std::error_code ignored; // a folder that cannot be made shows when the file cannot be opened
    std::filesystem::create_directories(folder, ignored);
    lock_ = openLockFile(folder / fileName);
    struct stat st {};
    if (lock_ < 0 || ::fstat(lock_, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (lock_ >= 0)
            ::close(lock_);
        lock_ = -1;
        return;
    }
    const std::string name = ListenName(::geteuid(), st.st_dev, st.st_ino);
    bool lockable = true;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
            outcome_ = Outcome::Held;
            listen(name);
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            lockable = false; // no locks on this file system
            break;
        }
        if (call(name))
            break;
        std::this_thread::sleep_for(Pause);
    }
    // Also held elsewhere when the holder never answered: one that could not
    // listen, or a stopped process.
    outcome_ = lockable ? Outcome::HeldElsewhere : Outcome::Unguarded;
    ::close(lock_);
    lock_ = -1;
}

bool FolderLock::listen(const std::string& name) {
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (s < 0)
            return false;
        socklen_t length = 0;
        const sockaddr_un a = abstractAddress(name, length);
        if (::bind(s, reinterpret_cast<const sockaddr*>(&a), length) == 0 &&
            ::listen(s, SOMAXCONN) == 0) {
            listener_ = s;
            return true;
        }
        const bool taken = errno == EADDRINUSE;
        ::close(s);
        if (!taken)
            return false;
        std::this_thread::sleep_for(Pause); // the last holder is still ending
    }
    return false;
}

int FolderLock::takeCalls() {
    if (listener_ < 0)
        return 0;
    int calls = 0;
    for (;;) {
        const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return calls;
        }
        // Only the user's own programs may call the holder forward.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid())
            ++calls;
        ::close(c);
    }
}

FolderLock::~FolderLock() {
    // The socket first: the next holder may take the name as soon as it has the lock.
    if (listener_ >= 0)
        ::close(listener_);
    if (lock_ >= 0)
        ::close(lock_);
}

} // namespace folderlock
