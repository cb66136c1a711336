/*
 * Offers a handful of Win32-style calls on top of Qt. Window and device handles are form pointers
 * in another type, and the calls that take one do nothing for a null or unloaded form. The
 * free-resources figure comes from a replaceable source, or else from the system's memory
 * statistics.
 */
#include "platform/system.h"
#include "platform/forms/widgets.h"

#include <QApplication>
#include <QCursor>
#include <QWindow>

#include <charconv>
#include <fstream>
#include <sstream>
#include <utility>

namespace sys {

namespace {

forms::Form* formOf(forms::WindowHandle h) {
    return reinterpret_cast<forms::Form*>(h);
}

} // namespace

// The position and size arguments are ignored: only the topmost state and visibility change. Other
// `insertAfter` values leave the stacking as it is.
int SetWindowPos(forms::WindowHandle hWnd, int insertAfter, int, int, int, int, int flags) {
    forms::Form* f = formOf(hWnd);
    if (!f || !f->loaded())
        return 0;
    QWidget* w = reinterpret_cast<QWidget*>(f->window());
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        bool on = insertAfter == HWND_TOPMOST;
        Qt::WindowFlags wf = w->windowFlags();
        wf.setFlag(Qt::WindowStaysOnTopHint, on);
        if (QWindow* win = w->windowHandle()) {
            // Change the hint on the live window: QWidget::setWindowFlags would
            // hide and recreate it.
            w->overrideWindowFlags(wf);
            win->setFlags(wf);
        } else {
            // No native window exists yet, so there is nothing to hide or recreate.
            w->setWindowFlags(wf);
        }
        forms::detail::Engine::get().setTopmost(w, on);
    }
    if (flags & SWP_SHOWWINDOW && !w->isVisible()) {
        // Set only around show(), so that a later show() activates the window as usual.
        w->setAttribute(Qt::WA_ShowWithoutActivating, (flags & SWP_NOACTIVATE) != 0);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    return 1;
}

int SetCapture(forms::WindowHandle hWnd) {
    forms::Form* f = formOf(hWnd);
    if (!f || !f->loaded())
        return 0;
    reinterpret_cast<QWidget*>(f->surface())->grabMouse();
    return 1;
}

void ReleaseCapture() {
    // Releases whichever widget of this program holds the mouse, not just one grabbed by
    // SetCapture().
    if (QWidget* w = QWidget::mouseGrabber())
        w->releaseMouse();
}

void GetCursorPos(POINTAPI& point) {
    QPoint p = QCursor::pos();
    point.x = p.x();
    point.y = p.y();
}

// Gives -1 when either line is missing or the total is not positive. A total of 8000 with 3000
// available gives 37, the fraction dropped.
int freePercentFromMeminfo(std::string_view meminfo) {
    long long total = -1, available = -1;
    std::istringstream in{std::string(meminfo)};
    std::string key;
    long long value = 0;
    std::string unit;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        if (!(l >> key >> value))
            continue;
        if (key == "MemTotal:")
            total = value;
        else if (key == "MemAvailable:")
            available = value;
    }
    if (total <= 0 || available < 0)
        return -1;
    long long pct = available * 100 / total;
    return int(std::clamp(pct, 0LL, 100LL));
}

// A local static is built on first use, so a source may be set even during static initialisation.
static std::function<int()>& freeResourcesSource() {
    static std::function<int()> source;
    return source;
}

void setFreeResourcesSource(std::function<int()> source) {
    freeResourcesSource() = std::move(source);
}

int GetFreeSystemResources(int) {
    // An installed source's number is returned as it is, without clamping.
    if (freeResourcesSource())
        return freeResourcesSource()();
    std::ifstream f("/proc/meminfo");
    std::stringstream ss;
    ss << f.rdbuf();
    // If the file cannot be opened the text is empty, which parses to -1 and is reported as 0.
    int pct = freePercentFromMeminfo(ss.str());
    return pct < 0 ? 0 : pct;
}

void MessageBeep(int) {
    QApplication::beep();
}

void InvertRect(forms::DeviceContext hDC, const RECT& r) {
    auto* f = reinterpret_cast<forms::Form*>(hDC);
    if (!f || !f->loaded())
        return;
    // RECT excludes its right and bottom edges, while a QRect made from two corners includes both:
    // left 0 and right 10 cover pixels 0 to 9.
    f->surface()->invert(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

} // namespace sys
