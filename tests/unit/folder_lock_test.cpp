// SPDX-License-Identifier: GPL-3.0-or-later
// The lock on a folder: one holder at a time however the folder is named,
// calls that reach the holder, a killed holder that leaves the folder free,
// lock files that are no files to lock, a deleted lock file, a flood of
// calls, and what is left without a private runtime folder.
#include "files.h"
#include "runtime/folder_lock.h"
#include "users.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace folderlock {
// Outcomes by name in failure messages.
void PrintTo(Outcome o, std::ostream* os) {
    constexpr const char* names[] = {"Held", "HeldElsewhere", "Unanswered", "Refused", "Unguarded"};
    *os << names[static_cast<int>(o)];
}
} // namespace folderlock

namespace {

namespace fs = std::filesystem;
using folderlock::FolderLock;
using folderlock::Outcome;

constexpr const char* LockFile = "CLOCK.LCK";

class FolderLockTest : public testing::Test {
  protected:
    FolderLockTest() {
        fs::create_directory(run_);
        fs::permissions(run_, fs::perms::owner_all, fs::perm_options::replace);
    }

    static bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
    }

    FolderLock lock(const fs::path& folder) const {
        return FolderLock(folder, LockFile, run_.c_str());
    }
    std::unique_ptr<FolderLock> holder(const fs::path& folder) const {
        return std::make_unique<FolderLock>(folder, LockFile, run_.c_str());
    }

    testsupport::ScratchFolder scratch_{"marne-lock"};
    fs::path dir_ = scratch_.path() / "settings";
    fs::path run_ = scratch_.path() / "run"; // the user's runtime folder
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
        fs::create_directories(case_dir);
        const fs::path first = c.first(case_dir);
        const fs::path other = c.second(case_dir);
        auto held = holder(first);
        ASSERT_EQ(held->outcome(), Outcome::Held);
        ASSERT_GE(held->listener(), 0);
        EXPECT_EQ(held->note(), "");
        EXPECT_FALSE(readable(held->listener()));
        EXPECT_EQ(held->takeCalls(), 0);

        EXPECT_EQ(lock(other).outcome(), Outcome::HeldElsewhere);
        EXPECT_EQ(lock(other).outcome(), Outcome::HeldElsewhere);
        EXPECT_TRUE(readable(held->listener()));
        EXPECT_EQ(held->takeCalls(), 2);
        EXPECT_EQ(held->takeCalls(), 0);

        // Let go, the folder is the next one's, and calls reach that one.
        held.reset();
        FolderLock next = lock(other);
        EXPECT_EQ(next.outcome(), Outcome::Held);
        EXPECT_EQ(lock(first).outcome(), Outcome::HeldElsewhere);
        EXPECT_EQ(next.takeCalls(), 1);
        EXPECT_TRUE(fs::is_regular_file(other / LockFile));
    }
}

// A holder in another process hears the call; killed with SIGKILL, it leaves
// the folder to the next, stale socket and all.
TEST_F(FolderLockTest, AKilledHolderLeavesTheFolderFree) {
    int up[2], calls[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(calls), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FolderLock held = lock(dir_);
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
    EXPECT_EQ(lock(dir_).outcome(), Outcome::HeldElsewhere);
    ASSERT_EQ(::read(calls[0], &count, 1), 1);
    EXPECT_EQ(count, '1');

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    FolderLock next = lock(dir_);
    EXPECT_EQ(next.outcome(), Outcome::Held);
    EXPECT_GE(next.listener(), 0);
    EXPECT_EQ(lock(dir_).outcome(), Outcome::HeldElsewhere);
    EXPECT_EQ(next.takeCalls(), 1);
    for (int fd : {up[0], up[1], calls[0], calls[1]})
        ::close(fd);
}

TEST_F(FolderLockTest, WhereNoFolderCanBeHadTheFolderIsUnguarded) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "file") << "not a folder";
    for (const fs::path& folder : {dir_ / "file", dir_ / "file" / "below"}) {
        SCOPED_TRACE(folder);
        FolderLock l = lock(folder);
        EXPECT_EQ(l.outcome(), Outcome::Unguarded);
        EXPECT_EQ(l.listener(), -1);
        EXPECT_EQ(l.takeCalls(), 0);
    }
}

// Whatever stands where the lock file goes and is no regular file of the
// user's is named and left alone, and keeps the folder from this process,
// which lets go of everything else.
TEST_F(FolderLockTest, ALockFileThatIsNoFileOfTheUsersIsRefused) {
    fs::create_directories(dir_);
    const fs::path lockPath = dir_ / LockFile;
    const fs::path target = scratch_.path() / "target";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string why;
    };
    std::vector<Case> cases = {
        {"a dangling link", [&] { fs::create_symlink(target, lockPath); }, "a symbolic link"},
        {"a link to a file of the user",
         [&] {
             testsupport::writeFile(target, "kept");
             fs::create_symlink(target, lockPath);
         },
         "a symbolic link"},
        {"a folder", [&] { fs::create_directory(lockPath); }, "a directory"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lockPath.c_str(), 0600), 0); }, "a FIFO"},
        {"a socket",
         [&] {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             ASSERT_LT(lockPath.string().size(), sizeof a.sun_path);
             lockPath.string().copy(a.sun_path, sizeof a.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             ::close(s);
         },
         "a socket"},
    };
    if (::geteuid() == 0)
        cases.push_back({"a file of another user",
                         [&] {
                             testsupport::writeFile(lockPath, "");
                             ASSERT_EQ(::chown(lockPath.c_str(), testsupport::nobodyUid(),
                                               testsupport::nobodyGid()),
                                       0);
                         },
                         "belongs to user nobody"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(lockPath);
        fs::remove(target);
        c.plant();
        const bool kept = fs::exists(target);
        {
            FolderLock l = lock(dir_);
            EXPECT_EQ(l.outcome(), Outcome::Refused);
            EXPECT_EQ(l.problem(), "cannot lock " + lockPath.string() + ": it " +
                                       (c.why.rfind("belongs", 0) == 0 ? "" : "is ") + c.why);
            EXPECT_EQ(l.listener(), -1);
            EXPECT_EQ(fs::exists(target), kept) << "created where the link points";
            if (kept) {
                EXPECT_EQ(testsupport::readFile(target), "kept");
            }
        }
        fs::remove_all(lockPath);
        EXPECT_EQ(lock(dir_).outcome(), Outcome::Held) << "something was not let go";
    }
}

// The runtime folder still answers for the folder when its lock file goes.
TEST_F(FolderLockTest, ADeletedLockFileLetsNoSecondHolderIn) {
    auto held = holder(dir_);
    ASSERT_EQ(held->outcome(), Outcome::Held);
    fs::remove(dir_ / LockFile);
    EXPECT_EQ(lock(dir_).outcome(), Outcome::HeldElsewhere);
    EXPECT_EQ(held->takeCalls(), 1);
}

// The lock file held by a process of another user (here a child turned into
// nobody after opening it) is named as theirs.
TEST_F(FolderLockTest, ALockHeldByAnotherUsersProcessIsNamed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    fs::create_directories(dir_);
    testsupport::writeFile(dir_ / LockFile, "");
    testsupport::WaitingChild nobody([&] {
        const int fd = ::open((dir_ / LockFile).c_str(), O_RDONLY);
        return fd >= 0 && testsupport::becomeNobody() && ::flock(fd, LOCK_EX) == 0;
    });
    ASSERT_TRUE(nobody.ready());
    {
        FolderLock l = lock(dir_);
        EXPECT_EQ(l.outcome(), Outcome::Unanswered);
        EXPECT_EQ(l.problem(), "cannot lock " + (dir_ / LockFile).string() +
                                   ": it is held by process " + std::to_string(nobody.pid()) +
                                   " of user nobody");
        EXPECT_EQ(l.listener(), -1);
    }
    nobody.end();
    EXPECT_EQ(lock(dir_).outcome(), Outcome::Held);
}

// The callers check the holder too: a listener of another user where the
// holder's socket goes (made here by a child that turns into nobody between
// bind and listen) is not called forward, and the folder is not taken.
TEST_F(FolderLockTest, AListenerOfAnotherUserIsNoHolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    fs::path guardFile, socketFile; // where a holder keeps them, as one shows
    {
        FolderLock held = lock(dir_);
        ASSERT_EQ(held.outcome(), Outcome::Held);
        for (const auto& e : fs::directory_iterator(run_))
            (e.is_socket() ? socketFile : guardFile) = e.path();
    }
    ASSERT_FALSE(guardFile.empty());
    ASSERT_FALSE(socketFile.empty());
    testsupport::WaitingChild nobody([&] {
        const int guard = ::open(guardFile.c_str(), O_RDWR);
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        socketFile.string().copy(a.sun_path, sizeof a.sun_path - 1);
        ::unlink(socketFile.c_str());
        return guard >= 0 && ::flock(guard, LOCK_EX) == 0 &&
               ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
               testsupport::becomeNobody() && ::listen(s, 16) == 0;
    });
    ASSERT_TRUE(nobody.ready());
    EXPECT_EQ(lock(dir_).outcome(), Outcome::Unanswered);
    nobody.end();
    EXPECT_EQ(lock(dir_).outcome(), Outcome::Held);
}

// Many calls at once are answered a few at a time, each turn short, and all
// of them in the end.
TEST_F(FolderLockTest, AFloodOfCallsIsAnsweredAFewATurn) {
    auto held = holder(dir_);
    ASSERT_EQ(held->outcome(), Outcome::Held);
    constexpr int Callers = 12;
    for (int i = 0; i < Callers; ++i)
        ASSERT_EQ(lock(dir_).outcome(), Outcome::HeldElsewhere);
    const int first = held->takeCalls();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, Callers) << "one turn took every call";
    EXPECT_TRUE(readable(held->listener()));
    int all = first;
    for (int turn = 0; turn < Callers && readable(held->listener()); ++turn)
        all += held->takeCalls();
    EXPECT_EQ(all, Callers);
}

// With no runtime folder of the user's own, the lock file alone keeps the
// folder: the holder is not called (nobody could tell a squatter from it),
// and a second process hears who holds the folder.
TEST_F(FolderLockTest, WithoutAPrivateRuntimeFolderTheLockFileAloneKeepsTheFolder) {
    fs::create_directories(scratch_.path() / "open");
    fs::permissions(scratch_.path() / "open", fs::perms::all, fs::perm_options::replace);
    const std::string missing = (scratch_.path() / "missing").string();
    const std::string open = (scratch_.path() / "open").string();
    const std::string longer = run_.string() + "/" + std::string(120, 'r');
    fs::create_directory(longer);
    fs::permissions(longer, fs::perms::owner_all, fs::perm_options::replace);
    struct Case {
        const char* runtime;
        std::string note;
    };
    const Case cases[] = {
        {nullptr, "XDG_RUNTIME_DIR is not set"},
        {"", "XDG_RUNTIME_DIR is not set"},
        {"run", "XDG_RUNTIME_DIR run is not an absolute path"},
        {missing.c_str(), "XDG_RUNTIME_DIR " + missing + ": " + std::strerror(ENOENT)},
        {open.c_str(), "XDG_RUNTIME_DIR " + open + " is not private to this user (user " +
                           ::getpwuid(::geteuid())->pw_name + ", mode 0777)"},
        {longer.c_str(), "XDG_RUNTIME_DIR " + longer + " is too long a path for a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        FolderLock held(dir_, LockFile, c.runtime);
        ASSERT_EQ(held.outcome(), Outcome::Held);
        EXPECT_EQ(held.note(), c.note);
        EXPECT_EQ(held.listener(), -1);
        FolderLock second(dir_, LockFile, c.runtime);
        EXPECT_EQ(second.outcome(), Outcome::Unanswered);
        EXPECT_EQ(second.problem(), "cannot lock " + (dir_ / LockFile).string() +
                                        ": it is held by process " + std::to_string(::getpid()) +
                                        ", which cannot be called");
    }
}

} // namespace
