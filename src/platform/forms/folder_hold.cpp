// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/folder_hold.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <map>
#include <memory>
#include <system_error>
#include <utility>

namespace sys {

namespace {

// Keeps at most one folder lock per lock file name in a map shared by the whole process, and turns
// calls from other processes into callbacks on the Qt event loop. HoldFolder tries for the lock,
// stores it only when the outcome is Held, and watches its listener with a socket notifier.
// ReleaseFolder takes the notifier and then the entry away again.
struct Hold {
    std::filesystem::path folder;
    std::unique_ptr<folderlock::FolderLock> lock;
    QPointer<QSocketNotifier> notifier;
    std::function<void()> onCall;
};

std::map<std::string, Hold>& holds() {
    static std::map<std::string, Hold> all;
    return all;
}

bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    // The error code overload returns false instead of throwing, so a folder that cannot be
    // examined matches only an equal path.
    return a == b || std::filesystem::equivalent(a, b, ec);
}

} // namespace

FolderClaim HoldFolder(const std::filesystem::path& folder, const std::string& lockFile,
                       std::function<void()> onCall) {
    auto& all = holds();
    if (auto it = all.find(lockFile); it != all.end()) {
        if (sameFolder(it->second.folder, folder)) {
            // The lock and its notifier stay as they are; only the callback changes.
            it->second.onCall = std::move(onCall);
            return {folderlock::Outcome::Held, {}, {}};
        }
        ReleaseFolder(lockFile);
    }
    auto lock = std::make_unique<folderlock::FolderLock>(
        folder, lockFile, folderlock::RuntimeFolderFromEnvironment());
    static bool noted = false;
    FolderClaim claim{lock->outcome(), lock->problem(), noted ? std::string() : lock->note()};
    noted = noted || !claim.note.empty();
    if (claim.outcome != folderlock::Outcome::Held)
        return claim;
    Hold& hold = all[lockFile];
    hold.folder = folder;
    hold.onCall = std::move(onCall);
    if (lock->listener() >= 0) {
        hold.notifier = new QSocketNotifier(lock->listener(), QSocketNotifier::Read,
                                            QCoreApplication::instance());
        // Captures the name and looks the entry up at each call, so a callback replaced later is
        // the one that runs. It is copied first, so replacing the stored one meanwhile does not
        // destroy the running function.
        QObject::connect(hold.notifier, &QSocketNotifier::activated, [lockFile] {
            auto it = holds().find(lockFile);
            if (it == holds().end() || it->second.lock->takeCalls() == 0)
                return;
            // Asked several times at once, it comes forward once.
            if (auto call = it->second.onCall)
                call();
        });
    }
    // The handler above uses this lock, but runs from the event loop, after this line.
    hold.lock = std::move(lock);
    return claim;
}

void ReleaseFolder(const std::string& lockFile) {
    auto it = holds().find(lockFile);
    if (it == holds().end())
        return;
    delete it->second.notifier.data(); // before its socket closes
    holds().erase(it);
}

} // namespace sys
