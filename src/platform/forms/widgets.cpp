// SPDX-License-Identifier: GPL-3.0-or-later
// The widgets behind windows and painted controls, and the bridge that turns
// Qt input into control events.
#include "platform/forms/widgets.h"
#include "platform/forms/window_manager.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>

namespace forms::detail {

QFont qtFont(const FontSpec& f) {
    std::string name = f.name.empty() ? std::string(appearance::DefaultFontName) : f.name;
    QFont font(QString::fromStdString(resolveFamily(name)));
    // Points at the layouts' 96 logical pixels per inch, so text keeps its size
    // relative to controls measured in twips whatever the screen's DPI setting.
    double size = f.size > 0 ? f.size : appearance::DefaultFontSize;
    font.setPixelSize(std::max(1, int(std::lround(size * 96.0 / 72.0))));
    font.setBold(f.bold || name == "System");
    font.setItalic(f.italic);
    return font;
}

QColor qtColour(Colour c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

int toPx(double twips) {
    return int(std::lround(twips / TwipsPerPixel));
}

int shiftState(Qt::KeyboardModifiers m) {
    int s = 0;
    if (m & Qt::ShiftModifier)
        s |= ShiftMask;
    if (m & Qt::ControlModifier)
        s |= CtrlMask;
    if (m & Qt::AltModifier)
        s |= AltMask;
    return s;
}

int buttonState(Qt::MouseButtons b) {
    int s = 0;
    if (b & Qt::LeftButton)
        s |= LeftButton;
    if (b & Qt::RightButton)
        s |= RightButton;
    if (b & Qt::MiddleButton)
        s |= MiddleButton;
    return s;
}

int buttonOf(Qt::MouseButton b) {
    return buttonState(Qt::MouseButtons(b));
}

int keyCodeOf(const QKeyEvent& e) {
    int k = e.key();
    // The keypad's digits and operators have codes of their own (96-111), so that
    // a window can tell its decimal key whatever character the layout gives it.
    if (e.modifiers() & Qt::KeypadModifier) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return 96 + (k - Qt::Key_0);
        switch (k) {
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Comma:
            return 108;
        case Qt::Key_Minus:
            return 109;
        case Qt::Key_Period:
            return 110;
        case Qt::Key_Slash:
            return 111;
        default:
            break;
        }
    }
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

int typedCharacter(const QKeyEvent& e) {
    // Ctrl and Alt make commands of keys, not text.
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return 0;
    const auto typed = e.text().toUcs4();
    if (typed.size() != 1 || typed[0] < 32 || typed[0] == 127) // control characters type nothing
        return 0;
    return int(typed[0]);
}

// --- FormWindow --------------------------------------------------------------

FormWindow::FormWindow(Form& form, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), bridge(nullptr), form_(form) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    bridge = new Bridge(this);
}

void FormWindow::closeEvent(QCloseEvent* e) {
    if (closingByEngine || !form_.loaded()) {
        e->accept();
        return;
    }
    // The title bar's close button or the window manager: unload, as the
    // window's own exit commands do; the engine hides the window itself.
    e->ignore();
    Engine::get().unload(form_);
}

void FormWindow::setVisible(bool visible) {
    // Window managers read the hints when the window is mapped, and drop them
    // when it is withdrawn: written anew before every show.
    if (visible && !isVisible())
        writeWindowHints(*this, hints);
    QWidget::setVisible(visible);
}

void FormWindow::showEvent(QShowEvent* e) {
    // Sent before the window is mapped: the frame and the hints go first.
    if (!e->spontaneous()) {
        checkPlace = windowManagerRunning() && managerTakesMoves();
        prepareToMap(*this);
    }
    QWidget::showEvent(e);
    Engine::get().restack();
}

void FormWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    closingByEngine = false;
    if (!e->spontaneous())
        Engine::get().formHidden(form_);
}

void FormWindow::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    // A manager's move reaches no handler, yet what is kept after each event
    // (the clock's last words) holds the window's place.
    Engine::get().windowMoved();
    if (!checkPlace || !isVisible() || titleBar.framed || !placedAt || pos() == *placedAt)
        return;
    checkPlace = false;
    const QPoint at = *placedAt;
    QMetaObject::invokeMethod(
        this,
        [this, at] {
            if (placedAt == at && pos() != at)
                placeFrame(*this, at);
        },
        Qt::QueuedConnection);
}

void FormWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A manager may impose a size of its own (sway's least floating size):
    // the client area under the menu bar fills it, in the window's colour.
    if (Surface* s = surfaceOf(form_))
        s->setGeometry(0, s->y(), width(), std::max(0, height() - s->y()));
}

bool FormWindow::event(QEvent* e) {
    bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate)
        Engine::get().restack();
    return r;
}

// --- Surface ---------------------------------------------------------------

class InvertOverlay final : public QWidget {
  public:
    explicit InvertOverlay(Surface& s) : QWidget(&s), s_(s) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (s_.inverted_.empty())
            return;
        QPainter p(this);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        for (const QRect& r : s_.inverted_)
            p.fillRect(r, Qt::white);
    }

  private:
    Surface& s_;
};

Surface::Surface(Form& form, QWidget* parent) : QWidget(parent), form_(form) {
    installAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent);
    overlay_ = new InvertOverlay(*this);
}

void Surface::invert(const QRect& r) {
    inverted_.push_back(r);
    overlay_->setGeometry(rect());
    overlay_->raise();
    overlay_->show();
    overlay_->repaint(r);
}

void Surface::clearInversions() {
    if (inverted_.empty())
        return;
    inverted_.clear();
    overlay_->update();
}

void Surface::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRegion& region = e->region();
    const bool whole = QRegion(rect()).subtracted(region).isEmpty();
    paintScene(p, rect(), scene(), whole ? nullptr : &region);
}

Scene Surface::scene() const {
    Scene s{.back = form_.backColor(), .lines = {}};
    s.lines.reserve(form_.printed().size());
    for (const Form::Printed& t : form_.printed())
        s.lines.push_back(
            {.baseline = QPointF(t.x / TwipsPerPixel, t.y / TwipsPerPixel + t.shape->ascent),
             .colour = t.colour,
             .shape = t.shape});
    return s;
}

void Surface::contentChanged() {
    printedChanged();
    if (std::exchange(refreshPending_, true))
        return;
    Engine::get().afterHandler(this, [this] {
        refreshPending_ = false;
        bringUpToDate();
    });
}

// Paints what changed since the surface was last brought up to date: a tick
// of the clock that changes a digit repaints, and sends the server, the
// columns of that digit. Any other paint shows the whole scene as it is, so
// the pixels outside what changed hold the new scene already.
void Surface::bringUpToDate() {
    Scene now = scene();
    const bool known = shownKnown_ && devicePixelRatioF() == 1.0;
    const QRegion changed = known ? changedRegion(shown_, now, size()) : QRegion(rect());
    shown_ = std::move(now);
    shownKnown_ = true;
    if (changed.isEmpty())
        return;
    if (!isVisible())
        update(changed);
    else if (!known || !showDirectly(changed, shown_))
        repaint(changed); // now: no second trip through the event loop
}

// A few changed columns, straight into the backing store's image and on to
// the window, past Qt's repaint and flush: the same pixels, through far less
// of the code and data. Where anything else could share those pixels
// (a control, an inverted rectangle), or the window is not Qt's xcb window
// of plain 32-bit pixels, Qt repaints instead.
bool Surface::showDirectly(const QRegion& changed, const Scene& now) {
    if (!inverted_.empty() || changed.rectCount() > PaintedColumns::MostRects)
        return false;
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    xcb_connection_t* c = x11::connection();
    if (!c || !handle || !handle->isExposed())
        return false;
    const QRect bounds = changed.boundingRect();
    for (const QObject* o : children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (w && w != overlay_ && w->isVisible() && w->geometry().intersects(bounds))
            return false;
    }
    QBackingStore* store = top->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    auto* image =
        device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    const QPoint offset = mapTo(top, QPoint(0, 0));
    if (!image || image->depth() != 32 || image->devicePixelRatio() != 1.0 ||
        image->size() != top->size() || !image->rect().contains(bounds.translated(offset)) ||
        !pixels_.takes(c, xcb_window_t(handle->winId())))
        return false;
    store->beginPaint(changed.translated(offset));
    const std::vector<const QImage*>& shown = columns_.bring(*image, offset, now, changed);
    store->endPaint();
    bool sent = true;
    std::size_t k = 0;
    for (const QRect& r : changed) {
        const QRect at = r.translated(offset);
        sent =
            pixels_.put(at.x(), at.y(), at.width(), at.height(), shown[k++]->constBits()) && sent;
    }
    pixels_.flush();
    if (!sent)
        update(changed); // Qt's flush sends what a request could not carry
    return true;
}

void Surface::endHandOver() {
    if (!std::exchange(handedOver_, false))
        return;
    // The release the manager kept, where the window now is: the handler's
    // last move puts it where it already is, and the capture ends.
    const QPoint grab = pressPos_ - pressWindowPos_;
    EventPointer at(window()->pos() + grab);
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    form_.raiseMouseUp(LeftButton, 0, float(toTwips(grab.x())), float(toTwips(grab.y())));
}

void Surface::mousePressEvent(QMouseEvent* e) {
    QPointer<Surface> self(this);
    endHandOver();
    if (!self)
        return;
    EventPointer at(e->globalPosition().toPoint());
    pressed_ = true;
    afterDouble_ = false;
    pressPos_ = e->globalPosition().toPoint();
    pressWindowPos_ = window()->pos();
    windowMoved_ = false;
    movesItself_ = false;
    form_.raiseMouseDown(buttonOf(e->button()), shiftState(e->modifiers()),
                         float(toTwips(e->position().x())), float(toTwips(e->position().y())));
}

void Surface::mouseMoveEvent(QMouseEvent* e) {
    QPointer<Surface> self(this);
    if (!(e->buttons() & Qt::LeftButton))
        endHandOver();
    if (!self || handedOver_)
        return;
    const QPoint global = e->globalPosition().toPoint();
    // A window that follows its captured left drag is moved by the manager
    // once the pointer is past the drag distance, where it offers that: it
    // keeps the window to its screens and rules, and a manager that undoes a
    // client's own moves (sway) still lets it be dragged. The move starts
    // from where the window is, with the grab where the press was.
    if (pressed_ && windowMoved_ && !movesItself_ && (e->buttons() & Qt::LeftButton) &&
        QWidget::mouseGrabber() == this &&
        (global - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        const QPoint grabbed = window()->pos() + (pressPos_ - pressWindowPos_);
        if (startManagerMove(*static_cast<FormWindow*>(window()), grabbed)) {
            handedOver_ = true;
            pressed_ = false;
            lastWasClick_ = false;
            return;
        }
        movesItself_ = true; // asked once a drag
    }
    EventPointer at(global);
    const unsigned asked = static_cast<FormWindow*>(window())->movesAsked;
    form_.raiseMouseMove(buttonState(e->buttons()), shiftState(e->modifiers()),
                         float(toTwips(e->position().x())), float(toTwips(e->position().y())));
    if (self && pressed_ &&
        (window()->pos() != pressWindowPos_ ||
         static_cast<FormWindow*>(window())->movesAsked != asked))
        windowMoved_ = true;
}

void Surface::mouseReleaseEvent(QMouseEvent* e) {
    // The release of the manager's move, told late (XWayland tells it once
    // the pointer is back over one of our windows, anywhere): the window
    // stays where the manager left it.
    if (handedOver_ && e->button() == Qt::LeftButton) {
        endHandOver();
        return;
    }
    EventPointer at(e->globalPosition().toPoint());
    const bool wasPressed = pressed_;
    pressed_ = false;
    QPointer<Surface> self(this);
    form_.raiseMouseUp(buttonOf(e->button()), shiftState(e->modifiers()),
                       float(toTwips(e->position().x())), float(toTwips(e->position().y())));
    // A press and release that moved the window, by however little, is the
    // end of a drag, not a click; the pointer may wander a little otherwise.
    if (!self)
        return;
    const bool still = wasPressed && !windowMoved_ && window()->pos() == pressWindowPos_ &&
                       (e->globalPosition().toPoint() - pressPos_).manhattanLength() <
                           QApplication::startDragDistance() &&
                       rect().contains(e->position().toPoint());
    lastWasClick_ = still && !afterDouble_;
    if (!still)
        return;
    // The second click of a double click raises DblClick, once it proved no drag.
    if (afterDouble_)
        form_.raiseDblClick();
    else
        form_.raiseClick();
}

void Surface::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt's second press of a double click. Only a click followed by this
    // one makes a double click; after a drag it is a plain press.
    const bool afterClick = lastWasClick_;
    QPointer<Surface> self(this);
    mousePressEvent(e);
    if (self)
        afterDouble_ = afterClick;
}

// --- painted controls ------------------------------------------------------

void LabelWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    if (c_.backStyle() == BackStyle::Opaque)
        p.fillRect(r, qtColour(c_.backColor()));
    if (c_.borderStyle() == BorderStyle::FixedSingle) {
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    int align = Qt::AlignTop | Qt::TextWordWrap;
    switch (c_.alignment()) {
    case AlignRight:
        align |= Qt::AlignRight;
        break;
    case AlignCenter:
        align |= Qt::AlignHCenter;
        break;
    default:
        align |= Qt::AlignLeft;
        break;
    }
    p.setFont(font());
    p.setPen(isEnabled() ? qtColour(c_.foreColor())
                         : palette().color(QPalette::Disabled, QPalette::WindowText));
    p.drawText(r.adjusted(1, 0, -1, 0), align, QString::fromStdString(c_.caption()));
}

void PixmapWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (opaque_)
        p.fillRect(rect(), qtColour(c_.backColor()));
    if (!pic_.empty())
        p.drawPixmap(0, 0, *pic_.pixmap());
    if (border_) {
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void LineWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(qtColour(c_.borderColor()), 1));
    QPoint origin = pos();
    QPointF a(c_.x1() / TwipsPerPixel - origin.x(), c_.y1() / TwipsPerPixel - origin.y());
    QPointF b(c_.x2() / TwipsPerPixel - origin.x(), c_.y2() / TwipsPerPixel - origin.y());
    p.drawLine(a, b);
}

// --- Bridge --------------------------------------------------------------

void Bridge::watch(QWidget* w, Control& c) {
    controls_[w] = &c;
    w->installEventFilter(this);
}

bool Bridge::eventFilter(QObject* o, QEvent* e) {
    Control* c = controls_.value(o);
    if (!c)
        return false;
    QWidget* w = detail::widgetOf(*c);
    auto local = [&](QMouseEvent* me) {
        QPoint p = w->mapFromGlobal(me->globalPosition().toPoint());
        return std::pair<float, float>(float(toTwips(p.x())), float(toTwips(p.y())));
    };
    // Labels, images, pictures and frames have no click of their own in Qt.
    bool painted = c->kind() == Kind::Label || c->kind() == Kind::Image ||
                   c->kind() == Kind::PictureBox || c->kind() == Kind::Frame;
    QPointer<QObject> alive(o);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        EventPointer at(me->globalPosition().toPoint());
        afterDouble_[o] = false;
        auto [x, y] = local(me);
        c->raiseMouseDown(buttonOf(me->button()), shiftState(me->modifiers()), x, y);
        // Only the left button selects in a list, as in the list boxes users know.
        if (c->kind() == Kind::ListBox && me->button() != Qt::LeftButton)
            return true;
        return !alive;
    }
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        EventPointer at(me->globalPosition().toPoint());
        afterDouble_[o] = true;
        auto [x, y] = local(me);
        if (painted || c->kind() == Kind::ListBox) {
            if (me->button() == Qt::LeftButton)
                c->raiseDblClick();
            if (alive)
                c->raiseMouseDown(buttonOf(me->button()), shiftState(me->modifiers()), x, y);
            if (c->kind() == Kind::ListBox && me->button() != Qt::LeftButton)
                return true;
            return !alive || painted;
        }
        c->raiseMouseDown(buttonOf(me->button()), shiftState(me->modifiers()), x, y);
        return !alive;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        EventPointer at(me->globalPosition().toPoint());
        auto [x, y] = local(me);
        bool wasDouble = afterDouble_.value(o);
        c->raiseMouseUp(buttonOf(me->button()), shiftState(me->modifiers()), x, y);
        if (alive && painted && !wasDouble && me->button() == Qt::LeftButton &&
            w->rect().contains(w->mapFromGlobal(me->globalPosition().toPoint())))
            c->raiseClick();
        if (c->kind() == Kind::ListBox && me->button() != Qt::LeftButton)
            return true;
        return !alive;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        EventPointer at(me->globalPosition().toPoint());
        auto [x, y] = local(me);
        c->raiseMouseMove(buttonState(me->buttons()), shiftState(me->modifiers()), x, y);
        return !alive;
    }
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(e);
        Form& f = c->form();
        const int shift = shiftState(ke->modifiers());
        if (int code = keyCodeOf(*ke); code != 0) {
            if (f.keyPreview() && !f.raiseKeyDown(code, shift))
                return true;
            if (!alive || !c->raiseKeyDown(code, shift))
                return true;
            // Enter presses the button that has the focus, as Space does,
            // where no key handler took it.
            if (code == KeyReturn && c->kind() == Kind::CommandButton &&
                (shift & (CtrlMask | AltMask)) == 0) {
                static_cast<CommandButton*>(c)->pressShown();
                return true;
            }
        }
        // Then the character the key types; a key taken by KeyDown types none.
        if (int ascii = typedCharacter(*ke); ascii != 0 && f.keyPreview())
            if (!f.raiseKeyPress(ascii))
                return true;
        return !alive;
    }
    case QEvent::ContextMenu:
        // A right press that begins a drag must not also open a menu.
        return c->hasMouseDown();
    default:
        return false;
    }
}

} // namespace forms::detail
