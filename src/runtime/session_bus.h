// SPDX-License-Identifier: GPL-3.0-or-later
// The session bus and the accessibility bus, asked whether they answer before
// Qt leans on them: Qt's D-Bus thread authenticates without a bound, and the
// window being shown waits for it, so a bus that takes the connection and
// never answers would keep every window from showing, for ever.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace sys {

enum class Bus {
    Answers,    // it began the conversation (or could not be asked)
    Silent,     // it took the connection and said nothing within the bound
    Unreachable // nothing there: the D-Bus library fails at once, as Qt copes
};

// Asks the first bus of a D-Bus address (unix:path= or unix:abstract=; other
// transports are not asked) to authenticate, waiting at most `bound`.
Bus askBus(const std::string& address, std::chrono::milliseconds bound);

// How long a bus on this machine may take to begin: a running one answers in
// well under a millisecond.
inline constexpr std::chrono::milliseconds BusBound{1500};

// DBUS_SESSION_BUS_ADDRESS and AT_SPI_BUS_ADDRESS, each asked; one that is
// silent is replaced by an address that refuses at once, so that the windows
// show without it. Returns the lines to tell, one for each bus set aside.
// beforeChange runs once before the first change: where another thread may be
// reading the environment meanwhile, it waits for that thread to finish.
std::vector<std::string> setSilentBusesAside(std::chrono::milliseconds bound = BusBound,
                                             const std::function<void()>& beforeChange = {});

} // namespace sys
