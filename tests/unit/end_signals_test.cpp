// SPDX-License-Identifier: GPL-3.0-or-later
// The end on a signal: the user-interface thread is asked first; when it does
// not end the program in time, the waiting thread writes the last words,
// after any save that is running, and exits with the planned status. Each
// case runs in a child process of its own (the signals stay blocked there).
#include "runtime/end_signals.h"
#include "runtime/exit_status.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

void say(const char* text) {
    [[maybe_unused]] auto n = ::write(2, text, std::char_traits<char>::length(text));
}

[[noreturn]] void busyForever() {
    for (;;)
        std::this_thread::sleep_for(1s);
}

std::atomic<int> asked{0};

sys::EndSignals::Plan plan(int status, std::chrono::milliseconds grace) {
    return {.askToEnd = [] { ++asked; }, .exitStatus = status, .grace = grace};
}

void waitUntilAsked() {
    while (asked == 0)
        std::this_thread::sleep_for(1ms);
}

const char* name(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    default:
        return "SIGQUIT";
    }
}

class EndSignalsTest : public testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EndSignalsTest, EachSignalAsksTheUserInterfaceFirstAndItsNormalEndWins) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        EXPECT_EXIT(
            {
                sys::blockEndSignals();
                sys::keepLastWords([] {
                    say("last words\n");
                    return true;
                });
                {
                    sys::EndSignals ending(plan(1, 60s));
                    ::kill(::getpid(), signal);
                    waitUntilAsked();
                    say("ended normally\n");
                }
                std::_Exit(42);
            },
            testing::ExitedWithCode(42), "^ended normally\n$")
            << name(signal);
    }
}

TEST_F(EndSignalsTest, ABusyUserInterfaceLeavesTheLastWordsToTheWaitingThread) {
    struct Case {
        int signal;
        int status;
    } cases[] = {{SIGTERM, 0}, {SIGHUP, 0}, {SIGINT, 0}, {SIGQUIT, 0}, {SIGINT, 1}};
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                sys::blockEndSignals();
                sys::keepLastWords([] {
                    say("first words\n");
                    return true;
                });
                sys::keepLastWords([] {
                    say("last words\n");
                    return true;
                });
                sys::EndSignals ending(plan(c.status, 20ms));
                ::kill(::getpid(), c.signal);
                busyForever();
            },
            testing::ExitedWithCode(c.status), "^last words\n$")
            << name(c.signal) << " " << c.status;
    }
}

TEST_F(EndSignalsTest, TheLastWordsWaitForASaveThatIsRunningAndNoSaveStartsAfterThem) {
    EXPECT_EXIT(
        {
            sys::blockEndSignals();
            sys::keepLastWords([] {
                say("last words\n");
                return true;
            });
            sys::EndSignals ending(plan(3, 20ms));
            {
                sys::SavingNow saving;
                ::kill(::getpid(), SIGTERM);
                waitUntilAsked();
                std::this_thread::sleep_for(200ms); // well past the grace period
                say("saved\n");
            }
            sys::SavingNow next; // waits for the end
            say("saved again\n");
            busyForever();
        },
        testing::ExitedWithCode(3), "^saved\nlast words\n$");
}

TEST_F(EndSignalsTest, WithNoLastWordsNothingIsWritten) {
    EXPECT_EXIT(
        {
            sys::blockEndSignals();
            sys::keepLastWords([] {
                say("last words\n");
                return true;
            });
            sys::keepLastWords({});
            sys::EndSignals ending(plan(5, 20ms));
            ::kill(::getpid(), SIGTERM);
            busyForever();
        },
        testing::ExitedWithCode(5), "^$");
}

// nohup, or a background job of a script: what the program was started with
// ignoring it goes on ignoring.
TEST_F(EndSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            sys::blockEndSignals();
            sigset_t blocked;
            pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
            std::_Exit(
                (sigismember(&blocked, SIGHUP) ? 1 : 0) + (sigismember(&blocked, SIGTERM) ? 2 : 0) +
                (sigismember(&blocked, SIGINT) ? 4 : 0) + (sigismember(&blocked, SIGQUIT) ? 8 : 0));
        },
        testing::ExitedWithCode(2 + 4 + 8), "");
}

// An end that cannot wait for the windows (Qt refused a thread) writes the
// last words from the calling thread and exits with the status it names.
TEST_F(EndSignalsTest, AnEndWithLastWordsWritesThemAndExits) {
    EXPECT_EXIT(
        {
            sys::keepLastWords([] {
                say("last words\n");
                return true;
            });
            sys::endWithLastWords(exit_status::Refused);
        },
        testing::ExitedWithCode(exit_status::Refused), "^last words\n$");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitized = true;
#else
constexpr bool addressSanitized = false;
#endif

// Limits the address space to a megabyte more than is mapped now: less than
// a thread's stack.
bool leaveAMegabyte() {
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    const rlim_t size = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (1 << 20);
    const rlimit limit{size, size};
    return pages > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// Without address space for the waiting thread's stack, the thread cannot
// start, and the program hears why instead of trusting a thread that is not.
TEST_F(EndSignalsTest, AWaitingThreadThatCannotStartSaysWhy) {
    if (addressSanitized)
        GTEST_SKIP() << "the address sanitizer reserves the address space this limit takes away";
    EXPECT_EXIT(
        {
            sys::blockEndSignals();
            if (!leaveAMegabyte())
                std::_Exit(100);
            sys::EndSignals ending(plan(5, 20ms));
            std::_Exit(ending.startError() == EAGAIN ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

// A settings file the last words could not write is no success: the end
// says so by its status, whatever the plan's.
TEST_F(EndSignalsTest, LastWordsThatCannotBeWrittenEndWithCannotWrite) {
    EXPECT_EXIT(
        {
            sys::blockEndSignals();
            sys::keepLastWords([] {
                say("not written\n");
                return false;
            });
            sys::EndSignals ending(plan(0, 20ms));
            ::kill(::getpid(), SIGTERM);
            busyForever();
        },
        testing::ExitedWithCode(exit_status::CannotWrite), "^not written\n$");
}

TEST_F(EndSignalsTest, LastWordsWrittenNowTellWhetherTheyWere) {
    for (const bool written : {true, false}) {
        EXPECT_EXIT(
            {
                sys::keepLastWords([written] {
                    say("last words\n");
                    return written;
                });
                std::_Exit(sys::writeLastWords() ? 10 : 11);
            },
            testing::ExitedWithCode(written ? 10 : 11), "^last words\n$")
            << written;
    }
}
