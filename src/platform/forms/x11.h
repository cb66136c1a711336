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

// Pixels put straight into one window as Qt's backing store would put them,
// for a painter that keeps the backing store's image up to date itself: rows
// of 32-bit 0xAARRGGBB words, which the window takes as they are.
class WindowPixels {
  public:
    WindowPixels() = default;
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;
    ~WindowPixels();

    // Whether `window` takes such rows as they are: 24 or 32 bits of depth
    // kept in 32-bit words, red above green above blue, in this machine's
    // byte order. Asks the server the first time for each window.
    bool takes(xcb_connection_t* c, xcb_window_t window);
    // After takes(): the rows, `width` words each, put at x, y of the
    // window; flush() sends what was put. False, with nothing put, for a
    // row longer than a request can carry.
    bool put(int x, int y, int width, int height, const std::uint8_t* rows);
    void flush();

  private:
    void release();
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    std::uint8_t depth_ = 0;
    std::uint32_t largest_ = 0; // bytes of pixels a request may carry
    bool takes_ = false;
};

} // namespace forms::detail::x11
