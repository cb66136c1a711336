// SPDX-License-Identifier: GPL-3.0-or-later
// One process at a time for what a folder keeps: a lock on a file in the
// folder, held while the process works there, and a local socket on which
// the holder hears other processes call for it.
//
//   process A: FolderLock(folder, "X.LCK") -> Held, listening
//   process B: FolderLock(folder, "X.LCK") -> HeldElsewhere, A called
//   process A: listener() readable -> takeCalls() == 1
//
// The lock is flock(2): the kernel drops it when the holding process ends,
// however it ends, so a killed holder never blocks the next one. The socket
// lives in Linux's abstract namespace under a name made of the user and the
// lock file's device and inode: it leaves no file behind to go stale, has no
// path length limit and is the same however the folder is reached (links,
// bind mounts). The lock file stays in the folder, empty. Plain POSIX, no Qt.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace folderlock {

enum class Outcome {
    Held,          // this object holds the folder
    HeldElsewhere, // another holder has it; called, unless it did not listen
    Unguarded      // no lock can be had there: the folder or file cannot be made or locked
};

class FolderLock {
  public:
    // Takes the lock on folder/fileName, creating both when missing; when
    // another holder has it, calls that holder instead. Costs a few system
    // calls; waits only for a holder that has just taken the lock and is not
    // listening yet, a moment at most.
    FolderLock(const std::filesystem::path& folder, std::string_view fileName);
    ~FolderLock(); // lets the folder go
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Outcome outcome() const { return outcome_; }
    // While held: the socket that turns readable when another process calls;
    // -1 when no socket could be had (the lock holds all the same).
    int listener() const { return listener_; }
    // While held: answers every waiting call from this user; how many came.
    int takeCalls();

  private:
    bool listen(const std::string& name);

    Outcome outcome_ = Outcome::Unguarded;
    int lock_ = -1;
    int listener_ = -1;
};

} // namespace folderlock
