// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology reads in a window: Qt's own interfaces serve the
// buttons, lists, text boxes and scroll bars; the widgets the engine paints
// itself get theirs here. A label reads as static text (name and value: its
// caption), a window surface as its last printed line (the clock's line), a
// picture as a graphic, or as a tool bar of push buttons when the window named
// parts of it (the picker's strip), each part pressed as a left click there.
#include "platform/forms/controls.h"
#include "platform/forms/widgets.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace forms {

namespace detail {

namespace {

// The states of a control that is one choice among its like.
void addSelection(QAccessible::State& s, const Control& c) {
    if (auto selected = c.accessibleSelected()) {
        s.selectable = s.focusable = true;
        s.selected = s.focused = *selected;
    }
}

// The name set for it (a day cell's whole date), else its caption, else what
// the layout calls it while it shows nothing ("Display"). The value is the
// caption as shown, sign column and all (" 9" against "-9").
class LabelAccessible final : public QAccessibleWidget {
  public:
    explicit LabelAccessible(LabelWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        auto* w = static_cast<LabelWidget*>(widget());
        switch (t) {
        case QAccessible::Name:
            return name();
        case QAccessible::Value:
            return QString::fromStdString(w->control().caption());
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // A label that shows nothing and is nothing (a blank day cell) is not read.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (name().isEmpty()) {
            s.invisible = true;
            s.offscreen = true;
        }
        addSelection(s, static_cast<LabelWidget*>(widget())->control());
        return s;
    }

  private:
    QString name() const {
        auto* w = static_cast<LabelWidget*>(widget());
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        // A hidden label's caption is shown to no one (the calculator's drag
        // carrier holds "Label1"): it is what the layout calls it.
        const Label& l = w->control();
        if (!l.visible() && !l.emptyName().empty())
            return QString::fromStdString(l.emptyName());
        // Without the padding that aligns numbers (" 22").
        QString caption = QString::fromStdString(l.caption()).trimmed();
        return caption.isEmpty() ? QString::fromStdString(l.emptyName()) : caption;
    }
};

// Qt names a combo box on Linux by its current text and leaves its label to
// a relation; these boxes have no label beside them: the name says what the
// box chooses ("Background colour"), the value what is chosen.
class ComboAccessible final : public QAccessibleWidget {
  public:
    explicit ComboAccessible(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        auto* c = static_cast<QComboBox*>(widget());
        switch (t) {
        case QAccessible::Name:
            return c->accessibleName();
        case QAccessible::Value:
            return c->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        auto* c = static_cast<QComboBox*>(widget());
        s.expandable = true;
        s.editable = c->isEditable();
        return s;
    }
};

class SurfaceAccessible final : public QAccessibleWidget {
  public:
    explicit SurfaceAccessible(Surface* s) : QAccessibleWidget(s, QAccessible::Client) {}

    QString text(QAccessible::Text t) const override {
        auto* s = static_cast<Surface*>(widget());
        if (t == QAccessible::Value || (t == QAccessible::Name && s->accessibleName().isEmpty()))
            return s->accessibleLine();
        return QAccessibleWidget::text(t);
    }
    // The controls, without the overlay that shows inverted rectangles.
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override {
        auto c = children();
        if (index < 0 || index >= int(c.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(c[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        auto c = children();
        auto it = std::find(c.begin(), c.end(), child->object());
        return it == c.end() ? -1 : int(it - c.begin());
    }

  private:
    std::vector<QWidget*> children() const {
        auto* s = static_cast<Surface*>(widget());
        std::vector<QWidget*> c;
        for (QObject* o : s->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && w != s->overlay())
                c.push_back(w);
        return c;
    }
};

std::vector<AccessiblePartObject*> partsOf(const QWidget* w) {
    std::vector<AccessiblePartObject*> parts;
    for (QObject* o : w->children())
        if (auto* p = dynamic_cast<AccessiblePartObject*>(o))
            parts.push_back(p);
    std::sort(parts.begin(), parts.end(), [](auto* a, auto* b) { return a->index() < b->index(); });
    return parts;
}

class PictureAccessible final : public QAccessibleWidget {
  public:
    explicit PictureAccessible(PixmapWidget* w) : QAccessibleWidget(w, QAccessible::Graphic) {}

    QAccessible::Role role() const override {
        return partsOf(widget()).empty() ? QAccessible::Graphic : QAccessible::ToolBar;
    }
    int childCount() const override { return int(partsOf(widget()).size()); }
    QAccessibleInterface* child(int index) const override {
        auto parts = partsOf(widget());
        if (index < 0 || index >= int(parts.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(parts[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        auto parts = partsOf(widget());
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (parts[i] == child->object())
                return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }
};

class PartAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
  public:
    explicit PartAccessible(AccessiblePartObject* o) : QAccessibleObject(o) {}

    bool isValid() const override { return QAccessibleObject::isValid() && part(); }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(owner());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const Control::AccessiblePart* p = part();
        if (!p || t != QAccessible::Name)
            return {};
        return QString::fromStdString(p->name);
    }
    QRect rect() const override {
        const Control::AccessiblePart* p = part();
        if (!p)
            return {};
        int x = toPx(p->left), y = toPx(p->top);
        QRect r(x, y, toPx(p->left + p->width) - x, toPx(p->top + p->height) - y);
        return QRect(owner()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        QWidget* w = owner();
        s.invisible = !w->isVisible();
        s.disabled = !w->isEnabled();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (name != pressAction() || !isValid() || !owner()->isEnabled())
            return;
        // After this call returns: the press may close the window, and with
        // it this interface.
        QPointer<AccessiblePartObject> o(static_cast<AccessiblePartObject*>(object()));
        QTimer::singleShot(0, owner(), [o] {
            if (o)
                static_cast<PixmapWidget*>(o->parent())->control().pressAccessiblePart(o->index());
        });
    }

  private:
    PixmapWidget* owner() const { return static_cast<PixmapWidget*>(object()->parent()); }
    const Control::AccessiblePart* part() const {
        auto* o = static_cast<AccessiblePartObject*>(object());
        if (!o)
            return nullptr;
        const auto& parts = owner()->control().accessibleParts();
        return o->index() < parts.size() ? &parts[o->index()] : nullptr;
    }
};

// A menu item switched on and off. Qt reads it as a plain menu item and its
// AT-SPI bridge drops the "checkable" state, so a screen reader would hear
// no state while it is off: it reads as a check box in its menu instead.
class CheckItemAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
  public:
    explicit CheckItemAccessible(QAction* a) : QAccessibleObject(a) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return {};
        return action()->text().remove(QRegularExpression("&(?!&)"));
    }
    QRect rect() const override {
        QMenu* m = menu();
        if (!m)
            return {};
        return m->actionGeometry(action()).translated(m->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override {
        QAccessible::State s;
        QMenu* m = menu();
        s.invisible = !m || !m->isVisible() || !action()->isVisible();
        s.disabled = !action()->isEnabled();
        s.checkable = true;
        s.checked = action()->isChecked();
        s.focused = m && m->activeAction() == action();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (name == toggleAction() && action()->isEnabled())
            action()->trigger();
    }

  private:
    QAction* action() const { return static_cast<QAction*>(object()); }
    QMenu* menu() const {
        for (QObject* o : action()->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(o))
                return m;
        return nullptr;
    }
};

QAccessibleInterface* interfaceFor(const QString&, QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o); a && a->isCheckable() && !a->menu())
        return new CheckItemAccessible(a);
    if (auto* l = dynamic_cast<LabelWidget*>(o))
        return new LabelAccessible(l);
    if (auto* w = dynamic_cast<FormWindow*>(o))
        return new QAccessibleWidget(w, QAccessible::Window);
    if (auto* s = dynamic_cast<Surface*>(o))
        return new SurfaceAccessible(s);
    if (auto* p = dynamic_cast<PixmapWidget*>(o))
        return new PictureAccessible(p);
    if (auto* c = qobject_cast<QComboBox*>(o); c && !c->accessibleName().isEmpty())
        return new ComboAccessible(c);
    if (auto* l = dynamic_cast<LineWidget*>(o))
        return new QAccessibleWidget(l, QAccessible::Separator);
    if (auto* p = dynamic_cast<AccessiblePartObject*>(o))
        return new PartAccessible(p);
    return nullptr;
}

} // namespace

void installAccessibility() {
    // After QApplication has installed Qt's widget factory: the last installed
    // is asked first.
    static bool done = false;
    if (done)
        return;
    done = true;
    QAccessible::installFactory(&interfaceFor);
}

void announceText(QWidget* w, const std::string& text) {
    // Converted only when someone listens: a caption may be megabytes long.
    if (!QAccessible::isActive())
        return;
    if (w->accessibleName().isEmpty()) {
        QAccessibleEvent name(w, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
    }
    QAccessibleValueChangeEvent value(w, QString::fromStdString(text));
    QAccessible::updateAccessibility(&value);
}

QString Surface::accessibleLine() const {
    const auto& printed = form_.printed();
    for (auto it = printed.rbegin(); it != printed.rend(); ++it)
        if (!it->text.empty())
            return QString::fromStdString(it->text);
    return {};
}

void Surface::printedChanged() {
    if (announcePending_ || !QAccessible::isActive())
        return;
    announcePending_ = true;
    QTimer::singleShot(0, this, [this] {
        announcePending_ = false;
        QString line = accessibleLine();
        if (line == announced_)
            return;
        announced_ = line;
        announceText(this, line.toStdString());
    });
}

} // namespace detail

void Control::setAccessibleName(const std::string& text) {
    if (widget_)
        widget_->setAccessibleName(QString::fromStdString(text));
}

void Control::setAccessibleSelected(bool selected) {
    const bool was = selected_.value_or(false);
    selected_ = selected;
    if (!widget_ || !QAccessible::isActive())
        return;
    QAccessible::State states;
    states.selected = states.focused = true;
    if (!selected) {
        if (was) {
            QAccessibleStateChangeEvent state(widget_, states);
            QAccessible::updateAccessibility(&state);
        }
        return;
    }
    // Once the event is over, and once however often the event chose it: a
    // redraw may move the choice several times, and the name read with it is
    // the final one.
    if (announcePending_)
        return;
    announcePending_ = true;
    QPointer<QWidget> w(widget_);
    QTimer::singleShot(0, widget_, [w, this, states] {
        if (!w)
            return;
        announcePending_ = false;
        if (!selected_.value_or(false))
            return;
        QAccessibleStateChangeEvent state(w, states);
        QAccessible::updateAccessibility(&state);
        QAccessibleEvent focus(w, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    });
}

void Control::setAccessibleDescription(const std::string& text) {
    QString d = QString::fromStdString(text);
    if (widget_ && widget_->accessibleDescription() != d)
        widget_->setAccessibleDescription(d);
}

std::string Control::accessibleDescription() const {
    return widget_ ? widget_->accessibleDescription().toStdString() : std::string();
}

void Control::setAccessibleParts(std::vector<AccessiblePart> parts) {
    parts_ = std::move(parts);
    if (!widget_)
        return;
    for (detail::AccessiblePartObject* o : detail::partsOf(widget_))
        delete o;
    for (std::size_t i = 0; i < parts_.size(); ++i)
        new detail::AccessiblePartObject(widget_, i);
    if (QAccessible::isActive()) {
        QAccessibleEvent e(widget_, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&e);
    }
}

void Control::pressAccessiblePart(std::size_t index) {
    if (index >= parts_.size() || !widget_)
        return;
    const AccessiblePart p = parts_[index];
    auto x = float(p.left + p.width / 2), y = float(p.top + p.height / 2);
    // A handler may close the window: the widgets go before their handles.
    QPointer<QWidget> alive(widget_);
    raiseMouseDown(LeftButton, 0, x, y);
    if (!alive)
        return;
    raiseMouseUp(LeftButton, 0, x, y);
    if (!alive)
        return;
    raiseClick();
}

} // namespace forms
