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
// may refuse one) holds back the next, from the map of its window, when Qt
// sends it; and how long a window may take to be mapped. Limits, rarely reached.
constexpr int AnswerLimitMs = 1000;
constexpr int MapLimitMs = 5000;

bool hasFocus(const QWidget& w) {
    return w.windowHandle() && QGuiApplication::focusWindow() == w.windowHandle();
}

bool mapped(xcb_window_t id) {
    xcb_connection_t* c = x11::connection();
    auto* a =
        c ? xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr) : nullptr;
    const bool m = a && a->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(a);
    return m;
}

class Requests final : public QObject, public QAbstractNativeEventFilter {
  public:
    Requests() {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { next(); });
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
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
            reinterpret_cast<xcb_map_notify_event_t*>(e)->window == askedId_)
            limit_.start(AnswerLimitMs); // Qt sends the request as it sees the map
        return false;
    }

  private:
    bool waiting() const { return asked_ && asked_->isVisible() && !hasFocus(*asked_); }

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
            // Qt sends the request at once, or once the window is mapped.
            w->activateWindow();
            if (hasFocus(*w))
                continue;
            asked_ = w;
            askedId_ = static_cast<xcb_window_t>(w->winId());
            hidden_ =
                connect(w->windowHandle(), &QWindow::visibleChanged, this, [this](bool shown) {
                    if (!shown)
                        next();
                });
            limit_.start(mapped(askedId_) ? AnswerLimitMs : MapLimitMs);
            return;
        }
    }

    std::vector<QPointer<QWidget>> queued_;
    QPointer<QWidget> asked_; // its request sent, the manager's answer awaited
    xcb_window_t askedId_ = XCB_WINDOW_NONE;
    QMetaObject::Connection hidden_;
    QTimer limit_;
};

} // namespace

void activate(QWidget& w) {
    if (!windowManagerRunning()) {
        w.activateWindow(); // the focus is set at once, in order
        return;
    }
    static Requests* requests = new Requests; // lives as long as the process
    requests->ask(w);
}

} // namespace forms::detail
