// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/session_bus.h"

#include "runtime/messages.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sys {

namespace {

using Clock = std::chrono::steady_clock;

// A value of an address, its %XX escapes undone.
std::string unescape(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Both digits must lie inside the value: "%2F" turns into "/", while a "%2" at the very
        // end is kept as it stands.
        if (v[i] == '%' && i + 2 < v.size()) {
            out += char(std::strtol(std::string(v.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += v[i];
        }
    }
    return out;
}

// The socket address of a "unix:path=..." or "unix:abstract=..." entry.
bool unixAddress(std::string_view entry, sockaddr_un& sa, socklen_t& length) {
    if (entry.substr(0, 5) != "unix:")
        return false;
    entry.remove_prefix(5);
    // Walks the comma-separated pairs until the first path or abstract key; other keys, such as
    // guid, are passed over.
    while (!entry.empty()) {
        const std::size_t comma = entry.find(',');
        const std::string_view pair = entry.substr(0, comma);
        entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = pair.substr(0, eq);
        if (key != "path" && key != "abstract")
            continue;
        const std::string value = unescape(pair.substr(eq + 1));
        // An abstract name starts after a nul byte in sun_path[0], which the zeroing of sa below
        // provides.
        const std::size_t at = key == "abstract" ? 1 : 0;
        // Refusing equality as well leaves a path room for its closing nul.
        if (value.size() + at >= sizeof sa.sun_path)
            return false;
        sa = {};
        sa.sun_family = AF_UNIX;
        std::memcpy(sa.sun_path + at, value.data(), value.size());
        // A path's length takes in its closing nul. An abstract name ends where the length says,
        // so a nul counted there would become part of the name. "/tmp/b" gives offset + 0 + 6 + 1
        // as a path and offset + 1 + 6 + 0 as an abstract name.
        length = socklen_t(offsetof(sockaddr_un, sun_path) + at + value.size() + (at ? 0 : 1));
        return true;
    }
    return false;
}

// Waits for `events` on fd until the deadline; false when it passed.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Worked out afresh on each round, so interrupted polls do not stretch the wait. Rounding
        // up turns a last 0.4 ms into 1 rather than 0, which would count as passed too early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, int(left));
        // A hang-up or error on the socket also counts as ready; the send or recv that follows
        // finds out which it was.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return true; // told by the read or write that follows
    }
}

Bus ask(const sockaddr_un& sa, socklen_t length, Clock::time_point deadline) {
    // Non-blocking, so that neither connect nor the calls after it can outlast the deadline;
    // waitFor does the waiting.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Without a socket nothing was learnt about the bus, and Answers makes the callers leave its
    // address alone.
    if (fd < 0)
        return Bus::Answers;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), length) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return Bus::Unreachable;
        if (!waitFor(fd, POLLOUT, deadline))
            return Bus::Silent;
    }
    // The first words of every D-Bus client: a nul byte, then the user it
    // runs as, its number's digits in hex.
    std::string hello(1, '\0');
    hello += "AUTH EXTERNAL ";
    // User 1000 is sent as 31303030, the character codes of its four digits.
    for (const char c : std::to_string(::getuid())) {
        static const char hex[] = "0123456789abcdef";
        hello += hex[(unsigned char)c >> 4];
        hello += hex[c & 15];
    }
    hello += "\r\n";
    // MSG_NOSIGNAL turns a peer that has hung up into an error return; otherwise SIGPIPE would by
    // default end the program.
    if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size()))
        return Bus::Unreachable;
    if (!waitFor(fd, POLLIN, deadline))
        return Bus::Silent;
    char reply[64];
    // What the reply says does not matter, so a rejection counts as an answer too. Zero bytes mean
    // that the peer closed the connection.
    return ::recv(fd, reply, sizeof reply, 0) > 0 ? Bus::Answers : Bus::Unreachable;
}

} // namespace

Bus askBus(const std::string& address, std::chrono::milliseconds bound) {
    // One deadline for the whole list, so more entries do not make a longer wait.
    const Clock::time_point deadline = Clock::now() + bound;
    std::string_view rest(address);
    // The D-Bus library takes the first entry it can connect to.
    while (!rest.empty()) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view entry = rest.substr(0, semicolon);
        rest =
            semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        sockaddr_un sa{};
        socklen_t length = 0;
        // An entry that cannot be turned into a socket address ends the search as Answers: the
        // library might still connect to it, so the entries after it decide nothing.
        if (!unixAddress(entry, sa, length))
            return Bus::Answers;
        const Bus bus = ask(sa, length, deadline);
        // Silent ends the search as well, since the library would stay with the entry that took
        // its connection.
        if (bus != Bus::Unreachable)
            return bus;
    }
    return Bus::Unreachable;
}

std::vector<std::string> setSilentBusesAside(std::chrono::milliseconds bound,
                                             const std::function<void()>& beforeChange) {
    std::vector<std::string> told;
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"}) {
        const char* address = std::getenv(name);
        // Each variable gets the full bound, so two silent buses can take 3 seconds with the
        // default of 1500 ms.
        if (!address || !*address || askBus(address, bound) != Bus::Silent)
            continue;
        // Built before setenv, because address points into the environment that setenv changes.
        told.push_back(std::string(name[0] == 'D' ? "the session bus" : "the accessibility bus") +
                       " '" + messages::printable(address) +
                       "' does not answer: going on without it");
        // The size is 1 just after the first silent bus is added, which is what limits the
        // callback to one run.
        if (told.size() == 1 && beforeChange)
            beforeChange();
        // Not a socket: refused at once.
        setenv(name, "unix:path=/dev/null", 1);
    }
    return told;
}

} // namespace sys
