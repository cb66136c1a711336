// SPDX-License-Identifier: GPL-3.0-or-later
#include "users.h"

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Finds the ids of nobody, switches a process to them, and forks a child that reports its set-up
// through a one-byte pipe message, for which the constructor blocks.
constexpr id_t Unnamed = 65534;

} // namespace

uid_t nobodyUid() {
    const passwd* p = ::getpwnam("nobody");
    return p != nullptr ? p->pw_uid : Unnamed;
}

gid_t nobodyGid() {
    const passwd* p = ::getpwnam("nobody");
    return p != nullptr ? p->pw_gid : Unnamed;
}

bool becomeNobody() {
    const uid_t uid = nobodyUid();
    const gid_t gid = nobodyGid();
    // Groups must change first: once the user id is given up, the right to change them is gone.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
           ::setresuid(uid, uid, uid) == 0;
}

WaitingChild::WaitingChild(const std::function<bool()>& setUp) {
    int told[2];
    if (::pipe(told) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        const char ok = setUp() ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write(told[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(told[1]);
    char ok = 0;
    // If the child dies before writing, read returns 0, because the parent's write end is already
    // closed.
    ready_ = pid_ > 0 && ::read(told[0], &ok, 1) == 1 && ok == 'y';
    ::close(told[0]);
}

void WaitingChild::end() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Makes a second call, such as the destructor's, do nothing instead of signalling a reused
    // pid.
    pid_ = -1;
}

} // namespace testsupport
