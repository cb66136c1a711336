// SPDX-License-Identifier: GPL-3.0-or-later
// The lock on a folder: one holder at a time however the folder is named,
// calls that reach the holder, a killed holder that leaves the folder free,
// and folders where no lock can be had.
#include "files.h"
#include "runtime/folder_lock.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using folderlock::FolderLock;
using folderlock::Outcome;

constexpr const char* LockFile = "CLOCK.LCK";

class FolderLockTest : public testing::Test {
  protected:
    static bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
    }

    testsupport::ScratchFolder scratch_{"marne-lock"};
    fs::path dir_ = scratch_.path();
};

TEST_F(FolderLockTest, OneHolderAtATimeAndCallsReachIt) {
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path&)> first;  // the folder as the holder names it
        std::function<fs::path(const fs::path&)> second; // as the others name it
    };
    const Case cases[] = {
        {"one folder", [](const fs::path& d) { return d; }, [](const fs::path& d) { return d; }},
        {"a folder not made yet", [](const fs::path& d) { return d / "new" / "marne"; },
         [](const fs::path& d) { return d / "new" / "marne"; }},
        {"a path longer than a socket path can be",
         [](const fs::path& d) { return d / std::string(200, 'x') / std::string(100, 'y'); },
         [](const fs::path& d) { return d / std::string(200, 'x') / std::string(100, 'y'); }},
        {"the folder reached through a link",
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             fs::create_directory_symlink(d / "real", d / "link");
             return d / "real";
         },
         [](const fs::path& d) { return d / "link"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path case_dir = dir_ / std::to_string(&c - cases);
        fs::create_directory(case_dir);
        const fs::path first = c.first(case_dir);
        const fs::path other = c.second(case_dir);
        auto holder = std::make_unique<FolderLock>(first, LockFile);
        ASSERT_EQ(holder->outcome(), Outcome::Held);
        ASSERT_GE(holder->listener(), 0);
        EXPECT_FALSE(readable(holder->listener()));
        EXPECT_EQ(holder->takeCalls(), 0);

        EXPECT_EQ(FolderLock(other, LockFile).outcome(), Outcome::HeldElsewhere);
        EXPECT_EQ(FolderLock(other, LockFile).outcome(), Outcome::HeldElsewhere);
        EXPECT_TRUE(readable(holder->listener()));
        EXPECT_EQ(holder->takeCalls(), 2);
        EXPECT_EQ(holder->takeCalls(), 0);

        // Let go, the folder is the next one's, and calls reach that one.
        holder.reset();
        FolderLock next(other, LockFile);
        EXPECT_EQ(next.outcome(), Outcome::Held);
        EXPECT_EQ(FolderLock(first, LockFile).outcome(), Outcome::HeldElsewhere);
        EXPECT_EQ(next.takeCalls(), 1);
        EXPECT_TRUE(fs::is_regular_file(other / LockFile));
    }
}

// A holder in another process hears the call; killed with SIGKILL, it leaves
// the folder to the next.
TEST_F(FolderLockTest, AKilledHolderLeavesTheFolderFree) {
    int up[2], calls[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(calls), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FolderLock held(dir_, LockFile);
        char ok = held.outcome() == Outcome::Held ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write(up[1], &ok, 1);
        pollfd p{held.listener(), POLLIN, -1};
        ::poll(&p, 1, 10000);
        char count = char('0' + held.takeCalls());
        n = ::write(calls[1], &count, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0, count = 0;
    ASSERT_EQ(::read(up[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    EXPECT_EQ(FolderLock(dir_, LockFile).outcome(), Outcome::HeldElsewhere);
    ASSERT_EQ(::read(calls[0], &count, 1), 1);
    EXPECT_EQ(count, '1');

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    FolderLock next(dir_, LockFile);
    EXPECT_EQ(next.outcome(), Outcome::Held);
    EXPECT_GE(next.listener(), 0);
    EXPECT_EQ(FolderLock(dir_, LockFile).outcome(), Outcome::HeldElsewhere);
    EXPECT_EQ(next.takeCalls(), 1);
    for (int fd : {up[0], up[1], calls[0], calls[1]})
        ::close(fd);
}

TEST_F(FolderLockTest, WhereNoLockCanBeHadTheFolderIsUnguarded) {
    std::ofstream(dir_ / "file") << "not a folder";
    fs::create_directory(dir_ / "taken");
    fs::create_directory(dir_ / "taken" / LockFile); // a folder where the lock file goes
    for (const fs::path& folder : {dir_ / "file", dir_ / "file" / "below", dir_ / "taken"}) {
        SCOPED_TRACE(folder);
        FolderLock lock(folder, LockFile);
        EXPECT_EQ(lock.outcome(), Outcome::Unguarded);
        EXPECT_EQ(lock.listener(), -1);
        EXPECT_EQ(lock.takeCalls(), 0);
    }
}

} // namespace
