// The EWMH side of WindowHints, written with xcb on the X11 window: the
// _NET_WM_STATE atoms are merged into what the window already holds (Qt merges
// its own into them again when it maps the window), _NET_WM_DESKTOP 0xFFFFFFFF
// asks for every workspace, and _NET_WM_STATE_STICKY says the same to managers
// that go by the state alone.
#include "platform/forms/window_hints.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace forms::detail {

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

std::vector<xcb_atom_t> atomsOf(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (r && r->type == XCB_ATOM_ATOM && r->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        atoms.assign(data, data + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return atoms;
}

} // namespace

void writeWindowHints(QWidget& window, const WindowHints& hints) {
    if (hints.inTaskbar && !hints.everyWorkspace)
        return;
    // The offscreen platform answers for X11 too, with no connection of its own.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 && QGuiApplication::platformName() == QLatin1String("xcb")
                              ? x11->connection()
                              : nullptr;
    if (!c)
        return;
    const auto w = static_cast<xcb_window_t>(window.winId());

    const xcb_atom_t netWmState = atom(c, "_NET_WM_STATE");
    std::vector<xcb_atom_t> states = atomsOf(c, w, netWmState);
    auto add = [&](const char* name) {
        xcb_atom_t a = atom(c, name);
        if (a != XCB_ATOM_NONE && std::find(states.begin(), states.end(), a) == states.end())
            states.push_back(a);
    };
    if (!hints.inTaskbar) {
        add("_NET_WM_STATE_SKIP_TASKBAR");
        add("_NET_WM_STATE_SKIP_PAGER");
    }
    if (hints.everyWorkspace) {
        add("_NET_WM_STATE_STICKY");
        const std::uint32_t allDesktops = 0xFFFFFFFF;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_DESKTOP"),
                            XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netWmState, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    xcb_flush(c);
}

} // namespace forms::detail
