// SPDX-License-Identifier: GPL-3.0-or-later
// What a window says to the window manager beyond Qt's window flags: whether
// task bars and pagers list it, whether it shows on every workspace. Window
// managers read these when the window is mapped, so they are written on the
// native window just before it is shown; off X11 (offscreen, Wayland) nothing
// is written.
#pragma once

class QWidget;

namespace forms::detail {

struct WindowHints {
    bool inTaskbar = true;       // listed in task bars and pagers
    bool everyWorkspace = false; // shown on every workspace
};

// Creates the native window if need be; call before the window is mapped.
void writeWindowHints(QWidget& window, const WindowHints& hints);

} // namespace forms::detail
