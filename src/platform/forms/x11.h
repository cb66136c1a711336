// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own X connection and the few requests the engine makes on it directly.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace forms::detail::x11 {

// Qt's connection to the X server; null on any other platform (the offscreen
// one answers for X11 too, with no connection of its own).
xcb_connection_t* connection();

// The atoms of the names, in order, asked for together; XCB_ATOM_NONE for any
// the server did not give.
std::vector<xcb_atom_t> atoms(xcb_connection_t* c, std::initializer_list<const char*> names);

// A property of 32-bit items; empty when the window has none of that type.
std::vector<std::uint32_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                    xcb_atom_t type, std::uint32_t items);

} // namespace forms::detail::x11
