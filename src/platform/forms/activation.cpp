// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/activation.h"
#include "platform/forms/window_manager.h"
#include "platform/forms/x11.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace forms::detail {

namespace {

// How long a request the manager leaves unanswered (its focus-stealing rules
// may refuse one) holds back the next, and how long a window may take to be
// mapped before its request is given up. Limits, rarely reached.
constexpr int AnswerLimitMs = 1000;
constexpr int MapLimitMs = 5000;

bool mapped(xcb_connection_t* c, xcb_window_t id) {
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    const bool m = a && a->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(a);
    return m;
}

// The manager's answer is its own word on the root, _NET_ACTIVE_WINDOW: Qt's
// focus window is no proof (it may follow a focus the manager gave as it
// mapped a window, before it has even read the request).
class Requests final : public QObject, public QAbstractNativeEventFilter {
  public:
    explicit Requests(xcb_connection_t* c)
        : c_(c), root_(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root),
          active_(x11::atoms(c, {"_NET_ACTIVE_WINDOW"})[0]) {
        limit_.setSingleShot(true);
        connect(&limit_, &QTimer::timeout, this, [this] {
            asked_ = nullptr;
            next();
        });
        qApp->installNativeEventFilter(this);
    }

    void ask(QWidget& w) {
        std::erase_if(queued_, [&](const QPointer<QWidget>& p) { return !p || p == &w; });
        if (asked_ == &w && waiting())
            return; // asked already, still on its way
        queued_.push_back(&w);
        next();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (!asked_ || type != "xcb_generic_event_t")
            return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        switch (e->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            // Asked for once Qt has seen the map too.
            if (reinterpret_cast<xcb_map_notify_event_t*>(e)->window == askedId_ && !sent_)
                QMetaObject::invokeMethod(
                    this, [this] { send(); }, Qt::QueuedConnection);
            break;
        case XCB_PROPERTY_NOTIFY: {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            // Once Qt has seen the change too: its next request is stamped
            // with the change's time, not older than the focus it answers.
            if (p->window == root_ && p->atom == active_)
                QMetaObject::invokeMethod(
                    this, [this] { next(); }, Qt::QueuedConnection);
            break;
        }
        default:
            break;
        }
        return false;
    }

  private:
    bool active(xcb_window_t id) const {
        const auto named = x11::property(c_, root_, active_, XCB_ATOM_WINDOW, 1);
        return named.size() == 1 && named[0] == id;
    }

    // Even a window made active already is asked for: a request of ours the
    // manager has yet to read would otherwise have the last word.
    bool waiting() const { return asked_ && asked_->isVisible() && (!sent_ || !active(askedId_)); }

    void next() {
        if (waiting())
            return;
        limit_.stop();
        disconnect(hidden_);
        asked_ = nullptr;
        while (!queued_.empty()) {
            QPointer<QWidget> w = queued_.front();
            queued_.erase(queued_.begin());
            if (!w || !w->isVisible())
                continue;
            const auto id = static_cast<xcb_window_t>(w->winId());
            asked_ = w;
            askedId_ = id;
            sent_ = false;
            hidden_ =
                connect(w->windowHandle(), &QWindow::visibleChanged, this, [this](bool shown) {
                    if (!shown)
                        next();
                });
            if (mapped(c_, id))
                send();
            else
                limit_.start(MapLimitMs);
            return;
        }
    }

    // Qt sends a mapped window's request at once; one not yet mapped waits
    // for the map here, so that the answer is awaited from when it goes.
    void send() {
        if (!asked_ || sent_)
            return;
        sent_ = true;
        asked_->activateWindow();
        limit_.start(AnswerLimitMs);
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t active_;
    std::vector<QPointer<QWidget>> queued_;
    QPointer<QWidget> asked_; // its request to be sent or sent, the manager's answer awaited
    xcb_window_t askedId_ = XCB_WINDOW_NONE;
    bool sent_ = false;
    QMetaObject::Connection hidden_;
    QTimer limit_;
};

} // namespace

void activate(QWidget& w) {
    // Without the manager's word on the active window Qt sets the focus
    // itself, in order: nothing to wait for.
    xcb_connection_t* c = x11::connection();
    if (!c || !managerSupports("_NET_ACTIVE_WINDOW")) {
        w.activateWindow();
        return;
    }
    static Requests* requests = new Requests(c); // lives as long as the process
    requests->ask(w);
}

} // namespace forms::detail
