// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/x11.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace forms::detail::x11 {

xcb_connection_t* connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::vector<xcb_atom_t> atoms(xcb_connection_t* c, std::initializer_list<const char*> names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : names)
        cookies.push_back(
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    std::vector<xcb_atom_t> found;
    for (xcb_intern_atom_cookie_t cookie : cookies) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
        found.push_back(r ? r->atom : xcb_atom_t(XCB_ATOM_NONE));
        std::free(r);
    }
    return found;
}

std::vector<std::uint32_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                    xcb_atom_t type, std::uint32_t items) {
    std::vector<std::uint32_t> out;
    auto cookie = xcb_get_property(c, 0, w, name, type, 0, items);
    if (auto* r = xcb_get_property_reply(c, cookie, nullptr)) {
        if (r->type == type && r->format == 32) {
            auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
    }
    return out;
}

} // namespace forms::detail::x11
