// SPDX-License-Identifier: GPL-3.0-or-later
// Asking the window manager for the focus. One event may bring several
// windows forward (the start window's Clock: the strip, then its setup
// window; the start: About, then the start window); the one asked for last is
// the one meant. The requests go out one after the other, and a manager may
// act on an earlier one after it has focused the last window: xfwm4 under
// load reads both requests before it has seen the focus of the first move,
// takes the last request for a window that has the focus already, and leaves
// the keyboard on the earlier window. When the focus lands on such an earlier
// window without the user, the window meant is asked for again.
#pragma once

class QWidget;

namespace forms::detail {

// Brings the top-level window w forward with the focus.
void activate(QWidget& w);

} // namespace forms::detail
