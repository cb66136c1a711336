// SPDX-License-Identifier: GPL-3.0-or-later
// This process's hold on a settings folder (folder_lock.h), kept for as long
// as a window works on what the folder keeps, with the calls of other
// processes delivered on the event loop.
//
//   HoldFolder -> Held: the window opens; a later call runs onCall
//              -> HeldElsewhere: the other holder was called; nothing opens
//              -> Unanswered, Refused: nothing opens; problem says why
//   ReleaseFolder when the window is done with the folder
#pragma once

#include "runtime/folder_lock.h"

#include <filesystem>
#include <functional>
#include <string>

namespace sys {

struct FolderClaim {
    folderlock::Outcome outcome;
    std::string problem; // Unanswered, Refused: why, in a sentence (FolderLock::problem)
    // Why no other process can call this one (FolderLock::note): given once
    // in the process's life, empty after that and when calls work.
    std::string note;
};

// Holds folder under lockFile (one hold per lock file name: holding another
// folder lets the old one go), through the user's runtime folder as the
// environment names it. Held when this process holds it now, also when it
// did already; onCall then runs on the user-interface thread each time
// another process asks for the holder. HeldElsewhere: another process holds
// it and has been asked. Unguarded: no lock can be had there.
FolderClaim HoldFolder(const std::filesystem::path& folder, const std::string& lockFile,
                       std::function<void()> onCall);

// Lets the folder held under lockFile go; nothing when none is held.
void ReleaseFolder(const std::string& lockFile);

} // namespace sys
