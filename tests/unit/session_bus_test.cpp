// SPDX-License-Identifier: GPL-3.0-or-later
// Asking a bus whether it answers: silent, answering, refusing and missing
// sockets, by path, escaped path and abstract name, lists of addresses, and
// transports that are not asked; a silent bus set aside.
#include "files.h"
#include "runtime/session_bus.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace sys {
// Checks askBus and setSilentBusesAside against real Unix sockets, each made by a Listener that
// either leaves its clients waiting or sends one reply. The first test asks about single addresses
// and lists; the other two point DBUS_SESSION_BUS_ADDRESS at a Listener, run the call and look at
// the messages, the callback and the variable afterwards. Those two change the environment of the
// whole process, so they put that variable back before checking anything. PrintTo has to stay in
// the namespace of Bus, because GoogleTest finds it by argument-dependent lookup.
void PrintTo(Bus b, std::ostream* os) {
    // Indexed by the enumerator's value, so the order here has to follow the values of Bus,
    // counted from 0.
    constexpr const char* names[] = {"Answers", "Silent", "Unreachable"};
    *os << names[static_cast<int>(b)];
}
} // namespace sys

namespace {

using namespace std::chrono_literals;
using sys::Bus;

// A listening socket; `answering` replies to the first words as a bus does.
class Listener {
  public:
    // The socket listens by the time the constructor returns, so a test may connect at once. A
    // silent Listener never accepts: the kernel completes the connection from the backlog, and the
    // client then waits for words that do not come.
    Listener(const std::string& name, bool abstract, bool answering) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        // An abstract name starts after a zero byte, which sa{} already supplies; a path starts at
        // byte 0.
        std::memcpy(sa.sun_path + (abstract ? 1 : 0), name.data(), name.size());
        // The extra byte is the closing zero of a path or the leading zero of an abstract name.
        // The exact length matters for the latter, where trailing zeros would count as part of the
        // name.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&sa), length), 0);
        EXPECT_EQ(::listen(fd_, 8), 0);
        if (answering)
            answerer_ = std::thread([this] {
                // Accepts a single client, so an answering Listener serves one question only.
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0)
                    return;
                char words[128];
                if (::recv(c, words, sizeof words, 0) > 0) [[maybe_unused]]
                    auto n = ::send(c, "OK 0123\r\n", 9, MSG_NOSIGNAL);
                ::close(c);
            });
    }
    // Shutting down first wakes a thread still blocked in accept, which then returns; without it
    // the join could wait forever. Closing comes last, so the thread never uses a descriptor
    // number that has been given away again.
    ~Listener() {
        ::shutdown(fd_, SHUT_RDWR);
        if (answerer_.joinable())
            answerer_.join();
        ::close(fd_);
    }
    // The thread holds this and the destructor closes fd_, so the object must be neither copied
    // nor moved.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

  private:
    int fd_ = -1;
    std::thread answerer_;
};

TEST(SessionBus, TellsSilentFromAnsweringAndUnreachable) {
    testsupport::ScratchFolder dir("bus");
    const std::string at = dir.path().string();
    Listener silent(at + "/silent", false, false);
    Listener answering(at + "/answering", false, true);
    Listener abstractSilent(at + "/abstract", true, false);
    Listener escaped(at + "/a-b", false, false);
    {
        // Bound, then closed: connecting is refused.
        Listener gone(at + "/gone", false, false);
    }
    // In a list, an unreachable entry passes the question on to the next, while a silent one
    // settles it. Addresses that are not asked, tcp or unix without a path, count as answering.
    struct Case {
        std::string address;
        std::chrono::milliseconds bound; // long where an answer is awaited
        Bus expected;
    } cases[] = {
        {"unix:path=" + at + "/silent", 50ms, Bus::Silent},
        {"unix:path=" + at + "/silent,guid=0123", 50ms, Bus::Silent},
        {"unix:abstract=" + at + "/abstract", 50ms, Bus::Silent},
        {"unix:path=" + at + "/a%2db", 50ms, Bus::Silent},
        {"unix:path=" + at + "/answering", 30s, Bus::Answers},
        {"unix:path=" + at + "/gone", 30s, Bus::Unreachable},
        {"unix:path=" + at + "/none", 30s, Bus::Unreachable},
        {"unix:path=/dev/null", 30s, Bus::Unreachable},
        {"unix:path=" + at + "/none;unix:path=" + at + "/silent", 50ms, Bus::Silent},
        {"unix:path=" + at + "/silent;unix:path=" + at + "/none", 50ms, Bus::Silent},
        {"tcp:host=localhost,port=1", 50ms, Bus::Answers},
        {"unix:path=" + at + "/none;tcp:host=localhost,port=1", 50ms, Bus::Answers},
        {"unix:guid=0123", 50ms, Bus::Answers},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sys::askBus(c.address, c.bound), c.expected) << c.address;
}

TEST(SessionBus, ASilentBusIsSetAsideAndTold) {
    testsupport::ScratchFolder dir("bus");
    const std::string path = dir.path().string() + "/silent";
    Listener silent(path, false, false);
    const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because setenv may invalidate the text getenv returned; afterwards the pointer serves
    // only to tell unset from empty.
    const std::string kept = before ? before : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    // Another thread may be reading the environment: it is told to finish
    // first, once, and before anything is set.
    int finished = 0;
    std::string seenThen;
    const std::vector<std::string> told = sys::setSilentBusesAside(50ms, [&] {
        ++finished;
        seenThen = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    });
    const std::string now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (before)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Has to stop the test on failure, since told[0] needs an entry.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0],
              "the session bus 'unix:path=" + path + "' does not answer: going on without it");
    // The replacement address must fail at once instead of using up the bound.
    EXPECT_EQ(sys::askBus(now, 30s), Bus::Unreachable) << now;
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(seenThen, "unix:path=" + path);
}

TEST(SessionBus, BusesThatAnswerChangeNothingAndWaitForNothing) {
    testsupport::ScratchFolder dir("bus");
    const std::string path = dir.path().string() + "/answering";
    Listener answering(path, false, true);
    const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string kept = before ? before : "";
    const std::string address = "unix:path=" + path;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    int finished = 0;
    // The bound is generous so that a slow machine is not taken for a silent bus.
    const std::vector<std::string> told = sys::setSilentBusesAside(5s, [&] { ++finished; });
    const std::string now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (before)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(now, address);
    EXPECT_EQ(finished, 0);
}

} // namespace
