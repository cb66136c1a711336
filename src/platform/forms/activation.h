// SPDX-License-Identifier: GPL-3.0-or-later
// Asking the window manager for the focus. One event may bring several
// windows forward (the start window's Clock: the strip, then its setup
// window; the start: About, then the start window); the one asked for last is
// the one meant. The requests go out one after the other, and a manager may
// act on an earlier one after it has focused the last window: xfwm4 under
// load reads both requests before it has seen the focus of the first move,
// takes the last request for a window that has the focus already, and leaves
// the keyboard on the earlier window. The manager hands that window the focus
// with the time of our request for it, no later than the time with which it
// focused the window meant: a choice the user made through the manager (a
// task bar, a key it keeps) carries a later time. On such a stale hand-over
// the window meant is asked for again.
#pragma once

#include <cstdint>

class QWidget;

namespace forms::detail {

// Brings the top-level window w forward with the focus.
void activate(QWidget& w);

// The manager handing w the focus at a server time (WM_TAKE_FOCUS); read from
// the X connection, told by window tests where there is none.
void managerGaveFocus(QWidget& w, std::uint32_t time);

} // namespace forms::detail
