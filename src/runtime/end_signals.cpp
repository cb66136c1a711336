// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/end_signals.h"

#include "runtime/exit_status.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace sys {

namespace {

constexpr int Ending[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The signals blockEndSignals() took over.
sigset_t& taken() {
    static sigset_t set = [] {
        sigset_t s;
        sigemptyset(&s);
        return s;
    }();
    return set;
}

// Never destroyed: the last words may be written from an atexit handler,
// after static objects have gone.
std::mutex& wordsLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::function<bool()>& lastWords() {
    static auto* words = new std::function<bool()>;
    return *words;
}
// Recursive: the words may be asked for from inside a save on the same
// thread (a display lost while it wrote), which must not wait for itself.
std::recursive_mutex& savingLock() {
    static auto* m = new std::recursive_mutex;
    return *m;
}
// Set once the last words are on their way: a save that would start then
// waits for the end instead of competing for the lock.
std::atomic<bool> lastWordsBegun{false};

void giveBack() {
    pthread_sigmask(SIG_UNBLOCK, &taken(), nullptr);
}

} // namespace

void blockEndSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : Ending) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaddset(&set, s);
    }
    taken() = set;
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

EndSignals::EndSignals(Plan plan) : plan_(std::move(plan)) {
    signals_ = ::signalfd(-1, &taken(), SFD_CLOEXEC);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    if (signals_ < 0 || stop_ < 0)
        startError_ = errno;
    try {
        if (signals_ >= 0 && stop_ >= 0)
            thread_ = std::thread([this] { wait(); });
    } catch (const std::system_error& e) {
        startError_ = e.code().value();
    }
    // Without the thread the signals must not stay blocked: they end the
    // program the default way instead of not at all.
    if (!thread_.joinable())
        giveBack();
}

EndSignals::~EndSignals() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(stop_, &one, sizeof one);
        thread_.join();
    }
    if (signals_ >= 0)
        ::close(signals_);
    if (stop_ >= 0)
        ::close(stop_);
}

void EndSignals::wait() {
    using Clock = std::chrono::steady_clock;
    pollfd fds[2] = {{signals_, POLLIN, 0}, {stop_, POLLIN, 0}};
    std::optional<Clock::time_point> deadline;
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            timeout = left > 0 ? static_cast<int>(left) : 0;
        }
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (ready == 0)
            endWithoutTheLoop();
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            [[maybe_unused]] auto n = ::read(signals_, &info, sizeof info);
            // One request is enough; more signals meanwhile change nothing.
            if (!deadline) {
                deadline = Clock::now() + plan_.grace;
                plan_.askToEnd();
            }
        }
    }
}

void EndSignals::endWithoutTheLoop() {
    const bool written = writeLastWords();
    ::_exit(written ? plan_.exitStatus : exit_status::CannotWrite);
}

bool writeLastWords() {
    // A save that is running writes what the last words would: it is let
    // finish, since cutting it short would lose it.
    lastWordsBegun = true;
    savingLock().lock();
    std::function<bool()> words;
    {
        std::lock_guard<std::mutex> g(wordsLock());
        words = lastWords();
    }
    bool written = true;
    if (words) {
        try {
            written = words();
        } catch (...) {
            written = false;
        }
    }
    // The saving lock stays held: no save starts while the process goes.
    return written;
}

void endWithLastWords(int status) {
    writeLastWords();
    ::_exit(status);
}

void keepLastWords(std::function<bool()> words) {
    std::lock_guard<std::mutex> g(wordsLock());
    lastWords().swap(words);
}

SavingNow::SavingNow() {
    while (lastWordsBegun)
        ::pause(); // the process ends meanwhile
    savingLock().lock();
}

SavingNow::~SavingNow() {
    savingLock().unlock();
}

} // namespace sys
