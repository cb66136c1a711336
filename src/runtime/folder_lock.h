// SPDX-License-Identifier: GPL-3.0-or-later
// One process at a time for what a folder keeps, and a way for the user's
// other processes to call the one that has it.
//
//   process A: FolderLock(folder, "X.LCK", run) -> Held, listening
//   process B: FolderLock(folder, "X.LCK", run) -> HeldElsewhere, A called
//   process A: listener() readable -> takeCalls() == 1
//
// Two locks, both flock(2), which the kernel drops when the holding process
// ends, however it ends, so a killed holder never blocks the next one:
// - a guard in the user's runtime folder ($XDG_RUNTIME_DIR: the user's own,
//   mode 0700), beside the socket the holder listens on, both named after
//   the folder's device and inode: no other user can take, remove or reach
//   them, and the name is the same however the folder is reached (links,
//   bind mounts). Callers and holder check each other's user.
// - the lock file in the folder itself, for processes that share no runtime
//   folder (another user of a shared folder, another session). It is opened
//   without following links and must be a regular file of the user's.
// Without a private runtime folder the lock file alone keeps the folder and
// no holder can be called. Plain POSIX, no Qt.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace folderlock {

enum class Outcome {
    Held,          // this object holds the folder
    HeldElsewhere, // another process of this user holds it and has been called
    Unanswered,    // another process holds it and cannot be called: problem() names it
    Refused,       // the lock file is no file to lock: problem() says why
    Unguarded      // no lock can be had there: the folder cannot be made, or locks fail
};

// The runtime folder the environment names (XDG_RUNTIME_DIR); null when none.
const char* RuntimeFolderFromEnvironment();

class FolderLock {
  public:
    // Takes the folder, creating it and folder/fileName when missing; when
    // another process of the user has it, calls that one instead. runtime is
    // the user's runtime folder, null or empty when there is none. Costs a
    // few system calls; waits only for a holder that is still starting or
    // ending, half a second at most.
    FolderLock(const std::filesystem::path& folder, std::string_view fileName, const char* runtime);
    ~FolderLock(); // lets the folder go
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Outcome outcome() const { return outcome_; }
    // Unanswered, Refused: what keeps the folder from this process, in a
    // sentence ("cannot lock /f/X.LCK: it is a symbolic link").
    const std::string& problem() const { return problem_; }
    // Why the runtime folder could not be used, when it could not: then no
    // holder hears calls and the lock file alone keeps the folder.
    const std::string& note() const { return note_; }

    // While held: the socket that turns readable when another process calls;
    // -1 when no socket could be had (the locks hold all the same).
    int listener() const { return listener_; }
    // While held: answers the waiting calls of this user, a bounded number
    // per turn so that a flood of them never holds up the caller; how many
    // came. A call carries nothing: whatever a caller sends is dropped unread.
    int takeCalls();

  private:
    bool guard(int folderFd, std::string_view fileName, const char* runtime,
               const std::filesystem::path& lockPath);
    bool lockFile(int folderFd, std::string_view fileName, const std::filesystem::path& lockPath);
    void letGo();

    Outcome outcome_ = Outcome::Unguarded;
    std::string problem_;
    std::string note_;
    int guard_ = -1;         // the guard in the runtime folder
    int lock_ = -1;          // the lock file in the folder
    int listener_ = -1;      // the socket beside the guard
    std::string socketPath_; // its name, removed when the folder is let go
};

} // namespace folderlock
