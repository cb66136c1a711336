// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/system.h"
#include "platform/forms/widgets.h"
#include "platform/forms/window_manager.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <charconv>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace sys {

namespace {

// Turns window and device-context handles, which are Form pointers cast to another type, back into
// forms and acts on the Qt widgets beneath: the window for stacking and showing, its surface for
// the mouse grab and inversion. Calls that take a handle do nothing for a null form or one not
// loaded, so a handle must not outlive its form. Free memory and the beep first ask a replaceable
// function kept in a static, and go to the system only when that is empty.
forms::Form* formOf(forms::WindowHandle h) {
    return reinterpret_cast<forms::Form*>(h);
}

forms::Form* formOf(forms::DeviceContext hDC) {
    return reinterpret_cast<forms::Form*>(hDC);
}

} // namespace

// Position and size are ignored whatever the flags say; an insertAfter other than the two topmost
// values leaves the stacking alone.
int SetWindowPos(forms::WindowHandle hWnd, int insertAfter, int, int, int, int, int flags) {
    forms::Form* f = formOf(hWnd);
    if (!f || !f->loaded())
        return 0;
    forms::detail::FormWindow* w = forms::detail::windowOf(*f);
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        bool on = insertAfter == HWND_TOPMOST;
        Qt::WindowFlags wf = w->windowFlags();
        wf.setFlag(Qt::WindowStaysOnTopHint, on);
        // QWidget::setWindowFlags hides a window, so one that already has a native window gets its
        // flags changed in place.
        if (w->windowHandle())
            forms::detail::setFlagsInPlace(*w, wf);
        else
            w->setWindowFlags(wf);
        forms::detail::Engine::get().setTopmost(w, on);
    }
    // A window still loading is not shown here: the request, and whether it may take the focus,
    // are left on it.
    if (flags & SWP_SHOWWINDOW && !w->isVisible() && w->loading) {
        w->showAfterLoad = true;
        w->showActivates = (flags & SWP_NOACTIVATE) == 0;
    } else if (flags & SWP_SHOWWINDOW && !w->isVisible()) {
        // Set for this one show only, so that a later show activates as usual.
        w->setAttribute(Qt::WA_ShowWithoutActivating, (flags & SWP_NOACTIVATE) != 0);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    return 1;
}

int KeepOnTop(forms::WindowHandle hWnd, bool on) {
    return SetWindowPos(hWnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

int SetCapture(forms::WindowHandle hWnd) {
    forms::Form* f = formOf(hWnd);
    if (!f || !f->loaded())
        return 0;
    forms::detail::surfaceOf(*f)->grabMouse();
    return 1;
}

void ReleaseCapture() {
    if (QWidget* w = QWidget::mouseGrabber())
        w->releaseMouse();
}

void GetCursorPos(POINTAPI& point) {
    const auto& during = forms::detail::Engine::get().eventPointer;
    QPoint p = during ? *during : QCursor::pos();
    point.x = p.x();
    point.y = p.y();
}

// Scanned in place rather than with a stream per line: the clock asks at every
// redraw, and the streams cost more than the rest of the redraw together.
int freePercentFromMeminfo(std::string_view meminfo) {
    // -1 means not seen yet, so that an available amount of 0 still counts as read.
    long long total = -1, available = -1;
    constexpr std::string_view blanks = " \t\r\f\v";
    while (!meminfo.empty()) {
        // A last line without a newline runs to the end of the text; the second min keeps the
        // removal within it.
        std::size_t end = std::min(meminfo.find('\n'), meminfo.size());
        std::string_view line = meminfo.substr(0, end);
        meminfo.remove_prefix(std::min(end + 1, meminfo.size()));
        // A key, blanks, a number: "MemTotal:   16318480 kB".
        std::size_t k = line.find_first_not_of(blanks);
        if (k == std::string_view::npos)
            continue;
        line.remove_prefix(k);
        std::string_view key = line.substr(0, line.find_first_of(blanks));
        long long* into = key == "MemTotal:"       ? &total
                          : key == "MemAvailable:" ? &available
                                                   : nullptr;
        // A key with nothing after it gives npos here, and the line is skipped.
        std::size_t v = line.find_first_not_of(blanks, key.size());
        if (!into || v == std::string_view::npos)
            continue;
        // from_chars takes a minus sign but not a plus.
        if (line[v] == '+')
            ++v;
        long long value = 0;
        if (std::from_chars(line.data() + v, line.data() + line.size(), value).ec == std::errc())
            *into = value;
        if (total >= 0 && available >= 0)
            break; // the first and the third line: the other fifty do not matter
    }
    if (total <= 0 || available < 0)
        return -1;
    // Multiplied first, since the integer quotient alone would be 0: 4000000 of 16000000 gives 25.
    long long pct = available * 100 / total;
    return int(std::clamp(pct, 0LL, 100LL));
}

static std::function<int()>& freeResourcesSource() {
    static std::function<int()> source;
    return source;
}

void setFreeResourcesSource(std::function<int()> source) {
    freeResourcesSource() = std::move(source);
}

int GetFreeSystemResources(int) {
    if (freeResourcesSource())
        return freeResourcesSource()();
    // The two lines wanted are the first and the third: one read() is enough.
    // The file stays open: each read from its start is a fresh report, and the
    // clock asks every two seconds.
    static int fd = -1;
    char buf[4096];
    ssize_t n = -1;
    // A failed read closes the descriptor and tries once more with a new one; a failed open gives
    // up at once.
    for (int attempt = 0; attempt < 2 && n < 0; ++attempt) {
        if (fd < 0)
            fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        n = ::pread(fd, buf, sizeof buf, 0);
        if (n < 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int pct = n > 0 ? freePercentFromMeminfo(std::string_view(buf, std::size_t(n))) : -1;
    // A failure reads as 0 percent, the same as no memory left.
    return pct < 0 ? 0 : pct;
}

static std::function<void(int)>& beepSink() {
    static std::function<void(int)> sink;
    return sink;
}

void setBeepSink(std::function<void(int)> sink) {
    beepSink() = std::move(sink);
}

void MessageBeep(int type) {
    if (beepSink())
        beepSink()(type);
    else
        QApplication::beep();
}

void InvertRect(forms::DeviceContext hDC, const RECT& r) {
    auto* f = formOf(hDC);
    if (!f || !f->loaded())
        return;
    // RECT's right and bottom lie just outside, QRect's corners inside: left 10 and right 20 cover
    // columns 10 to 19.
    forms::detail::surfaceOf(*f)->invert(
        QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

void BringWindowToTop(forms::WindowHandle hWnd) {
    forms::Form* f = formOf(hWnd);
    if (f && f->loaded())
        forms::detail::windowOf(*f)->raise();
}

namespace {

// A window's flash, turned over every step; it lives on the window's client
// area and goes with it.
class Flash final : public QObject {
  public:
    static constexpr int StepMs = 200;

    explicit Flash(forms::Form& f) : QObject(forms::detail::surfaceOf(f)), form_(f) {
        setObjectName("flash");
        timer_.setInterval(StepMs);
        connect(&timer_, &QTimer::timeout, this, &Flash::step);
    }
    void start(int times) {
        // Two steps a flash, on and off: 3 times gives 6 steps, the first at once and the last
        // after 1000 ms. Asked while inverted, the present inversion counts as the first flash, so
        // 5 steps remain and the area still ends up plain.
        steps_ = 2 * times - (inverted_ ? 1 : 0);
        if (!inverted_)
            step();
        timer_.start();
    }

  private:
    void step() {
        if (steps_ <= 0) {
            timer_.stop();
            setObjectName(QString()); // a flash asked for from now on is a new one
            deleteLater();
            return;
        }
        --steps_;
        inverted_ = !inverted_;
        if (inverted_)
            forms::detail::surfaceOf(form_)->invert(forms::detail::surfaceOf(form_)->rect());
        else
            form_.refresh();
    }

    forms::Form& form_;
    QTimer timer_;
    int steps_ = 0;
    bool inverted_ = false;
};

} // namespace

void FlashWindow(forms::WindowHandle hWnd, int times) {
    forms::Form* f = formOf(hWnd);
    if (!f || !f->loaded() || times <= 0)
        return;
    // Looked up as a QObject because Flash has no Q_OBJECT macro; the cast holds only while no
    // other direct child of the surface is named "flash".
    auto* flash = static_cast<Flash*>(
        forms::detail::surfaceOf(*f)->findChild<QObject*>("flash", Qt::FindDirectChildrenOnly));
    if (!flash)
        flash = new Flash(*f);
    flash->start(times);
}

} // namespace sys
