// SPDX-License-Identifier: GPL-3.0-or-later
// The forms engine's registry, event delivery, modal loops, program end and
// the control drag of a forms runtime (not Qt's QDrag: the dragged thing is a
// control, and only the program's own controls can be drop targets).
#include "platform/forms/engine.h"
#include "platform/forms/activation.h"
#include "platform/forms/testing.h"
#include "platform/forms/widgets.h"
#include "platform/forms/window_manager.h"
#include "runtime/end_signals.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

static void initIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace forms {

namespace detail {

Engine& Engine::get() {
    static Engine* engine = new Engine; // lives as long as the process
    return *engine;
}

Form* Engine::findLoaded(std::type_index t) const {
    for (auto& e : loaded_)
        if (e.type == t)
            return e.form.get();
    return nullptr;
}

std::vector<Form*> Engine::loaded() const {
    std::vector<Form*> out;
    for (auto& e : loaded_)
        out.push_back(e.form.get());
    return out;
}

void Engine::adopt(std::type_index t, std::unique_ptr<Form> f) {
    Form& form = *f;
    loaded_.push_back({t, std::move(f)});
    FormWindow* w = form.window_;
    w->loading = true;
    dispatch(form, [&] { form.Form_Load(); });
    if (!form.loaded())
        return;
    w->loading = false;
    if (std::exchange(w->showAfterLoad, false) && !w->isVisible()) {
        w->setAttribute(Qt::WA_ShowWithoutActivating, !w->showActivates);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

bool Engine::unload(Form& f) {
    if (!f.loaded())
        return true;
    int cancel = 0;
    dispatch(f, [&] { f.Form_Unload(cancel); });
    if (cancel != 0 && !ending_)
        return false;
    if (drag_ && &drag_->form() == &f)
        dragCancel();
    f.alive_ = false;
    if (auto* loop = modalLoops_.value(&f))
        loop->quit();
    f.window_->closingByEngine = true;
    f.window_->hide();
    auto it = std::find_if(loaded_.begin(), loaded_.end(),
                           [&](const Entry& e) { return e.form.get() == &f; });
    if (it != loaded_.end()) {
        graveyard_.push_back(std::move(it->form));
        loaded_.erase(it);
    }
    if (depth_ == 0)
        settle();
    return true;
}

void Engine::afterEachEvent(const void* owner, std::function<void()> fn) {
    std::erase_if(afterEvents_, [&](const auto& e) { return e.first == owner; });
    if (fn)
        afterEvents_.emplace_back(owner, std::move(fn));
}

void Engine::afterHandler(QObject* context, std::function<void()> fn) {
    if (handling_ > 0)
        afterHandler_.emplace_back(context, std::move(fn));
    else
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void Engine::delivered() {
    for (auto& e : afterEvents_)
        e.second();
    // What a handler left to do once it is over: at once, rather than by a
    // second turn of the event loop that would wake the program again.
    for (auto now = std::move(afterHandler_); auto& [context, fn] : now)
        if (context)
            fn();
}

void Engine::settle() {
    // Windows unloaded inside their own handlers are destroyed only once the
    // event that unloaded them has been delivered to its end; until then they
    // are dead, and every event still queued for them is dropped.
    if (!graveyard_.empty() && !reapPending_) {
        reapPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                reapPending_ = false;
                if (depth_ == 0)
                    reap();
            },
            Qt::QueuedConnection);
    }
    // While a window is still shown the program goes on: no check to post (the
    // idle clock would wake twice a tick). Hiding a window asks for one itself.
    if (programEnd && !anyWindowShown())
        scheduleEndCheck();
}

void Engine::reap() {
    while (!graveyard_.empty()) {
        auto dead = std::move(graveyard_);
        graveyard_.clear();
        dead.clear();
    }
}

void Engine::showModeless(Form& f) {
    FormWindow* w = f.window_;
    bool first = !f.shownOnce_;
    if (!w->isVisible())
        w->show();
    w->raise();
    activate(*w);
    if (first) {
        f.shownOnce_ = true;
        f.focusFirst();
    }
    restack();
}

void Engine::showModal(Form& f) {
    FormWindow* w = f.window_;
    if (w->windowModality() != Qt::ApplicationModal) {
        // Modality applies from the next show: a window already shown is shown again.
        bool wasVisible = w->isVisible();
        if (wasVisible) {
            w->closingByEngine = true;
            w->hide();
            w->closingByEngine = false;
        }
        w->setWindowModality(Qt::ApplicationModal);
        setModalLook(*w, true);
    }
    if (modalOwner_ && !w->isVisible())
        placeOnOwner(*w);
    showModeless(f);
    QEventLoop loop;
    modalLoops_.insert(&f, &loop);
    ++modalDepth_;
    ++depth_; // the caller's frame: nothing it refers to is destroyed meanwhile
    if (f.loaded() && w->isVisible() && !ending_)
        loop.exec();
    --depth_;
    --modalDepth_;
    modalLoops_.remove(&f);
    if (f.loaded() && !ending_) {
        w->setWindowModality(Qt::NonModal);
        setModalLook(*w, false);
    }
    if (depth_ == 0)
        settle();
}

void Engine::setModalLook(FormWindow& w, bool modal) {
    // A modal window belongs to the window that asked for it: a dialog,
    // transient for that owner (managers keep it above its owner), and kept
    // above the program's topmost windows while any is shown.
    QWidget* owner = modal ? QApplication::activeWindow() : nullptr;
    if (owner == &w)
        owner = nullptr;
    bool topmost = std::any_of(topmost_.begin(), topmost_.end(),
                               [&](const QPointer<QWidget>& p) { return p == &w; });
    Qt::WindowFlags wf =
        (w.windowFlags() & ~Qt::WindowType_Mask) | (modal ? Qt::Dialog : Qt::Window);
    wf.setFlag(Qt::WindowStaysOnTopHint, topmost || (modal && anyTopmostShown()));
    w.winId();
    setFlagsInPlace(w, wf);
    w.windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

bool Engine::anyTopmostShown() const {
    return std::any_of(topmost_.begin(), topmost_.end(),
                       [](const QPointer<QWidget>& p) { return p && p->isVisible(); });
}

void Engine::setModalOwner(QWindow* owner) {
    modalOwner_.reset(owner);
}

void Engine::placeOnOwner(FormWindow& w) {
    // Window managers keep a transient window above its owner only when it is
    // a dialog; Qt writes WM_TRANSIENT_FOR for dialogs alone.
    if (w.windowType() != Qt::Dialog)
        w.setWindowFlags((w.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    w.winId();
    w.windowHandle()->setTransientParent(modalOwner_.get());
    // Not mapped yet, the window has no frame, so this places its client area:
    // centred on the owner's, which centres the frames too where the window
    // manager frames both alike. Kept on the owner's screen.
    const std::optional<QRect> found = foreignWindowRect(modalOwner_->winId());
    if (!found)
        return;
    const QRect owner = *found;
    QRect r(QPoint(0, 0), w.size());
    r.moveCenter(owner.center());
    if (QScreen* s = QGuiApplication::screenAt(owner.center())) {
        const QRect room = s->availableGeometry();
        r.moveLeft(std::max(room.left(), std::min(r.left(), room.right() + 1 - r.width())));
        r.moveTop(std::max(room.top(), std::min(r.top(), room.bottom() + 1 - r.height())));
    }
    w.move(r.topLeft());
    // Placed by its owner, not by the Load: a frame learned later neither
    // places it again nor takes it back to where the Load had put it.
    w.placedAt.reset();
    w.placeAgain = nullptr;
}

void Engine::formHidden(Form& f) {
    if (auto* loop = modalLoops_.value(&f))
        loop->quit();
    if (programEnd && depth_ == 0)
        scheduleEndCheck();
}

void Engine::end() {
    ending_ = true;
    // Nothing is saved: not by the unload handlers, nor by a signal's end.
    sys::keepLastWords({});
    dragCancel();
    for (auto& e : loaded_) {
        e.form->window_->closingByEngine = true;
        e.form->window_->hide();
    }
    for (auto* loop : modalLoops_)
        loop->quit();
    leaveLoop();
}

void Engine::leaveLoop() {
    // Only a running main loop is left: QCoreApplication::exit outside one would
    // make every later nested loop return at once.
    if (running_)
        QCoreApplication::exit(0);
}

void Engine::terminate() {
    // Newest first, as a user closing the windows would.
    auto forms = loaded();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        if (findLoadedPtr(*it))
            unload(**it);
    }
    ending_ = true;
    leaveLoop();
}

bool Engine::findLoadedPtr(const Form* f) const {
    return std::any_of(loaded_.begin(), loaded_.end(),
                       [&](const Entry& e) { return e.form.get() == f; });
}

void Engine::shutdown() {
    dragCancel();
    ending_ = true;
    auto all = std::move(loaded_);
    loaded_.clear();
    for (auto& e : all)
        e.form->alive_ = false;
    all.clear();
    reap();
    topmost_.clear();
    modalOwner_.reset();
    ending_ = false;
    programEnd = false;
    depth_ = 0;
}

int Engine::run() {
    programEnd = true;
    running_ = true;
    scheduleEndCheck();
    int rc = QApplication::exec();
    running_ = false;
    programEnd = false;
    return rc;
}

void Engine::scheduleEndCheck() {
    if (endCheckPending_)
        return;
    endCheckPending_ = true;
    QTimer::singleShot(0, this, [this] {
        endCheckPending_ = false;
        checkEnd();
    });
}

bool Engine::anyWindowShown() const {
    auto shown = [](const QWidget* w) {
        return w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip;
    };
    // Asked after every event: the loaded windows first, since Qt's list of
    // top-level widgets is made by walking every widget there is.
    if (std::any_of(loaded_.begin(), loaded_.end(),
                    [&](const Entry& e) { return shown(windowOf(*e.form)); }))
        return true;
    const auto tops = QApplication::topLevelWidgets();
    return std::any_of(tops.begin(), tops.end(), shown);
}

void Engine::checkEnd() {
    if (!programEnd || ending_ || depth_ != 0 || modalDepth_ != 0 || anyWindowShown())
        return;
    // Nothing the user can see is left: the windows still loaded but hidden go
    // the normal way, so they can save what they keep.
    auto forms = loaded();
    for (Form* f : forms)
        if (findLoadedPtr(f))
            unload(*f);
    if (anyWindowShown())
        return;
    ending_ = true;
    leaveLoop();
}

// --- drag-and-drop --------------------------------------------------------

void Engine::dragBegin(Control& c) {
    bool fresh = drag_ == nullptr;
    drag_ = &c;
    const Picture& icon = c.dragIcon();
    QCursor cursor =
        icon.empty() ? QCursor(Qt::ArrowCursor) : QCursor(*icon.pixmap(), icon.hotX(), icon.hotY());
    if (dragCursor_)
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
    dragCursor_ = true;
    if (fresh) {
        qApp->installEventFilter(this);
        // With a button down Qt's implicit grab brings the release back to us; with
        // none, take the pointer so the next click anywhere drops.
        if (QGuiApplication::mouseButtons() == Qt::NoButton) {
            QWidget* w = detail::windowOf(c.form());
            if (w && w->isVisible()) {
                w->grabMouse();
                dragGrab_ = w;
            }
        }
    }
}

void Engine::dragCancel() {
    if (!drag_)
        return;
    drag_ = nullptr;
    qApp->removeEventFilter(this);
    if (dragCursor_)
        QGuiApplication::restoreOverrideCursor();
    dragCursor_ = false;
    if (dragGrab_)
        dragGrab_->releaseMouse();
    dragGrab_ = nullptr;
}

void Engine::dragDrop() {
    dropAt(QCursor::pos());
}

void Engine::dropAt(const QPoint& global) {
    Control* source = drag_;
    if (!source)
        return;
    dragCancel();
    QWidget* w = QApplication::widgetAt(global);
    while (w) {
        if (Control* target = controlOf_.value(w)) {
            if (!target->enabled())
                return;
            QPoint local = detail::widgetOf(*target)->mapFromGlobal(global);
            target->raiseDragDrop(*source, float(toTwips(local.x())), float(toTwips(local.y())));
            return;
        }
        if (auto* s = qobject_cast<Surface*>(w)) {
            QPoint local = s->mapFromGlobal(global);
            s->form().raiseDragDrop(*source, float(toTwips(local.x())), float(toTwips(local.y())));
            return;
        }
        if (w->isWindow())
            return;
        w = w->parentWidget();
    }
}

void Engine::controlDestroyed(Control& c) {
    if (drag_ == &c)
        dragCancel();
    if (detail::widgetOf(c))
        controlOf_.remove(detail::widgetOf(c));
}

bool Engine::eventFilter(QObject* o, QEvent* e) {
    if (!drag_)
        return QObject::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        dropAt(me->globalPosition().toPoint());
        return true;
    }
    default:
        return QObject::eventFilter(o, e);
    }
}

// --- windows kept on top -------------------------------------------------

void Engine::setTopmost(QWidget* w, bool on) {
    std::erase_if(topmost_, [&](const QPointer<QWidget>& p) { return !p || p == w; });
    if (on)
        topmost_.push_back(w);
    restack();
}

void Engine::restack() {
    // Without a window manager the stacking hint means nothing: raise the
    // topmost windows above the program's other windows ourselves, and the
    // modal windows (the engine's, message and input boxes) above those, the
    // one that has the input last. While a modal window is open the topmost
    // ones stay where they are, so that they never cover it, not even for a
    // moment. Under a manager the topmost windows are its to keep up: a raise
    // asked for there makes some (xfwm4) hand the focus to the raised window,
    // away from the window the user just clicked.
    if (restacking_)
        return;
    restacking_ = true;
    QWidget* innermost = QApplication::activeModalWidget();
    std::vector<QWidget*> modal;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t != innermost && t->isVisible() && t->isModal())
            modal.push_back(t);
    if (innermost && innermost->isVisible())
        modal.push_back(innermost);
    if (modal.empty() && !windowManagerRunning()) {
        for (auto& p : topmost_)
            if (p && p->isVisible())
                p->raise();
    }
    for (QWidget* m : modal)
        m->raise();
    restacking_ = false;
}

} // namespace detail

// --- public API ------------------------------------------------------------

Form* detail::findLoaded(std::type_index type) {
    return Engine::get().findLoaded(type);
}
void detail::adopt(std::type_index type, std::unique_ptr<Form> form) {
    Engine::get().adopt(type, std::move(form));
}
bool detail::unloadForm(Form& form) {
    return Engine::get().unload(form);
}

std::vector<Form*> loadedForms() {
    return detail::Engine::get().loaded();
}

Form* findForm(const std::string& name) {
    for (Form* f : loadedForms())
        if (f->name() == name)
            return f;
    return nullptr;
}

void end() {
    detail::Engine::get().end();
}
bool ending() {
    return detail::Engine::get().ending();
}
void terminate() {
    detail::Engine::get().terminate();
}
void terminateSoon() {
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { terminate(); }, Qt::QueuedConnection);
}
void afterEachEvent(const void* owner, std::function<void()> fn) {
    detail::Engine::get().afterEachEvent(owner, std::move(fn));
}
void shutdown() {
    detail::Engine::get().shutdown();
}
int run() {
    return detail::Engine::get().run();
}
Control* dragSource() {
    return detail::Engine::get().dragSource();
}

void paintPending() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void registerWindow(const std::string& name, std::function<Form&()> load) {
    auto& ws = detail::Engine::get().windows;
    std::erase_if(ws, [&](const WindowEntry& e) { return e.name == name; });
    ws.push_back({name, std::move(load)});
}
const std::vector<WindowEntry>& registeredWindows() {
    return detail::Engine::get().windows;
}

void initialise() {
    static bool done = false;
    if (done)
        return;
    done = true;
    initIconResources();
    detail::watchWindowManager();
    if (!screen().placesWindows())
        std::fprintf(stderr, "marne: on a Wayland display without X11, windows cannot stay on top "
                             "or be placed, and the clock's strip can be neither dragged nor "
                             "saved where it is\n");
    // Layout fonts onto installed families: Liberation first (metrics close to
    // what the layouts were drawn for), then DejaVu.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("MS Serif", {"Liberation Serif", "DejaVu Serif"});
    QFont::insertSubstitutions("System", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Courier", {"Liberation Mono", "DejaVu Sans Mono"});
}

void drawThroughConnection() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

std::string resolveFamily(const std::string& layoutName) {
    // Every font a control or a text measure builds comes through here (the clock
    // measures its line at each redraw): the answer is kept per layout name.
    static std::map<std::string, std::string, std::less<>> resolved;
    if (auto it = resolved.find(layoutName); it != resolved.end())
        return it->second;
    static const QStringList installed = QFontDatabase::families();
    // A name longer than every installed family (a settings file's megabytes)
    // names no font; Qt's matching would lower-case it again at every measure,
    // seconds for a 10 MB name, and draw the application's font in the end.
    static const qsizetype longest = [] {
        qsizetype n = 0;
        for (const QString& f : installed)
            n = std::max(n, f.size());
        return n;
    }();
    if (static_cast<qsizetype>(layoutName.size()) > 3 * longest + 256) // UTF-8 bytes
        return QGuiApplication::font().family().toStdString();
    auto find = [](const QString& family) -> std::optional<std::string> {
        for (const QString& f : installed)
            if (f.compare(family, Qt::CaseInsensitive) == 0)
                return f.toStdString();
        return std::nullopt;
    };
    QString name = QString::fromStdString(layoutName);
    std::string family = layoutName;
    if (auto f = find(name)) {
        family = *f;
    } else {
        for (const QString& sub : QFont::substitutes(name))
            if (auto f = find(sub)) {
                family = *f;
                break;
            }
    }
    return resolved.emplace(layoutName, std::move(family)).first->second;
}

double Screen::width() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() * double(TwipsPerPixel) : 0.0;
}
double Screen::height() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() * double(TwipsPerPixel) : 0.0;
}
int Screen::fontCount() const {
    return int(QFontDatabase::families().size());
}
std::string Screen::fonts(int i) const {
    const QStringList all = QFontDatabase::families();
    return i >= 0 && i < all.size() ? all[i].toStdString() : std::string();
}
bool Screen::showsUsablePart(double left, double top, double width, double height) const {
    constexpr int GripWidth = 16;
    QRect r(detail::toPx(left), detail::toPx(top), std::max(1, detail::toPx(width)),
            std::max(1, detail::toPx(height)));
    const int wide = std::min(GripWidth, r.width());
    const int high = (r.height() + 1) / 2;
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](QScreen* s) {
        const QRect shown = s->geometry().intersected(r);
        return shown.width() >= wide && shown.height() >= high;
    });
}
namespace {
bool& placedByCompositorPretended() {
    static bool pretended = false;
    return pretended;
}
} // namespace

bool Screen::placesWindows() const {
    return !placedByCompositorPretended() &&
           !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool Screen::movesShownWindows() const {
    return placesWindows() && detail::managerTakesMoves();
}

void qt::pretendPlacedByCompositor(bool on) {
    placedByCompositorPretended() = on;
}

Screen& screen() {
    static Screen s;
    return s;
}

Colour systemColour(SystemColour part) {
    const QPalette p = QApplication::palette();
    QColor c;
    switch (part) {
    case SystemColour::Desktop:
        c = p.color(QPalette::Window);
        break;
    case SystemColour::ActiveTitle:
        c = p.color(QPalette::Active, QPalette::Highlight);
        break;
    case SystemColour::InactiveTitle:
        c = p.color(QPalette::Inactive, QPalette::Highlight);
        break;
    case SystemColour::MenuBar:
        c = p.color(QPalette::Button);
        break;
    case SystemColour::MenuText:
        c = p.color(QPalette::ButtonText);
        break;
    }
    return rgb(c.red(), c.green(), c.blue());
}

} // namespace forms
