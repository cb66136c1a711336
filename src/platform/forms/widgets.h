// SPDX-License-Identifier: GPL-3.0-or-later
// Qt side of the forms engine: the widgets that controls and windows are made
// of, and the engine's private state. Only the engine's own files include this.
#pragma once

#include "platform/forms/engine.h"
#include "platform/forms/form.h"
#include "platform/forms/painted_columns.h"
#include "platform/forms/printed_text.h"
#include "platform/forms/window_hints.h"
#include "platform/forms/x11.h"

#include <QEventLoop>
#include <QFont>
#include <QHash>
#include <QMargins>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <typeindex>

class QEvent;
class QKeyEvent;
class QMouseEvent;

namespace forms::detail {

// The widgets behind a window and its controls, which the public headers keep
// to the engine.
struct Access {
    static FormWindow* window(const Form& f) { return f.window_; }
    static Surface* surface(const Form& f) { return f.surface_; }
    static QWidget* widget(const Control& c) { return c.widget_; }
};
inline FormWindow* windowOf(const Form& f) {
    return Access::window(f);
}
inline Surface* surfaceOf(const Form& f) {
    return Access::surface(f);
}
inline QWidget* widgetOf(const Control& c) {
    return Access::widget(c);
}

QFont qtFont(const FontSpec& f);
QColor qtColour(Colour c);
// The application palette's colour (look.cpp); `wanted`, or black or white
// when `wanted` does not read on `ground`; a palette with every role set.
Colour desktopColour(QPalette::ColorRole role);
Colour readableWith(Colour ground, Colour wanted);
QPalette ownPalette();
int toPx(double twips);
inline double toTwips(double px) {
    return px * TwipsPerPixel;
}
int shiftState(Qt::KeyboardModifiers m);
int buttonState(Qt::MouseButtons b);
int buttonOf(Qt::MouseButton b);
int keyCodeOf(const QKeyEvent& e);
int typedCharacter(const QKeyEvent& e); // the character a key types, 0 for none

// Accessibility (accessible.cpp): the interfaces of the painted widgets, made
// known to Qt once; and the notice that a painted text changed.
void installAccessibility();
void announceText(QWidget* w, const std::string& text);

// Turns Qt input on control widgets into the controls' events.
class Bridge final : public QObject {
  public:
    explicit Bridge(QObject* parent) : QObject(parent) {}
    void watch(QWidget* w, Control& c);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    QHash<QObject*, Control*> controls_;
    QHash<QObject*, bool> afterDouble_;
};

// Top-level window of a form: menu bar (if any) above the surface.
class FormWindow final : public QWidget {
    Q_OBJECT
  public:
    FormWindow(Form& form, Qt::WindowFlags flags);
    Form& form() const { return form_; }
    bool closingByEngine = false;
    Bridge* bridge;
    WindowHints hints;
    void setVisible(bool visible) override;

    // The title bar as the layout has it, for the window manager's hints.
    struct TitleBar {
        bool framed = true;
        bool sizable = false;
        bool controlBox = true;
        bool minButton = false;
        bool maxButton = false;
    };
    TitleBar titleBar;
    // The frame round the client as last learned (window_manager.h).
    std::optional<QMargins> extents;
    // Where the engine last put the client (screen pixels): a frame learned
    // later moves a window still there, not one the user has moved since.
    std::optional<QPoint> placedAt;
    // Moves the engine was asked for, carried out or not (placeFrame): a
    // handler that moves its window follows the drag even where the manager
    // takes no client moves and the window stays.
    unsigned movesAsked = 0;
    // The frame in `extents` is a guess: the manager has not told it yet.
    bool frameGuessed = false;
    // How the window was placed while its frame was a guess: run again once
    // the frame is known (Form::placeBy).
    std::function<void()> placeAgain;
    // The native window the title bar hints were last written to.
    std::uint32_t describedWindow = 0;
    // The form's Load is running; a show asked for meanwhile waits for its end
    // (showAfterLoad, and whether it activates), so that the window is mapped
    // where the Load put it: a move just after the map can lose to the
    // manager's own placement (fluxbox under load keeps the first place).
    bool loading = false;
    bool showAfterLoad = false;
    bool showActivates = true;
    // Shown and not yet seen placed by the manager: the first move it makes
    // of a window without a frame away from where it was put is undone once
    // (fluxbox counts a title bar into the place of a window it maps). Not
    // where the manager takes no client moves: it would undo the move again.
    bool checkPlace = false;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool event(QEvent* e) override;

  private:
    Form& form_;
};

// The client area: background colour, printed text, window mouse events and
// inverted rectangles (shown until the next repaint).
class Surface final : public QWidget {
    Q_OBJECT
  public:
    explicit Surface(Form& form, QWidget* parent);
    Form& form() const { return form_; }
    void invert(const QRect& r);
    void clearInversions();
    // What assistive technology reads: the last line printed, else nothing.
    QString accessibleLine() const;
    QWidget* overlay() const { return overlay_; }
    // The back colour or the printed text changed: once the current event is
    // over, what differs from what the surface shows is painted again and
    // announced, so that clearing and printing again is one change.
    void contentChanged();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    Form& form_;
    QPoint pressPos_;
    QPoint pressWindowPos_; // where the window was when the button went down
    bool pressed_ = false;
    bool afterDouble_ = false;  // this press is the second of a double click
    bool windowMoved_ = false;  // the window moved, or was asked to, since the press
    bool lastWasClick_ = false; // the last release was a click, not a drag
    // The left drag was handed to the window manager, which keeps the
    // release: the drag ends at the next mouse event with the button up,
    // or at the release when it is told late.
    bool handedOver_ = false;
    bool movesItself_ = false; // no manager's move for this drag
    void endHandOver();
    friend class InvertOverlay;
    std::vector<QRect> inverted_;
    QWidget* overlay_;
    bool announcePending_ = false;
    QString announced_;
    void printedChanged();
    Scene scene() const;
    void bringUpToDate();
    bool showDirectly(const QRegion& changed, const Scene& now);
    // What the surface showed when last brought up to date.
    Scene shown_;
    bool shownKnown_ = false;
    bool refreshPending_ = false;
    PaintedColumns columns_;
    x11::WindowPixels pixels_;
};

// Painted controls.
class LabelWidget final : public QWidget {
  public:
    LabelWidget(Label& c, QWidget* parent) : QWidget(parent), c_(c) {}
    Label& control() const { return c_; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    Label& c_;
};

class PixmapWidget final : public QWidget {
  public:
    PixmapWidget(Control& c, const Picture& pic, bool opaque, bool border, QWidget* parent)
        : QWidget(parent), c_(c), pic_(pic), opaque_(opaque), border_(border) {}
    Control& control() const { return c_; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    Control& c_;
    const Picture& pic_;
    bool opaque_, border_;
};

// One of Control::accessibleParts() of a painted control, as an object of
// its own so that Qt's accessibility cache can keep its interface.
class AccessiblePartObject final : public QObject {
  public:
    AccessiblePartObject(QWidget* owner, std::size_t index) : QObject(owner), index_(index) {}
    std::size_t index() const { return index_; }

  private:
    std::size_t index_;
};

class LineWidget final : public QWidget {
  public:
    LineWidget(Line& c, QWidget* parent) : QWidget(parent), c_(c) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    Line& c_;
};

// Where a window of another program shows its client area on the screen, in
// logical pixels; empty when it is gone.
std::optional<QRect> foreignWindowRect(WId id);

class Engine final : public QObject {
    Q_OBJECT
  public:
    static Engine& get();

    // Runs fn as one event of form f: dropped when the window is unloaded or the
    // program is ending; deferred destruction of windows happens when the
    // outermost event returns.
    template <class Fn> void dispatch(const Form& f, Fn&& fn) {
        if (!f.loaded() || ending_)
            return;
        ++depth_;
        ++handling_;
        runGuarded(std::forward<Fn>(fn));
        --handling_;
        --depth_;
        delivered();
        if (depth_ == 0)
            settle();
    }

    Form* findLoaded(std::type_index t) const;
    void adopt(std::type_index t, std::unique_ptr<Form> f);
    bool unload(Form& f);
    std::vector<Form*> loaded() const;
    void showModeless(Form& f);
    void showModal(Form& f);
    void formHidden(Form& f);
    void end();
    void terminate();
    void shutdown();
    int run();
    void reapNow() {
        if (depth_ == 0)
            reap();
    }
    bool ending() const { return ending_; }

    // Drag-and-drop.
    void dragBegin(Control& c);
    void dragDrop();
    void dragCancel();
    Control* dragSource() const { return drag_; }
    void controlDestroyed(Control& c);

    // Widgets that stand for controls and window surfaces, for drop targets.
    void registerWidget(QWidget* w, Control* c) { controlOf_[w] = c; }
    void unregisterWidget(QWidget* w) { controlOf_.remove(w); }

    // Called after every event delivered; one function per owner.
    void afterEachEvent(const void* owner, std::function<void()> fn);
    // Runs fn once, when the handler now running is over (before the event
    // loop turns again), or from the event loop when no handler runs; not
    // once context is gone.
    void afterHandler(QObject* context, std::function<void()> fn);
    // A window moved outside any event (by the manager): as after an event.
    void windowMoved() {
        if (depth_ == 0)
            delivered();
    }

    // The window of another program that modal windows belong to; owned.
    void setModalOwner(QWindow* owner);

    // Windows kept above ordinary windows; modal ones above those.
    void setTopmost(QWidget* w, bool on);
    void restack();
    bool anyTopmostShown() const;

    // Where the pointer was at the mouse event being delivered: a handler that
    // asks for the pointer sees its own event's position, however far the
    // pointer has moved on since, so a drag follows exactly under load.
    std::optional<QPoint> eventPointer;

    std::vector<WindowEntry> windows;
    bool programEnd = false; // end the program when no window is shown

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    Engine() = default;
    template <class Fn> void runGuarded(Fn&& fn);
    void delivered();
    void settle();
    void reap();
    void leaveLoop();
    void scheduleEndCheck();
    void checkEnd();
    bool anyWindowShown() const;
    bool findLoadedPtr(const Form* f) const;
    void placeOnOwner(FormWindow& w);
    void dropAt(const QPoint& global);
    void setModalLook(FormWindow& w, bool modal);

    struct Entry {
        std::type_index type;
        std::unique_ptr<Form> form;
    };
    std::vector<Entry> loaded_;
    std::vector<std::unique_ptr<Form>> graveyard_;
    QHash<const Form*, QEventLoop*> modalLoops_;
    int depth_ = 0;
    int handling_ = 0; // handlers running, one inside another
    int modalDepth_ = 0;
    bool ending_ = false;
    bool endCheckPending_ = false;
    bool reapPending_ = false;
    bool running_ = false;
    Control* drag_ = nullptr;
    bool dragCursor_ = false;
    QPointer<QWidget> dragGrab_;
    QHash<QWidget*, Control*> controlOf_;
    std::vector<QPointer<QWidget>> topmost_;
    bool restacking_ = false;
    std::vector<std::pair<const void*, std::function<void()>>> afterEvents_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> afterHandler_;
    std::unique_ptr<QWindow> modalOwner_;
};

template <class Fn> void Engine::runGuarded(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        // A handler that fails must not take the program down with it.
        qWarning("marne: event handler failed: %s", e.what());
    }
}

// Marks the pointer position of the mouse event being delivered.
class EventPointer {
  public:
    explicit EventPointer(QPoint global) : saved_(Engine::get().eventPointer) {
        Engine::get().eventPointer = global;
    }
    ~EventPointer() { Engine::get().eventPointer = saved_; }
    EventPointer(const EventPointer&) = delete;
    EventPointer& operator=(const EventPointer&) = delete;

  private:
    std::optional<QPoint> saved_;
};

} // namespace forms::detail
