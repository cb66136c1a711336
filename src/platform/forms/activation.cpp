// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/activation.h"
#include "platform/forms/x11.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace forms::detail {

namespace {

// How long after the requests a stale hand-over is looked for. The race lasts
// milliseconds; this bounds a heavily loaded machine.
constexpr auto StrayFocusWithin = std::chrono::seconds(1);
// A request asked again can meet the same race; a manager that keeps moving
// the focus there on its own is left to it after this many.
constexpr int AsksAgain = 3;

class Requests final : public QObject, public QAbstractNativeEventFilter {
  public:
    Requests() { connect(qApp, &QGuiApplication::focusWindowChanged, this, &Requests::focusMoved); }

    void ask(QWidget& w) {
        // The requests of one turn of the event loop belong together.
        if (!open_) {
            open_ = true;
            disarm();
            meant_ = nullptr;
            earlier_.clear();
            QMetaObject::invokeMethod(
                this, [this] { open_ = false; }, Qt::QueuedConnection);
        }
        std::erase_if(earlier_, [&](const QPointer<QWidget>& p) { return !p || p == &w; });
        if (meant_ && meant_ != &w)
            earlier_.push_back(meant_);
        meant_ = &w;
        // From the second request on: the manager may act on them while the
        // event loop still has the rest of the turn to run.
        if (!earlier_.empty())
            arm();
        w.activateWindow();
    }

    void gaveFocus(QWidget& w, std::uint32_t time) {
        if (!armed_)
            return;
        if (&w == meant_) {
            meantGiven_ = time;
        } else if (isEarlier(w.windowHandle())) {
            stray_ = &w;
            strayGiven_ = time;
            decideSoon();
        }
    }

  private:
    void arm() {
        if (!std::exchange(armed_, true))
            qApp->installEventFilter(this);
        watchHandOvers();
        until_ = std::chrono::steady_clock::now() + StrayFocusWithin;
        asksLeft_ = AsksAgain;
        meantGiven_.reset();
        stray_ = nullptr;
    }

    // Only once two requests meet: a lone window costs no round trip.
    void watchHandOvers() {
        xcb_connection_t* c = watching_ ? nullptr : x11::connection();
        if (!c)
            return;
        watching_ = true;
        const auto found = x11::atoms(c, {"WM_PROTOCOLS", "WM_TAKE_FOCUS"});
        protocols_ = found[0];
        takeFocus_ = found[1];
        qApp->installNativeEventFilter(this);
    }

    void disarm() {
        if (std::exchange(armed_, false))
            qApp->removeEventFilter(this);
    }

    bool isEarlier(const QWindow* focus) const {
        return focus && std::any_of(earlier_.begin(), earlier_.end(),
                                    [&](const auto& p) { return p && p->windowHandle() == focus; });
    }

    // Handed over with a time no later than the window meant was: the
    // manager acting late on our own earlier request. CurrentTime tells
    // nothing.
    bool staleHandOver() const {
        return stray_ && meantGiven_ && *meantGiven_ != XCB_CURRENT_TIME &&
               strayGiven_ != XCB_CURRENT_TIME &&
               static_cast<std::int32_t>(strayGiven_ - *meantGiven_) <= 0;
    }

    // The user acting: whatever the focus does next is theirs.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::TouchBegin:
            disarm();
            break;
        default:
            break;
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (!armed_ || type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != takeFocus_)
            return false;
        if (QWidget* w = ours(m->window))
            gaveFocus(*w, m->data.data32[1]);
        return false;
    }

    QWidget* ours(xcb_window_t id) const {
        auto is = [id](const QPointer<QWidget>& p) {
            const QWindow* h = p ? p->windowHandle() : nullptr;
            return h && h->handle() && h->winId() == id;
        };
        if (is(meant_))
            return meant_;
        auto it = std::find_if(earlier_.begin(), earlier_.end(), is);
        return it != earlier_.end() ? it->data() : nullptr;
    }

    void focusMoved(QWindow* focus) {
        if (armed_ && isEarlier(focus))
            decideSoon();
    }

    // Once the events already read are delivered: the hand-over and the
    // focus come one after the other, and a click that moved the focus
    // reaches us just after the focus does.
    void decideSoon() {
        if (!std::exchange(deciding_, true))
            QMetaObject::invokeMethod(
                this, [this] { decide(); }, Qt::QueuedConnection);
    }

    void decide() {
        deciding_ = false;
        if (!armed_)
            return;
        if (std::chrono::steady_clock::now() > until_) {
            disarm();
            return;
        }
        if (!staleHandOver() || stray_->windowHandle() != QGuiApplication::focusWindow())
            return;
        if (QGuiApplication::mouseButtons() != Qt::NoButton || !meant_ || !meant_->isVisible()) {
            disarm();
            return;
        }
        stray_ = nullptr;
        if (--asksLeft_ == 0)
            disarm(); // no fight with a manager that insists
        meant_->activateWindow();
    }

    bool open_ = false;
    bool armed_ = false;
    bool deciding_ = false;
    bool watching_ = false;
    int asksLeft_ = 0;
    QPointer<QWidget> meant_;
    std::vector<QPointer<QWidget>> earlier_;
    std::chrono::steady_clock::time_point until_;
    std::optional<std::uint32_t> meantGiven_;
    QPointer<QWidget> stray_;
    std::uint32_t strayGiven_ = 0;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t takeFocus_ = XCB_ATOM_NONE;
};

Requests& requests() {
    static Requests* r = new Requests; // lives as long as the process
    return *r;
}

} // namespace

void activate(QWidget& w) {
    requests().ask(w);
}

void managerGaveFocus(QWidget& w, std::uint32_t time) {
    requests().gaveFocus(w, time);
}

} // namespace forms::detail
