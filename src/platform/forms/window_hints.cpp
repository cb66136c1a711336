// SPDX-License-Identifier: GPL-3.0-or-later
// The EWMH side of WindowHints, written with xcb on the X11 window: the
// _NET_WM_STATE atoms are merged into what the window already holds (Qt merges
// its own into them again when it maps the window), _NET_WM_DESKTOP 0xFFFFFFFF
// asks for every workspace, and _NET_WM_STATE_STICKY says the same to managers
// that go by the state alone.
#include "platform/forms/window_hints.h"
#include "platform/forms/x11.h"

#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace forms::detail {

namespace {

struct Atoms {
    xcb_atom_t state, skipTaskbar, skipPager, sticky, desktop;
};

const Atoms& atoms(xcb_connection_t* c) {
    static const Atoms a = [c] {
        const auto found =
            x11::atoms(c, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY", "_NET_WM_DESKTOP"});
        return Atoms{found[0], found[1], found[2], found[3], found[4]};
    }();
    return a;
}

} // namespace

void writeWindowHints(QWidget& window, const WindowHints& hints) {
    if (hints.inTaskbar && !hints.everyWorkspace)
        return;
    xcb_connection_t* c = x11::connection();
    if (!c)
        return;
    const auto w = static_cast<xcb_window_t>(window.winId());

    const Atoms& a = atoms(c);
    std::vector<xcb_atom_t> states = x11::property(c, w, a.state, XCB_ATOM_ATOM, 1024);
    auto add = [&](xcb_atom_t state) {
        if (state != XCB_ATOM_NONE &&
            std::find(states.begin(), states.end(), state) == states.end())
            states.push_back(state);
    };
    if (!hints.inTaskbar) {
        add(a.skipTaskbar);
        add(a.skipPager);
    }
    if (hints.everyWorkspace) {
        add(a.sticky);
        const std::uint32_t allDesktops = 0xFFFFFFFF;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.desktop, XCB_ATOM_CARDINAL, 32, 1,
                            &allDesktops);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    xcb_flush(c);
}

} // namespace forms::detail
