// SPDX-License-Identifier: GPL-3.0-or-later
// Asking the window manager for the focus, one window at a time. Two requests
// in flight at once race at the manager, which may act on them in any order
// (xfwm4 under load has left the keyboard with the first window while naming
// the second active); and a window that never took the focus is not raised
// where raising follows the focus (i3's floating windows). So each request
// waits until the manager has made the window asked for before active, or has
// let that request go for a while.
#pragma once

class QWidget;

namespace forms::detail {

// Brings the top-level window w forward with the focus: at once without a
// window manager, after the requests asked for before it under one.
void activate(QWidget& w);

} // namespace forms::detail
