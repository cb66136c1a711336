// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/activation.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace forms::detail {

namespace {

// How long after the requests a focus on an earlier window counts as the
// manager's doing. The race lasts milliseconds; this bounds a heavily loaded
// machine.
constexpr auto StrayFocusWithin = std::chrono::seconds(1);
// A request asked again can meet the same race; a manager that keeps moving
// the focus there on its own is left to it after this many.
constexpr int AsksAgain = 3;

class Requests final : public QObject {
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
                this, [this] { close(); }, Qt::QueuedConnection);
        }
        std::erase_if(earlier_, [&](const QPointer<QWidget>& p) { return !p || p == &w; });
        if (meant_ && meant_ != &w)
            earlier_.push_back(meant_);
        meant_ = &w;
        if (!earlier_.empty())
            arm();
        w.activateWindow();
    }

  private:
    void close() { open_ = false; }

    // From the second request on: the manager may act on them while the
    // event loop still has the rest of the turn to run.
    void arm() {
        if (!std::exchange(armed_, true))
            qApp->installEventFilter(this);
        until_ = std::chrono::steady_clock::now() + StrayFocusWithin;
        asksLeft_ = AsksAgain;
    }

    void disarm() {
        if (std::exchange(armed_, false))
            qApp->removeEventFilter(this);
    }

    bool isEarlier(const QWindow* focus) const {
        return focus && std::any_of(earlier_.begin(), earlier_.end(),
                                    [&](const auto& p) { return p && p->windowHandle() == focus; });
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

    void focusMoved(QWindow* focus) {
        if (!armed_)
            return;
        if (std::chrono::steady_clock::now() > until_) {
            disarm();
            return;
        }
        // Decided once the events already read are delivered: a click that
        // moved the focus reaches us just after the focus does.
        if (isEarlier(focus) && !std::exchange(deciding_, true))
            QMetaObject::invokeMethod(
                this, [this] { decide(); }, Qt::QueuedConnection);
    }

    void decide() {
        deciding_ = false;
        if (!armed_ || !isEarlier(QGuiApplication::focusWindow()))
            return;
        if (QGuiApplication::mouseButtons() != Qt::NoButton || !meant_ || !meant_->isVisible()) {
            disarm();
            return;
        }
        if (--asksLeft_ == 0)
            disarm(); // no fight with a manager that insists
        meant_->activateWindow();
    }

    bool open_ = false;
    bool armed_ = false;
    int asksLeft_ = 0;
    bool deciding_ = false;
    QPointer<QWidget> meant_;
    std::vector<QPointer<QWidget>> earlier_;
    std::chrono::steady_clock::time_point until_;
};

} // namespace

void activate(QWidget& w) {
    static Requests* requests = new Requests; // lives as long as the process
    requests->ask(w);
}

} // namespace forms::detail
