// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/activation.h"
#include "platform/forms/window_manager.h"

#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace forms::detail {

namespace {

// How long a request the manager leaves unanswered (its focus-stealing rules
// may refuse one) holds back the next: a limit, rarely reached.
constexpr int AnswerLimitMs = 1000;

bool hasFocus(const QWidget& w) {
    return w.windowHandle() && QGuiApplication::focusWindow() == w.windowHandle();
}

class Requests final : public QObject {
  public:
    Requests() {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { next(); });
        limit_.setSingleShot(true);
        limit_.setInterval(AnswerLimitMs);
        connect(&limit_, &QTimer::timeout, this, [this] {
            asked_ = nullptr;
            next();
        });
    }

    void ask(QWidget& w) {
        std::erase_if(queued_, [&](const QPointer<QWidget>& p) { return !p || p == &w; });
        if (asked_ == &w && waiting())
            return; // asked already, still on its way
        queued_.push_back(&w);
        next();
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
            // Qt sends the request once the window is mapped.
            w->activateWindow();
            if (hasFocus(*w))
                continue;
            asked_ = w;
            hidden_ =
                connect(w->windowHandle(), &QWindow::visibleChanged, this, [this](bool shown) {
                    if (!shown)
                        next();
                });
            limit_.start();
            return;
        }
    }

    std::vector<QPointer<QWidget>> queued_;
    QPointer<QWidget> asked_; // its request sent, the manager's answer awaited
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
