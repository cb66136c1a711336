// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/selection.h"

#include "platform/forms/x11.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace forms::detail::x11 {

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// One request for the selection's text, answered by events on its connection:
// the owner's SelectionNotify, then for a large text the chunks of ICCCM's
// incremental transfer (INCR), each announced by a PropertyNotify.
class TextRequest {
  public:
    TextRequest(xcb_connection_t* c, xcb_window_t window, xcb_atom_t clipboard, xcb_atom_t utf8,
                xcb_atom_t incr, xcb_atom_t property)
        : c_(c), window_(window), clipboard_(clipboard), utf8_(utf8), incr_(incr),
          property_(property) {}

    void ask(xcb_atom_t target) {
        target_ = target;
        xcb_convert_selection(c_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }

    // Handles every event already received; true once the request has ended.
    bool drain() {
        while (!finished_) {
            xcb_generic_event_t* e = xcb_poll_for_event(c_);
            if (!e)
                break;
            handle(e);
            std::free(e);
        }
        if (xcb_connection_has_error(c_))
            finished_ = true; // with no text
        return finished_;
    }

    std::optional<std::string> text() const {
        if (!finished_ || !whole_)
            return std::nullopt;
        if (target_ == XCB_ATOM_STRING)
            return QString::fromLatin1(data_.data(), qsizetype(data_.size())).toStdString();
        return QString::fromUtf8(data_.data(), qsizetype(data_.size())).toStdString();
    }

  private:
    void handle(xcb_generic_event_t* e) {
        switch (e->response_type & 0x7f) {
        case XCB_SELECTION_NOTIFY: {
            auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            if (n->requestor != window_ || incremental_)
                return;
            if (n->property == XCB_ATOM_NONE) {
                // Refused: UTF-8 first, then Latin-1; neither is no text.
                if (target_ == utf8_)
                    ask(XCB_ATOM_STRING);
                else
                    end(true);
                return;
            }
            readProperty(false);
            return;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* n = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (incremental_ && n->window == window_ && n->atom == property_ &&
                n->state == XCB_PROPERTY_NEW_VALUE)
                readProperty(true);
            return;
        }
        default:
            return;
        }
    }

    // Reads and deletes the property: the whole text, the start of an
    // incremental transfer, or one of its chunks (an empty one ends it).
    void readProperty(bool chunk) {
        auto cookie = xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                       UINT32_MAX / 4);
        xcb_get_property_reply_t* r = xcb_get_property_reply(c_, cookie, nullptr);
        if (!r) {
            end(false);
            return;
        }
        const auto* value = static_cast<const char*>(xcb_get_property_value(r));
        const int length = xcb_get_property_value_length(r);
        if (!chunk && r->type == incr_) {
            incremental_ = true; // the delete above asked for the first chunk
        } else if (chunk && length == 0) {
            end(true);
        } else {
            data_.append(value, std::size_t(length));
            if (!chunk)
                end(true);
        }
        std::free(r);
        xcb_flush(c_);
    }

    void end(bool whole) {
        finished_ = true;
        whole_ = whole;
    }

    xcb_connection_t* c_;
    xcb_window_t window_;
    xcb_atom_t clipboard_, utf8_, incr_, property_;
    xcb_atom_t target_ = XCB_ATOM_NONE;
    bool incremental_ = false;
    bool finished_ = false;
    bool whole_ = false;
    std::string data_;
};

} // namespace

std::optional<std::string> selectionText(Selection which, std::chrono::milliseconds patience) {
    if (!connection())
        return std::nullopt;
    // A connection of its own: Qt's reads its events on a thread of its own.
    int screenNumber = 0;
    Connection c(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(c.get()))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return std::nullopt;
    const char* selection = which == Selection::Primary ? "PRIMARY" : "CLIPBOARD";
    const auto names = atoms(c.get(), {selection, "UTF8_STRING", "INCR", "MARNE_CLIPBOARD"});
    for (xcb_atom_t a : names)
        if (a == XCB_ATOM_NONE)
            return std::nullopt;

    const xcb_window_t window = xcb_generate_id(c.get());
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    TextRequest request(c.get(), window, names[0], names[1], names[2], names[3]);
    request.ask(names[1]);

    if (!request.drain()) {
        // Paints and timers go on meanwhile; input waits, so that no handler
        // runs inside the one that asked.
        QEventLoop loop;
        QSocketNotifier readable(xcb_get_file_descriptor(c.get()), QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
            if (request.drain())
                loop.quit();
        });
        QTimer::singleShot(patience, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return request.text();
}

} // namespace forms::detail::x11
