// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/x11.h"

#include <QGuiApplication>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace forms::detail::x11 {

// A null result is not kept: while there is no connection, each call goes through the lookup
// again. A different QGuiApplication object also forces a new lookup, so a connection found for an
// earlier one is not handed out.
xcb_connection_t* connection() {
    // Asked on every redraw of the clock: once found, kept for the application.
    static const QGuiApplication* foundFor = nullptr;
    static xcb_connection_t* found = nullptr;
    if (found && qGuiApp == foundFor)
        return found;
    found = nullptr;
    if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb"))
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            found = x11->connection();
    foundFor = qGuiApp;
    return found;
}

// Sends the requests for all names before waiting for the first reply, so a list costs about one
// round trip instead of one per name. The result has the order and length of names, and callers
// index it by position.
std::vector<xcb_atom_t> atoms(xcb_connection_t* c, std::initializer_list<const char*> names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : names)
        cookies.push_back(
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    std::vector<xcb_atom_t> found;
    for (xcb_intern_atom_cookie_t cookie : cookies) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
        // A failed request still fills its slot, so the atoms after it keep their positions.
        found.push_back(r ? r->atom : xcb_atom_t(XCB_ATOM_NONE));
        std::free(r);
    }
    return found;
}

// Reads at most `items` 32-bit values from the start of the property; a longer one is cut there.
// The result is empty when the request fails, the property is missing, or it has another type or
// format, so callers check the size.
std::vector<std::uint32_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                    xcb_atom_t type, std::uint32_t items) {
    std::vector<std::uint32_t> out;
    auto cookie = xcb_get_property(c, 0, w, name, type, 0, items);
    if (auto* r = xcb_get_property_reply(c, cookie, nullptr)) {
        if (r->type == type && r->format == 32) {
            auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            // The length is in bytes: four frame extents arrive as 16, giving 4 values.
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
    }
    return out;
}

namespace {

// The result points into the connection's set-up data, so it must not be freed.
const xcb_visualtype_t* visualOf(const xcb_setup_t* setup, xcb_visualid_t id, std::uint8_t depth) {
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            if (d.data->depth == depth)
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                    if (v.data->visual_id == id)
                        return v.data;
    return nullptr;
}

// A depth of 24 does not settle how a pixel is stored; put() steps by four bytes a pixel, so the
// server's format must say 32 bits.
bool wordsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    return false;
}

} // namespace

WindowPixels::~WindowPixels() {
    // Only while Qt's connection is still the one the context was made on.
    if (c_ && connection() == c_)
        release();
}

void WindowPixels::release() {
    if (gc_)
        xcb_free_gc(c_, gc_);
    gc_ = 0;
    takes_ = false;
}

// Must accept the window before put() can draw on it. The answer, a refusal included, is kept
// until the connection or window changes.
bool WindowPixels::takes(xcb_connection_t* c, xcb_window_t window) {
    if (c == c_ && window == window_)
        return takes_;
    if (c_ && c == c_)
        release();
    c_ = c;
    window_ = window;
    takes_ = false;
    auto* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const xcb_setup_t* setup = xcb_get_setup(c);
    const auto hostOrder = std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                      : XCB_IMAGE_ORDER_MSB_FIRST;
    // Pixels are sent as they lie in memory, so the server's byte order has to match the host's.
    if (attributes && geometry && (geometry->depth == 24 || geometry->depth == 32) &&
        setup->image_byte_order == hostOrder && wordsPerPixel(setup, geometry->depth)) {
        const xcb_visualtype_t* v = visualOf(setup, attributes->visual, geometry->depth);
        takes_ =
            v && v->red_mask == 0xff0000 && v->green_mask == 0x00ff00 && v->blue_mask == 0x0000ff;
        depth_ = geometry->depth;
    }
    std::free(attributes);
    std::free(geometry);
    if (!takes_)
        return false;
    // The server counts request length in four-byte units: 65535 allows 262140 bytes, less the
    // 24-byte header, leaving 262116 for pixels.
    largest_ = xcb_get_maximum_request_length(c) * 4 - sizeof(xcb_put_image_request_t);
    gc_ = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return true;
}

// Rows must be packed at width * 4 bytes with no padding. True means the requests were queued, not
// that the server has drawn them; flush() pushes them out.
bool WindowPixels::put(int x, int y, int width, int height, const std::uint8_t* rows) {
    const auto stride = std::uint32_t(width) * 4;
    if (!takes_ || width <= 0 || height <= 0 || stride > largest_)
        return false;
    // With 262116 bytes and a width of 1000, 65 rows fit, so a height of 100 goes out as 65 and
    // then 35. The cap keeps the row count within its 16-bit field.
    const int perRequest = int(std::min<std::uint32_t>(largest_ / stride, 0x7fff));
    for (int done = 0; done < height; done += perRequest) {
        const int n = std::min(perRequest, height - done);
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, std::uint16_t(width),
                      std::uint16_t(n), std::int16_t(x), std::int16_t(y + done), 0, depth_,
                      std::uint32_t(n) * stride, rows + std::size_t(done) * stride);
    }
    return true;
}

void WindowPixels::flush() {
    if (c_)
        xcb_flush(c_);
}

} // namespace forms::detail::x11
