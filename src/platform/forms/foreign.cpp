// SPDX-License-Identifier: GPL-3.0-or-later
// Windows of other programs on the X display, which modal windows can belong to.
#include "platform/forms/engine.h"
#include "platform/forms/widgets.h"
#include "platform/forms/x11.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <optional>

namespace forms {

namespace {

// Whether the id names a window (a pixmap is drawable too, but no window). The
// error comes back with the reply, so Qt never sees it.
bool isWindow(xcb_connection_t* c, std::uint32_t id) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), &error);
    const bool found = reply != nullptr;
    std::free(error);
    std::free(reply);
    return found;
}

// Qt scales positions on a screen from the screen's top left corner.
QPoint logical(QPoint native) {
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const qreal f = s->devicePixelRatio();
        if (QRect(g.topLeft(), g.size() * f).contains(native))
            return g.topLeft() + (native - g.topLeft()) / f;
    }
    return native;
}

} // namespace

std::optional<QRect> detail::foreignWindowRect(WId id) {
    xcb_connection_t* c = detail::x11::connection();
    if (!c)
        return std::nullopt;
    const auto window = xcb_window_t(id);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!g)
        return std::nullopt;
    const QSize size(g->width, g->height);
    const xcb_window_t root = g->root;
    std::free(g);
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (!t)
        return std::nullopt;
    const QPoint topLeft(t->dst_x, t->dst_y);
    std::free(t);
    const QPoint a = logical(topLeft), b = logical(topLeft + QPoint(size.width(), size.height()));
    return QRect(a, b - QPoint(1, 1));
}

Attach attachModalWindows(std::uint32_t xWindow) {
    xcb_connection_t* c = detail::x11::connection();
    if (!c)
        return Attach::NotX;
    // Checked first: Qt reports a foreign window that is not there as an X error.
    if (!isWindow(c, xWindow))
        return Attach::NoSuchWindow;
    QWindow* owner = QWindow::fromWinId(WId(xWindow));
    if (!owner)
        return Attach::NoSuchWindow;
    detail::Engine::get().setModalOwner(owner);
    return Attach::Attached;
}

} // namespace forms
