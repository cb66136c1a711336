// SPDX-License-Identifier: GPL-3.0-or-later
// Building a window from its layout table, and the window's properties.
#include "platform/forms/form.h"
#include "platform/forms/printed_text.h"
#include "platform/forms/widgets.h"
#include "platform/forms/window_manager.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace forms {

using detail::Engine;
using detail::toPx;

namespace {

// Makes the Qt widgets behind a window from its layout, then reads and changes the window's
// properties, in twips for callers and pixels for Qt. The constructor settles colours and font and
// calls build, which makes the window, its menus, the surface below them and then the controls.
// Positions and sizes count the window manager's frame, so they are converted through its extents
// on the way in and out. Printed text is kept as a list of entries for the surface to paint. The
// raise methods hand events to the engine's dispatch, which runs the overridable Form_ handlers.
Qt::WindowFlags flagsFor(const FormSpec& s) {
    Qt::WindowFlags f = Qt::Window;
    if (s.border == Border::None)
        return f | Qt::FramelessWindowHint;
    // CustomizeWindowHint switches off Qt's default title bar hints, so the window asks only for
    // the buttons added below. Without a control box that leaves the title alone, whatever
    // minButton and maxButton say.
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (s.controlBox) {
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (s.minButton)
            f |= Qt::WindowMinimizeButtonHint;
        if (s.maxButton && s.border == Border::Sizable)
            f |= Qt::WindowMaximizeButtonHint;
    }
    return f;
}

std::unique_ptr<Control> makeControl(Form& f, const ControlSpec& s) {
    switch (s.kind) {
    case Kind::Label:
        return std::make_unique<Label>(f, s);
    case Kind::TextBox:
        return std::make_unique<TextBox>(f, s);
    case Kind::CommandButton:
        return std::make_unique<CommandButton>(f, s);
    case Kind::ListBox:
        return std::make_unique<ListBox>(f, s);
    case Kind::ComboBox:
        return std::make_unique<ComboBox>(f, s);
    case Kind::CheckBox:
        return std::make_unique<CheckBox>(f, s);
    case Kind::HScrollBar:
    case Kind::VScrollBar:
        return std::make_unique<ScrollBar>(f, s);
    case Kind::Frame:
        return std::make_unique<Frame>(f, s);
    case Kind::PictureBox:
        return std::make_unique<PictureBox>(f, s);
    case Kind::Image:
        return std::make_unique<Image>(f, s);
    case Kind::Line:
        return std::make_unique<Line>(f, s);
    case Kind::Timer:
        return std::make_unique<Timer>(f, s);
    }
    // The switch covers its kinds without a default; a value outside them ends here instead of
    // giving a null control.
    throw std::logic_error("unknown control kind");
}

} // namespace

// Building happens in the base constructor, so the controls already exist when a derived class's
// member initialisers look them up by name. Overrides in the derived class cannot be reached yet.
Form::Form(const FormSpec& layout) : layout_(layout) {
    back_ = layout.backColor.value_or(LightGrey);
    fore_ = layout.foreColor.value_or(rgb(0, 0, 0));
    font_ = layout.font;
    // Without a font name the default name and size are taken together, so a size given alone is
    // dropped.
    if (font_.name.empty())
        font_ = {std::string(appearance::DefaultFontName), appearance::DefaultFontSize};
    keyPreview_ = layout.keyPreview;
    build();
}

Form::~Form() {
    // Cleared first, so that show, hide and visible leave window_ alone from here on.
    alive_ = false;
    auto& engine = Engine::get();
    for (auto& c : controls_)
        engine.controlDestroyed(*c);
    engine.setTopmost(window_, false);
    delete window_; // the widgets go before the handles that point at them
    window_ = nullptr;
    surface_ = nullptr;
}

void Form::build() {
    window_ = new detail::FormWindow(*this, flagsFor(layout_));
    window_->titleBar = {.framed = layout_.border != Border::None,
                         .sizable = layout_.border == Border::Sizable,
                         .controlBox = layout_.controlBox,
                         .minButton = layout_.minButton,
                         .maxButton = layout_.maxButton};
    window_->setWindowTitle(QString::fromStdString(layout_.caption));
    window_->setObjectName(QString::fromStdString(layout_.name));
    window_->hints = {.inTaskbar = layout_.showInTaskbar, .everyWorkspace = layout_.everyWorkspace};
    if (!layout_.icon.empty()) {
        Picture icon = Picture::fromResource(layout_.icon);
        if (!icon.empty())
            window_->setWindowIcon(QIcon(*icon.pixmap()));
    }

    if (!layout_.menus.empty()) {
        auto* bar = new QMenuBar(window_);
        std::map<std::string, QMenu*> tops;
        for (const MenuSpec& m : layout_.menus) {
            QAction* action = nullptr;
            if (m.parent.empty()) {
                QMenu* menu = bar->addMenu(QString::fromStdString(m.caption));
                tops[m.name] = menu;
                action = menu->menuAction();
            } else {
                // Only top-level menus are in tops, so a parent must be one and must come earlier
                // in the table; otherwise at() throws std::out_of_range.
                QMenu* parent = tops.at(m.parent);
                action = parent->addAction(QString::fromStdString(m.caption));
            }
            action->setEnabled(m.enabled);
            action->setVisible(m.visible);
            auto menu = std::make_unique<Menu>(*this, m, action);
            Menu* handle = menu.get();
            // The raw handle stays valid for the connection: menus_ owns it and is destroyed after
            // the destructor body has deleted window_, the connection's context.
            if (!m.parent.empty())
                QObject::connect(action, &QAction::triggered, window_,
                                 [handle] { handle->raiseClick(); });
            menus_.push_back(std::move(menu));
        }
        // Measured once all entries are in. Without menus menuHeight_ stays 0 and the surface
        // starts at the top of the window.
        menuHeight_ = bar->sizeHint().height();
        bar->setGeometry(0, 0, toPx(layout_.width), menuHeight_);
    }

    surface_ = new detail::Surface(*this, window_);
    int w = toPx(layout_.width), h = toPx(layout_.height);
    surface_->setGeometry(0, menuHeight_, w, h);
    applyFont();

    for (const ControlSpec& s : layout_.controls)
        controls_.push_back(makeControl(*this, s));

    // Tab order by TabIndex across the whole window, frames included.
    std::vector<Control*> order;
    for (auto& c : controls_)
        if (detail::widgetOf(*c) && detail::widgetOf(*c)->focusPolicy() != Qt::NoFocus)
            order.push_back(c.get());
    // The stable sort keeps layout order among equal indices: controls with TabIndex 2, 0, 2 are
    // visited second, first, third.
    std::stable_sort(order.begin(), order.end(),
                     [](Control* a, Control* b) { return a->tabIndex() < b->tabIndex(); });
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(detail::widgetOf(*order[i - 1]), detail::widgetOf(*order[i]));

    // The layout's height is the surface's, so the menu bar is added to it: a 300 pixel surface
    // under a 22 pixel bar needs a 322 pixel window.
    bool fixed = layout_.border != Border::Sizable;
    if (fixed)
        window_->setFixedSize(w, h + menuHeight_);
    else
        window_->resize(w, h + menuHeight_);
    // The stored position is the frame's; the frame is learned when first needed.
    QPoint at(toPx(layout_.left), toPx(layout_.top));
    window_->setGeometry(QRect(at, window_->size()));
    window_->placedAt = at;
}

void Form::focusFirst() {
    std::vector<Control*> order;
    for (auto& c : controls_) {
        QWidget* w = detail::widgetOf(*c);
        // isVisibleTo asks whether the control would show if the window did, so this also works
        // before the window is on screen.
        if (w && w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(window_) && w->isEnabled())
            order.push_back(c.get());
    }
    // Of equal indices the earliest in the layout wins, as in the tab order. With no candidate the
    // result is end() and the focus stays where it is.
    auto first = std::min_element(order.begin(), order.end(), [](Control* a, Control* b) {
        return a->tabIndex() < b->tabIndex();
    });
    if (first != order.end())
        detail::widgetOf(**first)->setFocus(Qt::TabFocusReason);
}

[[noreturn]] void Form::missing(std::string_view name) const {
    throw std::logic_error("window " + layout_.name + " has no control " + std::string(name));
}

// A negative index matches any element, so a control array's name alone gives its first element in
// layout order. Null when nothing matches.
Control* Form::findControl(std::string_view name, int index) const {
    for (auto& c : controls_)
        if (c->name() == name && (index < 0 || c->index() == index))
            return c.get();
    return nullptr;
}

Menu* Form::findMenu(std::string_view name) const {
    for (auto& m : menus_)
        if (m->name() == name)
            return m.get();
    return nullptr;
}

Menu& Form::menu(std::string_view name) {
    if (Menu* m = findMenu(name))
        return *m;
    missing(name);
}

void Form::show(ShowMode mode) {
    if (!alive_)
        return;
    if (mode == Modal)
        Engine::get().showModal(*this);
    else
        Engine::get().showModeless(*this);
}

void Form::hide() {
    if (alive_ && window_->isVisible())
        window_->hide();
}

void Form::unload() {
    Engine::get().unload(*this);
}

bool Form::visible() const {
    return alive_ && window_->isVisible();
}

std::string Form::caption() const {
    return window_->windowTitle().toStdString();
}
void Form::setCaption(const std::string& c) {
    window_->setWindowTitle(QString::fromStdString(c));
}

// Outer geometry: the window manager's frame round the client area.
double Form::left() const {
    // Qt's geometry() leaves the frame out: a client area at x 105 with a 5 pixel left border
    // gives 100, then converted to twips.
    return detail::toTwips(window_->geometry().x() - detail::frameExtents(*window_).left());
}
double Form::top() const {
    return detail::toTwips(window_->geometry().y() - detail::frameExtents(*window_).top());
}
double Form::width() const {
    const QMargins m = detail::frameExtents(*window_);
    return detail::toTwips(window_->width() + m.left() + m.right());
}
double Form::height() const {
    const QMargins m = detail::frameExtents(*window_);
    return detail::toTwips(window_->height() + m.top() + m.bottom());
}

void Form::setLeft(double v) {
    move(v, top());
}
void Form::setTop(double v) {
    move(left(), v);
}
void Form::move(double l, double t) {
    detail::placeFrame(*window_, QPoint(toPx(l), toPx(t)));
}

// The flag is read after placing. While the frame is only a guess the function is kept and may run
// after this returns, so it must not refer to the caller's locals.
void Form::placeBy(std::function<void()> place) {
    place();
    if (window_->frameGuessed)
        window_->placeAgain = std::move(place);
}

void Form::setWidth(double v) {
    const QMargins m = detail::frameExtents(*window_);
    int w = std::max(0, toPx(v) - m.left() - m.right());
    // A fixed window has equal minimum and maximum sizes, which a plain resize cannot pass, so
    // both limits are moved instead.
    if (layout_.border != Border::Sizable)
        window_->setFixedWidth(w);
    else
        window_->resize(w, window_->height());
    surface_->resize(w, surface_->height());
}

void Form::setHeight(double v) {
    const QMargins m = detail::frameExtents(*window_);
    int h = std::max(0, toPx(v) - m.top() - m.bottom());
    if (layout_.border != Border::Sizable)
        window_->setFixedHeight(h);
    else
        window_->resize(window_->width(), h);
    // An outer height of 350 pixels with a frame of 25 above and 5 below leaves h at 320; a 22
    // pixel menu bar then leaves the surface 298. A window shorter than its bar gives 0, not a
    // negative height.
    surface_->resize(surface_->width(), std::max(0, h - menuHeight_));
}

double Form::scaleWidth() const {
    return detail::toTwips(surface_->width());
}
double Form::scaleHeight() const {
    return detail::toTwips(surface_->height());
}

void Form::setBackColor(Colour c) {
    back_ = c;
    // Unlike cls, this leaves the print position where it was.
    printed_.clear();
    surface_->contentChanged();
}

void Form::setForeColor(Colour c) {
    // Nothing is repainted: printed entries carry their own colour, and only later printing takes
    // the new one.
    fore_ = c;
}

void Form::applyFont() {
    surface_->setFont(detail::qtFont(font_));
}

void Form::setFontName(const std::string& name) {
    font_.name = name;
    applyFont();
}

void Form::setFontSize(double points) {
    font_.size = points;
    applyFont();
}

void Form::print(const std::string& text) {
    // Colour, font and shaped text are stored as they are now, so later changes do not alter this
    // entry. The position then moves to the left edge and down by the text's full height, two
    // lines for text with one newline.
    printed_.push_back({currentX_, currentY_, text, fore_, font_, detail::shapeText(font_, text)});
    currentX_ = 0;
    currentY_ += textHeight(text);
    surface_->contentChanged();
}

void Form::cls() {
    printed_.clear();
    currentX_ = currentY_ = 0;
    surface_->contentChanged();
}

double Form::textWidth(const std::string& text) const {
    return detail::toTwips(detail::shapeText(font_, text)->width);
}

double Form::textHeight(const std::string& text) const {
    // Measured again only when the font differs from the last one asked about; the cached value is
    // in pixels.
    if (!lineHeight_ || lineHeight_->first != font_)
        lineHeight_.emplace(font_, QFontMetricsF(detail::qtFont(font_)).height());
    // Empty text counts as one line, and a trailing newline adds one.
    const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
    return detail::toTwips(lineHeight_->second * double(lines));
}

void Form::setMousePointer(int shape) {
    mousePointer_ = shape;
    // Any other shape is remembered but shows the default cursor.
    if (shape == PointerSizeAll)
        surface_->setCursor(Qt::SizeAllCursor);
    else
        surface_->unsetCursor();
}

void Form::refresh() {
    // Cleared before the repaint, which paints at once rather than queueing.
    surface_->clearInversions();
    window_->repaint();
}

WindowHandle Form::hWnd() const {
    // The handle is this Form's own address in disguise, not a window id of the display, and is
    // good only while the Form exists.
    return reinterpret_cast<WindowHandle>(const_cast<Form*>(this));
}
DeviceContext Form::hDC() const {
    return reinterpret_cast<DeviceContext>(const_cast<Form*>(this));
}

// The empty defaults leave key values untouched, so an unhandled key goes on to its control.
void Form::Form_MouseDown(int, int, float, float) {}
void Form::Form_MouseMove(int, int, float, float) {}
void Form::Form_MouseUp(int, int, float, float) {}
void Form::Form_KeyDown(int&, int) {}
void Form::Form_KeyPress(int&) {}
void Form::Form_DragDrop(Control&, float, float) {}

void Form::raiseClick() {
    Engine::get().dispatch(*this, [&] { Form_Click(); });
}
void Form::raiseDblClick() {
    Engine::get().dispatch(*this, [&] { Form_DblClick(); });
}
void Form::raiseMouseDown(int b, int s, float x, float y) {
    // The arguments are captured by reference, so dispatch must run the handler before it returns.
    Engine::get().dispatch(*this, [&] { Form_MouseDown(b, s, x, y); });
}
void Form::raiseMouseMove(int b, int s, float x, float y) {
    Engine::get().dispatch(*this, [&] { Form_MouseMove(b, s, x, y); });
}
void Form::raiseMouseUp(int b, int s, float x, float y) {
    Engine::get().dispatch(*this, [&] { Form_MouseUp(b, s, x, y); });
}
bool Form::raiseKeyDown(int& keyCode, int shift) {
    Engine::get().dispatch(*this, [&] { Form_KeyDown(keyCode, shift); });
    // False tells the caller to stop handling the key: the handler set it to 0, or the window is
    // no longer alive.
    return keyCode != 0 && alive_;
}
bool Form::raiseKeyPress(int& keyAscii) {
    // The handler may also put another character in place: changing 97 to 65 returns true and
    // leaves the caller with 65.
    Engine::get().dispatch(*this, [&] { Form_KeyPress(keyAscii); });
    return keyAscii != 0 && alive_;
}
void Form::raiseDragDrop(Control& source, float x, float y) {
    Engine::get().dispatch(*this, [&] { Form_DragDrop(source, x, y); });
}

} // namespace forms
