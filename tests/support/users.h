// SPDX-License-Identifier: GPL-3.0-or-later
// Another real user for the tests that play one: nobody, and a child process
// that becomes them and holds what it made until it is killed.
#pragma once

#include <functional>
#include <sys/types.h>

namespace testsupport {

// User nobody and their group, as the system names them (65534 where it
// names none).
uid_t nobodyUid();
gid_t nobodyGid();

// Turns this process into user nobody, with no other group; false when it
// could not (only root can).
bool becomeNobody();

// A child process that runs `setUp` and then waits, holding what it made,
// until it is ended: made once the child has said how `setUp` went, ended
// (SIGKILL, reaped) at the latest when it goes.
class WaitingChild {
  public:
    explicit WaitingChild(const std::function<bool()>& setUp);
    ~WaitingChild() { end(); }
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;

    bool ready() const { return ready_; } // setUp returned true
    pid_t pid() const { return pid_; }
    void end();

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace testsupport
