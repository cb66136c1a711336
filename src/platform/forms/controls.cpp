// SPDX-License-Identifier: GPL-3.0-or-later
// The controls: each builds its Qt widget from its layout row and raises its
// events through the engine.
#include "platform/forms/controls.h"
#include "platform/forms/edit_box.h"
#include "platform/forms/form.h"
#include "platform/forms/text_area.h"
#include "platform/forms/widgets.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace forms {

using detail::Engine;
using detail::TextArea;
using detail::toPx;
using detail::toTwips;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QWidget* containerFor(Form& f, const ControlSpec& s) {
    if (s.parent.empty())
        return detail::surfaceOf(f);
    Control* frame = f.findControl(s.parent, s.parentIndex);
    if (!frame || !detail::widgetOf(*frame))
        throw std::logic_error("control " + s.name + " lies in unknown frame " + s.parent);
    return detail::widgetOf(*frame);
}

// Where a drag pointer's hot spot lies in each of the program's pictures.
QPoint hotSpotOf(const std::string& name) {
    static const std::map<std::string, QPoint> spots = {
        {"hand_left", {0, 11}},
        {"hand_right", {31, 11}},
        {"hand_page", {16, 16}},
    };
    auto it = spots.find(name);
    return it == spots.end() ? QPoint(16, 16) : it->second;
}

// Case-insensitive position at which a sorted list takes a new item.
template <class Count, class At> int sortedPosition(const QString& item, Count count, At at) {
    int lo = 0, hi = count();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (QString::compare(at(mid), item, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// A list box's rows are all one line tall, so a row's place is its number
// times one row's size, and adding a line places no other line. Qt's list
// view places every row again after each insert, which made each key with the
// calculator's trace on slower as the trace grew. Everything else (the items,
// their model and selection, keys, mouse, what a screen reader reads) stays
// Qt's list widget; this view only says where the rows are and paints them as
// Qt's list does.
class UniformRowList final : public QListWidget {
  public:
    explicit UniformRowList(QWidget* parent) : QListWidget(parent) {
        setUniformItemSizes(true);
        auto changed = [this] {
            row_ = QSize();
            scheduleDelayedItemsLayout();
        };
        QObject::connect(model(), &QAbstractItemModel::rowsRemoved, this, changed);
        QObject::connect(model(), &QAbstractItemModel::modelReset, this, changed);
        QObject::connect(model(), &QAbstractItemModel::layoutChanged, this, changed);
    }
    // The model, a child of this widget, still signals while Qt's widget deletes it.
    ~UniformRowList() override { QObject::disconnect(model(), nullptr, this, nullptr); }

    QRect visualRect(const QModelIndex& index) const override {
        if (!index.isValid() || index.model() != model() || index.parent().isValid() ||
            index.column() != 0)
            return {};
        // As wide as the list shows (Qt's list: the last item's width, past the edge).
        const int h = rowHeight();
        return {-horizontalOffset(), index.row() * h - verticalOffset(), viewport()->width(), h};
    }

    QModelIndex indexAt(const QPoint& p) const override {
        const int h = rowHeight();
        const int y = p.y() + verticalOffset();
        if (h <= 0 || y < 0)
            return {};
        QModelIndex index = model()->index(y / h, 0);
        return index.isValid() && visualRect(index).contains(p) ? index : QModelIndex();
    }

    // As Qt's list scrolls by rows: the least that shows the row whole.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
        executeDelayedItemsLayout();
        const QRect rect = visualRect(index);
        if (!rect.isValid())
            return;
        const QRect area = viewport()->rect();
        if (hint == EnsureVisible && area.contains(rect)) {
            viewport()->update(rect);
            return;
        }
        if (hint == EnsureVisible)
            hint = rect.top() < area.top() ? PositionAtTop : PositionAtBottom;
        const int fit = std::max(fullRows(), 1);
        int top = index.row();
        if (hint == PositionAtBottom)
            top = index.row() - fit + 1;
        else if (hint == PositionAtCenter)
            top = index.row() - (fit - 1) / 2;
        verticalScrollBar()->setValue(top);
    }

  protected:
    void doItemsLayout() override {
        row_ = QSize();
        QAbstractItemView::doItemsLayout(); // the scroll bars and a repaint, no placing
    }

    void rowsInserted(const QModelIndex& parent, int first, int last) override {
        row_ = QSize();
        QAbstractItemView::rowsInserted(parent, first, last);
        scheduleDelayedItemsLayout();
    }

    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override {
        QAbstractItemView::rowsAboutToBeRemoved(parent, first, last);
        scheduleDelayedItemsLayout();
    }

    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override {
        row_ = QSize();
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    }

    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            row_ = QSize();
        QListWidget::changeEvent(e);
    }

    // Qt's list's scroll bar, which counts rows; when all rows fit, one page
    // is one more than all of them.
    void updateGeometries() override {
        const int rows = model()->rowCount();
        const int h = rowHeight();
        QScrollBar* bar = verticalScrollBar();
        if (geometry().isEmpty() || rows <= 0 || h <= 0) {
            bar->setRange(0, 0);
        } else {
            const int page = rows * h <= viewport()->height() ? rows + 1 : fullRows();
            bar->setSingleStep(1);
            bar->setPageStep(page);
            bar->setRange(0, std::max(0, rows - page));
        }
        horizontalScrollBar()->setRange(0, 0);
        QAbstractItemView::updateGeometries();
    }

    int horizontalOffset() const override { return horizontalScrollBar()->value(); }
    int verticalOffset() const override { return verticalScrollBar()->value() * rowHeight(); }

    // The scroll bar counts rows; the view moves by pixels.
    void scrollContentsBy(int dx, int dy) override {
        QAbstractItemView::scrollContentsBy(dx, dy * rowHeight());
    }

    // Qt's list's keys: a row up or down, a page less one row, the ends.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers) override {
        const int rows = model()->rowCount();
        if (rows == 0)
            return {};
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return model()->index(0, 0);
        const int page = std::max(fullRows() - 1, 1);
        int row = current.row();
        switch (action) {
        case MoveUp:
        case MovePrevious:
            --row;
            break;
        case MoveDown:
        case MoveNext:
            ++row;
            break;
        case MovePageUp:
            row -= page;
            break;
        case MovePageDown:
            row += page;
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = rows - 1;
            break;
        default:
            break;
        }
        return model()->index(std::clamp(row, 0, rows - 1), 0);
    }

    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override {
        const QModelIndex from = indexAt(rect.topLeft());
        const QModelIndex to = rect.size() == QSize(1, 1) ? from : indexAt(rect.bottomRight());
        QItemSelection rows;
        if (from.isValid() && to.isValid())
            rows.select(model()->index(std::min(from.row(), to.row()), 0),
                        model()->index(std::max(from.row(), to.row()), 0));
        selectionModel()->select(rows, command);
    }

    QRegion visualRegionForSelection(const QItemSelection& selection) const override {
        QRegion region;
        for (const QItemSelectionRange& range : selection)
            if (range.isValid() && !range.parent().isValid())
                region += visualRect(range.topLeft())
                              .united(visualRect(model()->index(range.bottom(), 0)));
        return region & viewport()->rect();
    }

    // What Qt's list tells a screen reader: the row that became current or
    // selected, counted from the first.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        if (QAccessible::isActive() && current.isValid()) {
            QAccessibleEvent event(this, QAccessible::Focus);
            event.setChild(current.row());
            QAccessible::updateAccessibility(&event);
        }
        QAbstractItemView::currentChanged(current, previous);
    }

    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override {
        if (QAccessible::isActive()) {
            for (auto [rows, type] : {std::pair{&selected, QAccessible::SelectionAdd},
                                      std::pair{&deselected, QAccessible::SelectionRemove}}) {
                const QModelIndex row = rows->indexes().value(0);
                if (!row.isValid())
                    continue;
                QAccessibleEvent event(this, type);
                event.setChild(row.row());
                QAccessible::updateAccessibility(&event);
            }
        }
        QAbstractItemView::selectionChanged(selected, deselected);
    }

    void paintEvent(QPaintEvent* e) override {
        const int rows = model()->rowCount();
        const int h = rowHeight();
        if (rows == 0 || h <= 0)
            return;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QStyle::State state = option.state;
        const QModelIndex current = currentIndex();
        const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
        QPainter painter(viewport());
        const int first = std::max(0, (e->rect().top() + verticalOffset()) / h);
        const int last = std::min(rows - 1, (e->rect().bottom() + verticalOffset()) / h);
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model()->index(row, 0);
            option.rect = visualRect(index);
            option.state = state;
            if (selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (state & QStyle::State_Enabled) {
                const bool on = model()->flags(index) & Qt::ItemIsEnabled;
                option.state.setFlag(QStyle::State_Enabled, on);
                option.palette.setCurrentColorGroup(on ? QPalette::Normal : QPalette::Disabled);
            }
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }

  private:
    // One row's size, as Qt's list with uniform sizes takes it: the last item's.
    int rowHeight() const {
        if (!row_.isValid()) {
            const int rows = model()->rowCount();
            if (rows == 0)
                return 0;
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            const QModelIndex sample = model()->index(rows - 1, 0);
            row_ = itemDelegateForIndex(sample)->sizeHint(option, sample);
        }
        return row_.height();
    }

    int fullRows() const {
        const int h = rowHeight();
        return h > 0 ? viewport()->height() / h : 0;
    }

    mutable QSize row_; // invalid until asked again after a change
};

} // namespace

struct Picture::Source {
    std::string name;
    std::optional<QPixmap> pixmap; // decoded; a null one when there is no such picture
};

Picture Picture::fromResource(const std::string& name) {
    Picture p;
    p.source_ = std::make_shared<Source>(Source{name, std::nullopt});
    QPoint hot = hotSpotOf(name);
    p.hotX_ = hot.x();
    p.hotY_ = hot.y();
    return p;
}

const QPixmap* Picture::pixmap() const {
    if (!source_)
        return nullptr;
    if (!source_->pixmap) {
        // Qt reads XPM itself. Named, with no guessing: left to guess the
        // format, Qt loads every image plugin to ask it first.
        QImageReader reader(qs(":/icons/" + source_->name + ".xpm"), "xpm");
        reader.setAutoDetectImageFormat(false);
        source_->pixmap = QPixmap::fromImage(reader.read());
    }
    return source_->pixmap->isNull() ? nullptr : &*source_->pixmap;
}

// --- Control -------------------------------------------------------------

Control::Control(Form& form, const ControlSpec& row, QWidget* widget)
    : form_(form), widget_(widget), name_(row.name), index_(row.index), kind_(row.kind),
      tabIndex_(row.tabIndex), visible_(row.visible) {
    if (!row.parent.empty())
        frame_ = form.findControl(row.parent, row.parentIndex);
    // Where the layout gives no colour: entry fields take the desktop's, the
    // rest the window's or frame's they lie on; text that reads there.
    const bool entry = kind_ == Kind::TextBox || kind_ == Kind::ListBox || kind_ == Kind::ComboBox;
    foreFixed_ = row.foreColor.has_value();
    fore_ = row.foreColor.value_or(0);
    if (row.backColor)
        back_ = *row.backColor;
    else if (!entry)
        back_ = containerBack();
    else if (foreFixed_)
        back_ = detail::readableWith(fore_, detail::desktopColour(QPalette::Base));
    else
        back_ = detail::desktopColour(QPalette::Base);
    // A control with no font of its own takes its window's.
    font_ = row.font.name.empty() ? FontSpec{form.fontName(), form.fontSize()} : row.font;
    if (row.font.name.empty() && row.font.size > 0)
        font_.size = row.font.size;
    if (!row.dragIcon.empty())
        dragIcon_ = Picture::fromResource(row.dragIcon);
    if (!widget_)
        return;
    widget_->setObjectName(qs(row.name));
    // Qt names buttons, check boxes and frames by their captions, labels by
    // theirs (accessible.cpp); the rest by what the layout says they are.
    if (kind_ != Kind::Label && !row.accessibleName.empty())
        widget_->setAccessibleName(qs(row.accessibleName));
    Engine::get().registerWidget(widget_, this);
    detail::windowOf(form)->bridge->watch(widget_, *this);
    widget_->setEnabled(row.enabled);
    // Every kind places its widget from the layout: a widget shown unsized
    // would first take the size of its hint, measuring its text in a font
    // it may not keep.
    widget_->setAttribute(Qt::WA_Resized);
    widget_->setVisible(row.visible);
}

Control::~Control() {
    Engine::get().controlDestroyed(*this);
}

double Control::left() const {
    return widget_ ? toTwips(widget_->x()) : 0;
}
double Control::top() const {
    return widget_ ? toTwips(widget_->y()) : 0;
}
double Control::width() const {
    return widget_ ? toTwips(widget_->width()) : 0;
}
double Control::height() const {
    return widget_ ? toTwips(widget_->height()) : 0;
}

void Control::move(double l, double t, std::optional<double> w, std::optional<double> h) {
    if (!widget_)
        return;
    double width = w.value_or(this->width());
    double height = h.value_or(this->height());
    int x = toPx(l), y = toPx(t);
    widget_->setGeometry(x, y, std::max(0, toPx(l + width) - x), std::max(0, toPx(t + height) - y));
}

void Control::setVisible(bool v) {
    visible_ = v;
    if (widget_)
        widget_->setVisible(v);
}

bool Control::enabled() const {
    return widget_ ? widget_->isEnabled() : true;
}

void Control::setEnabled(bool v) {
    if (widget_)
        widget_->setEnabled(v);
}

Colour Control::containerBack() const {
    return frame_ ? frame_->backColor() : form_.backColor();
}

Colour Control::foreColor() const {
    if (foreFixed_)
        return fore_;
    const bool entry = kind_ == Kind::TextBox || kind_ == Kind::ListBox || kind_ == Kind::ComboBox;
    return detail::readableWith(
        ground(), detail::desktopColour(entry ? QPalette::Text : QPalette::WindowText));
}

void Control::applyPalette() {
    if (!widget_)
        return;
    // Every role of the control's own: a frame's colours stay the frame's.
    QPalette p = detail::ownPalette();
    if (kind_ != Kind::CommandButton) {
        QColor b = detail::qtColour(back_), f = detail::qtColour(foreColor());
        p.setColor(QPalette::Window, b);
        p.setColor(QPalette::Base, b);
        p.setColor(QPalette::WindowText, f);
        p.setColor(QPalette::Text, f);
        // A drop-down list shows its text on the button face in some styles.
        const Colour face = detail::desktopColour(QPalette::Button);
        p.setColor(QPalette::ButtonText,
                   detail::qtColour(kind_ == Kind::ComboBox
                                        ? detail::readableWith(face, foreColor())
                                        : foreColor()));
    }
    widget_->setPalette(p);
    widget_->update();
}

void Control::applyFont() {
    if (widget_)
        widget_->setFont(detail::qtFont(font_));
    fontChanged();
}

void Control::setBackColor(Colour c) {
    back_ = c;
    applyPalette();
}

void Control::setForeColor(Colour c) {
    fore_ = c;
    foreFixed_ = true;
    applyPalette();
}

void Control::setFontName(const std::string& name) {
    font_.name = name;
    applyFont();
}

void Control::setFontSize(double points) {
    font_.size = points;
    applyFont();
}

void Control::setFocus() {
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

void Control::drag(int action) {
    auto& e = Engine::get();
    switch (action) {
    case DragCancel:
        if (e.dragSource() == this)
            e.dragCancel();
        break;
    case DragEnd:
        if (e.dragSource() == this)
            e.dragDrop();
        break;
    default:
        e.dragBegin(*this);
        break;
    }
}

// Events are dropped when the window is gone or the control is disabled.
#define MARNE_RAISE(handler, ...)                                                                  \
    do {                                                                                           \
        if (!handler || !enabled())                                                                \
            return;                                                                                \
        auto h = handler;                                                                          \
        Engine::get().dispatch(form_, [&] { h(__VA_ARGS__); });                                    \
    } while (0)

void Control::raiseClick() {
    MARNE_RAISE(click_);
}
void Control::raiseDblClick() {
    MARNE_RAISE(dblClick_);
}
void Control::raiseChange() {
    MARNE_RAISE(change_);
}
void Control::raiseMouseDown(int b, int s, float x, float y) {
    MARNE_RAISE(mouseDown_, b, s, x, y);
}
void Control::raiseMouseMove(int b, int s, float x, float y) {
    MARNE_RAISE(mouseMove_, b, s, x, y);
}
void Control::raiseMouseUp(int b, int s, float x, float y) {
    MARNE_RAISE(mouseUp_, b, s, x, y);
}
void Control::raiseDragDrop(Control& source, float x, float y) {
    MARNE_RAISE(dragDrop_, source, x, y);
}
bool Control::raiseKeyDown(int& keyCode, int shift) {
    if (keyDown_ && enabled()) {
        auto h = keyDown_;
        Engine::get().dispatch(form_, [&] { h(keyCode, shift); });
    }
    return keyCode != 0 && form_.loaded();
}
#undef MARNE_RAISE

// --- Label -----------------------------------------------------------------

Label::Label(Form& form, const ControlSpec& s)
    : Control(form, s, new detail::LabelWidget(*this, containerFor(form, s))), caption_(s.caption),
      emptyName_(s.accessibleName), alignment_(s.alignment), borderStyle_(s.borderStyle),
      backStyle_(s.backStyle) {
    widget_->setFocusPolicy(Qt::NoFocus);
    if (backStyle_ == BackStyle::Transparent)
        widget_->setAttribute(Qt::WA_TranslucentBackground);
    move(s.left, s.top, s.width, s.height);
    applyPalette();
    applyFont();
}

void Label::setCaption(const std::string& c) {
    if (c == caption_)
        return;
    caption_ = c;
    widget_->update();
    detail::announceText(widget_, c);
}

Colour Label::ground() const {
    return backStyle_ == BackStyle::Transparent ? containerBack() : back_;
}

void Label::setAlignment(int a) {
    alignment_ = a;
    widget_->update();
}

void Label::setBorderStyle(BorderStyle b) {
    if (b == borderStyle_)
        return;
    borderStyle_ = b;
    widget_->update();
}

void Label::setBackStyle(BackStyle b) {
    if (b == backStyle_)
        return;
    backStyle_ = b;
    widget_->setAttribute(Qt::WA_TranslucentBackground, b == BackStyle::Transparent);
    widget_->update();
}

// --- TextBox ---------------------------------------------------------------

static QWidget* makeTextWidget(const ControlSpec& s, QWidget* parent) {
    if (s.multiLine) {
        auto* t = new TextArea(parent);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        t->setTabChangesFocus(true);
        return t;
    }
    return new detail::LineBox(parent);
}

TextBox::TextBox(Form& form, const ControlSpec& s)
    : Control(form, s, makeTextWidget(s, containerFor(form, s))), multiLine_(s.multiLine) {
    widget_->setFocusPolicy(Qt::StrongFocus);
    move(s.left, s.top, s.width, s.height);
    applyPalette();
    applyFont();
    // The text once the font is the box's own: it is laid out once, in the
    // font it shows in; and before Change is connected, as loading is no edit.
    if (auto* t = qobject_cast<TextArea*>(widget_)) {
        t->setWholeText(qs(s.caption));
        detail::windowOf(form)->bridge->watch(t->viewport(), *this);
        QObject::connect(t, &QPlainTextEdit::textChanged, widget_, [this] { raiseChange(); });
    } else if (auto* e = qobject_cast<QLineEdit*>(widget_)) {
        e->setText(qs(s.caption));
        QObject::connect(e, &QLineEdit::textChanged, widget_, [this] { raiseChange(); });
    }
}

std::string TextBox::text() const {
    if (auto* t = qobject_cast<TextArea*>(widget_))
        return t->wholeText().toStdString();
    return static_cast<QLineEdit*>(widget_)->text().toStdString();
}

void TextBox::setText(const std::string& v) {
    if (v == text())
        return;
    if (auto* t = qobject_cast<TextArea*>(widget_))
        t->setWholeText(qs(v));
    else
        static_cast<QLineEdit*>(widget_)->setText(qs(v));
}

std::string TextBox::selText() const {
    if (auto* t = qobject_cast<TextArea*>(widget_))
        return t->selectedWhole().toStdString();
    return static_cast<QLineEdit*>(widget_)->selectedText().toStdString();
}

void TextBox::setSelText(const std::string& v) {
    if (auto* t = qobject_cast<TextArea*>(widget_))
        t->replaceSelection(qs(v));
    else
        static_cast<QLineEdit*>(widget_)->insert(qs(v));
}

static int clampedInt(qsizetype n) {
    return int(std::min<qsizetype>(n, std::numeric_limits<int>::max()));
}

int TextBox::selStart() const {
    if (auto* t = qobject_cast<TextArea*>(widget_))
        return clampedInt(t->selectionStart());
    auto* e = static_cast<QLineEdit*>(widget_);
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void TextBox::setSelStart(int pos) {
    if (auto* t = qobject_cast<TextArea*>(widget_))
        t->select(pos, 0);
    else
        static_cast<QLineEdit*>(widget_)->setCursorPosition(pos);
}

int TextBox::selLength() const {
    if (auto* t = qobject_cast<TextArea*>(widget_))
        return clampedInt(t->selectionEnd() - t->selectionStart());
    return int(QString::fromStdString(selText()).size());
}

void TextBox::setSelLength(int len) {
    if (auto* t = qobject_cast<TextArea*>(widget_)) {
        t->select(t->selectionStart(), len);
    } else {
        auto* e = static_cast<QLineEdit*>(widget_);
        e->setSelection(selStart(), len);
    }
}

// --- CommandButton -----------------------------------------------------

namespace {

constexpr int ShownPressMs = 100; // as long as Qt shows the press of an access key

// A caption taller than the room a style leaves inside a small button (the
// calculator's "&Delete", 13 pixels high) would be cut at its foot, access
// key's underline and all: it gets the button's whole height instead.
class ButtonWidget final : public QPushButton {
  public:
    ButtonWidget(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton o;
        initStyleOption(&o);
        const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &o, this);
        const int need = fontMetrics().height();
        if (contents.height() >= need || text().isEmpty()) {
            p.drawControl(QStyle::CE_PushButton, o);
            return;
        }
        p.drawControl(QStyle::CE_PushButtonBevel, o);
        QStyleOptionButton label = o;
        label.rect = QRect(contents.left(), (height() - need) / 2, contents.width(), need);
        p.drawControl(QStyle::CE_PushButtonLabel, label);
        if (o.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect f;
            f.initFrom(this);
            f.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &o, this);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, f);
        }
    }
};

} // namespace

CommandButton::CommandButton(Form& form, const ControlSpec& s)
    : Control(form, s, new ButtonWidget(qs(s.caption), containerFor(form, s))) {
    auto* b = static_cast<QPushButton*>(widget_);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(b, &QPushButton::clicked, b, [this] { raiseClick(); });
    move(s.left, s.top, s.width, s.height);
    applyPalette();
    applyFont();
}

std::string CommandButton::caption() const {
    return static_cast<QPushButton*>(widget_)->text().toStdString();
}
void CommandButton::setCaption(const std::string& c) {
    static_cast<QPushButton*>(widget_)->setText(qs(c));
}
void CommandButton::press() {
    static_cast<QPushButton*>(widget_)->click();
}

void CommandButton::pressShown() {
    auto* b = static_cast<QPushButton*>(widget_);
    if (!b->isEnabled())
        return;
    if (b->isDown() && !(letUp_ && letUp_->isActive())) {
        // Held by the mouse or Space: click() would let it up and lose that
        // press's own click, so raise this one alone and leave it held.
        raiseClick();
        return;
    }
    QPointer<QPushButton> alive(b);
    b->click(); // the handler runs now, before the next key
    if (!alive || !form_.loaded())
        return;
    b->setDown(true);
    if (!letUp_) {
        letUp_ = new QTimer(b);
        letUp_->setSingleShot(true);
        QObject::connect(letUp_, &QTimer::timeout, b, [b] { b->setDown(false); });
        // Pressed meanwhile by the mouse or Space, the button is theirs to let up.
        QObject::connect(b, &QPushButton::pressed, letUp_, &QTimer::stop);
    }
    letUp_->start(ShownPressMs); // a key typed again keeps it down from now
}

// --- ListBox ---------------------------------------------------------------

ListBox::ListBox(Form& form, const ControlSpec& s)
    : Control(form, s, new UniformRowList(containerFor(form, s))), sorted_(s.sorted) {
    auto* l = static_cast<QListWidget*>(widget_);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setFocusPolicy(Qt::StrongFocus);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row is one line tall (shownItemText): UniformRowList.
    detail::windowOf(form)->bridge->watch(l->viewport(), *this);
    QObject::connect(l, &QListWidget::currentRowChanged, l, [this] { raiseClick(); });
    move(s.left, s.top, s.width, s.height);
    applyPalette();
    applyFont();
}

// An item keeps its whole text; a list shows at most this much of it, since Qt
// lays out the whole shown text whenever the list changes (seconds for megabytes).
constexpr qsizetype ShownItemLength = 1000;

// What a list shows of an item: one line, so that every row is as tall as
// the others and the list never measures each item again (uniform sizes).
static QString shownItemText(const QString& whole) {
    QString shown = whole.left(ShownItemLength);
    for (QChar& ch : shown)
        if (ch == u'\n' || ch == u'\r' || ch == QChar::LineSeparator ||
            ch == QChar::ParagraphSeparator)
            ch = u' ';
    if (whole.size() > ShownItemLength)
        shown += QChar(0x2026);
    return shown;
}

static QString itemText(const QListWidgetItem* it) {
    QVariant whole = it->data(Qt::UserRole);
    return whole.isValid() ? whole.toString() : it->text();
}

void ListBox::addItem(const std::string& item) {
    auto* l = static_cast<QListWidget*>(widget_);
    QString t = qs(item);
    auto* it = new QListWidgetItem;
    QString shown = shownItemText(t);
    it->setText(shown);
    if (shown != t)
        it->setData(Qt::UserRole, t);
    int at = sorted_
                 ? sortedPosition(
                       t, [l] { return l->count(); }, [l](int i) { return itemText(l->item(i)); })
                 : l->count();
    l->insertItem(at, it);
}

bool ListBox::removeItem(int index) {
    auto* l = static_cast<QListWidget*>(widget_);
    if (index < 0 || index >= l->count())
        return false;
    bool wasSelected = index == listIndex();
    {
        QSignalBlocker block(l);
        delete l->takeItem(index);
        if (wasSelected) {
            l->clearSelection();
            l->setCurrentRow(-1);
        }
    }
    return true;
}

void ListBox::clear() {
    auto* l = static_cast<QListWidget*>(widget_);
    QSignalBlocker block(l);
    l->clear();
}

int ListBox::listCount() const {
    return static_cast<QListWidget*>(widget_)->count();
}

int ListBox::listIndex() const {
    auto* l = static_cast<QListWidget*>(widget_);
    QListWidgetItem* cur = l->currentItem();
    return cur && cur->isSelected() ? l->row(cur) : -1;
}

bool ListBox::setListIndex(int index) {
    auto* l = static_cast<QListWidget*>(widget_);
    if (index < -1 || index >= l->count())
        return false;
    if (index == -1) {
        l->clearSelection();
        l->setCurrentRow(-1);
    } else {
        l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
    return true;
}

std::string ListBox::list(int index) const {
    auto* l = static_cast<QListWidget*>(widget_);
    QListWidgetItem* it = l->item(index);
    return it ? itemText(it).toStdString() : std::string();
}

std::string ListBox::text() const {
    int i = listIndex();
    return i < 0 ? std::string() : list(i);
}

// --- ComboBox --------------------------------------------------------------

ComboBox::ComboBox(Form& form, const ControlSpec& s)
    : Control(form, s, new QComboBox(containerFor(form, s))), style_(s.style), sorted_(s.sorted) {
    auto* c = static_cast<QComboBox*>(widget_);
    c->setEditable(style_ == ComboStyle::DropDown);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setFocusPolicy(Qt::StrongFocus);
    c->setMaxVisibleItems(12);
    if (style_ == ComboStyle::DropDown) {
        c->setLineEdit(new detail::LineBox(c));
        c->setCompleter(nullptr); // what is typed stays as typed, never finished from an entry
        c->setEditText(qs(s.caption));
        QObject::connect(c, &QComboBox::editTextChanged, c, [this] { raiseChange(); });
    }
    QObject::connect(c, &QComboBox::activated, c, [this] { raiseClick(); });
    move(s.left, s.top, s.width, s.height);
    applyPalette();
    applyFont();
}

void ComboBox::addItem(const std::string& item) {
    auto* c = static_cast<QComboBox*>(widget_);
    QSignalBlocker block(c);
    QString keep = c->currentText();
    int selected = c->currentIndex();
    QString t = qs(item);
    int at = sorted_ ? sortedPosition(
                           t, [c] { return c->count(); }, [c](int i) { return c->itemText(i); })
                     : c->count();
    c->insertItem(at, t);
    // Adding an item selects nothing and leaves the typed text as it was.
    if (selected < 0)
        c->setCurrentIndex(-1);
    else
        c->setCurrentIndex(selected >= at ? selected + 1 : selected);
    if (style_ == ComboStyle::DropDown)
        c->setEditText(keep);
}

bool ComboBox::removeItem(int index) {
    auto* c = static_cast<QComboBox*>(widget_);
    if (index < 0 || index >= c->count())
        return false;
    QSignalBlocker block(c);
    QString keep = c->currentText();
    c->removeItem(index);
    if (style_ == ComboStyle::DropDown)
        c->setEditText(keep);
    return true;
}

void ComboBox::clear() {
    auto* c = static_cast<QComboBox*>(widget_);
    QSignalBlocker block(c);
    QString keep = c->currentText();
    c->clear();
    if (style_ == ComboStyle::DropDown)
        c->setEditText(keep);
}

int ComboBox::listCount() const {
    return static_cast<QComboBox*>(widget_)->count();
}
int ComboBox::listIndex() const {
    return static_cast<QComboBox*>(widget_)->currentIndex();
}

bool ComboBox::setListIndex(int index) {
    auto* c = static_cast<QComboBox*>(widget_);
    if (index < -1 || index >= c->count())
        return false;
    if (index == c->currentIndex())
        return true;
    {
        QSignalBlocker block(c);
        c->setCurrentIndex(index);
    }
    raiseClick();
    return true;
}

std::string ComboBox::list(int index) const {
    return static_cast<QComboBox*>(widget_)->itemText(index).toStdString();
}

std::string ComboBox::text() const {
    return static_cast<QComboBox*>(widget_)->currentText().toStdString();
}

void ComboBox::setText(const std::string& t) {
    auto* c = static_cast<QComboBox*>(widget_);
    if (style_ == ComboStyle::DropDown) {
        c->setEditText(qs(t));
        return;
    }
    int i = c->findText(qs(t));
    if (i >= 0)
        setListIndex(i);
}

// --- CheckBox --------------------------------------------------------------

CheckBox::CheckBox(Form& form, const ControlSpec& s)
    : Control(form, s, new QCheckBox(qs(s.caption), containerFor(form, s))) {
    auto* b = static_cast<QCheckBox*>(widget_);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setChecked(s.value != 0);
    // Click follows every change of Value, by the user or by code.
    QObject::connect(b, &QCheckBox::toggled, b, [this] { raiseClick(); });
    move(s.left, s.top, s.width, s.height);
    applyPalette();
    applyFont();
}

int CheckBox::value() const {
    return static_cast<QCheckBox*>(widget_)->isChecked() ? 1 : 0;
}
void CheckBox::setValue(int v) {
    static_cast<QCheckBox*>(widget_)->setChecked(v != 0);
}
std::string CheckBox::caption() const {
    return static_cast<QCheckBox*>(widget_)->text().toStdString();
}
void CheckBox::setCaption(const std::string& c) {
    static_cast<QCheckBox*>(widget_)->setText(qs(c));
}

// --- ScrollBar -------------------------------------------------------------

namespace {

// Qt's horizontal scroll bar steps down on Right and up on Left; a scroll
// bar's value grows to the right, so the arrows must say so.
class ScrollBarWidget final : public QScrollBar {
  public:
    ScrollBarWidget(Qt::Orientation o, QWidget* parent) : QScrollBar(o, parent) {}

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (orientation() == Qt::Horizontal && e->modifiers() == Qt::NoModifier &&
            (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
            triggerAction(e->key() == Qt::Key_Right ? SliderSingleStepAdd : SliderSingleStepSub);
            e->accept();
            return;
        }
        QScrollBar::keyPressEvent(e);
    }
};

} // namespace

ScrollBar::ScrollBar(Form& form, const ControlSpec& s)
    : Control(form, s,
              new ScrollBarWidget(s.kind == Kind::VScrollBar ? Qt::Vertical : Qt::Horizontal,
                                  containerFor(form, s))) {
    auto* b = static_cast<QScrollBar*>(widget_);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setRange(s.min, s.max);
    b->setSingleStep(s.smallChange);
    b->setPageStep(s.largeChange);
    b->setValue(s.value);
    // Change follows every change of Value, nested inside the assignment.
    QObject::connect(b, &QScrollBar::valueChanged, b, [this] { raiseChange(); });
    move(s.left, s.top, s.width, s.height);
}

int ScrollBar::min() const {
    return static_cast<QScrollBar*>(widget_)->minimum();
}
int ScrollBar::max() const {
    return static_cast<QScrollBar*>(widget_)->maximum();
}
int ScrollBar::value() const {
    return static_cast<QScrollBar*>(widget_)->value();
}
void ScrollBar::setValue(int v) {
    static_cast<QScrollBar*>(widget_)->setValue(v);
}
void ScrollBar::setMin(int v) {
    static_cast<QScrollBar*>(widget_)->setMinimum(v);
}
void ScrollBar::setMax(int v) {
    static_cast<QScrollBar*>(widget_)->setMaximum(v);
}
int ScrollBar::smallChange() const {
    return static_cast<QScrollBar*>(widget_)->singleStep();
}
int ScrollBar::largeChange() const {
    return static_cast<QScrollBar*>(widget_)->pageStep();
}
void ScrollBar::setSmallChange(int v) {
    static_cast<QScrollBar*>(widget_)->setSingleStep(v);
}
void ScrollBar::setLargeChange(int v) {
    static_cast<QScrollBar*>(widget_)->setPageStep(v);
}

// --- Frame -----------------------------------------------------------------

Frame::Frame(Form& form, const ControlSpec& s)
    : Control(form, s, new QGroupBox(containerFor(form, s))) {
    widget_->setFocusPolicy(Qt::NoFocus);
    widget_->setAutoFillBackground(true);
    move(s.left, s.top, s.width, s.height);
    applyPalette();
    applyFont();
    // The title after the font: a box measures its title at once, and in the
    // inherited font that would build a font nothing draws in.
    setCaption(s.caption);
}

std::string Frame::caption() const {
    return static_cast<QGroupBox*>(widget_)->title().toStdString();
}
void Frame::setCaption(const std::string& c) {
    static_cast<QGroupBox*>(widget_)->setTitle(qs(c));
}

// --- PictureBox and Image ----------------------------------------------------

PictureBox::PictureBox(Form& form, const ControlSpec& s)
    : Control(form, s,
              new detail::PixmapWidget(*this, picture_, true, true, containerFor(form, s))) {
    if (!s.picture.empty())
        picture_ = Picture::fromResource(s.picture);
    widget_->setFocusPolicy(Qt::NoFocus);
    move(s.left, s.top, s.width, s.height);
    applyPalette();
}

void PictureBox::setPicture(const Picture& p) {
    picture_ = p;
    widget_->update();
}

Image::Image(Form& form, const ControlSpec& s)
    : Control(form, s,
              new detail::PixmapWidget(*this, picture_, false, false, containerFor(form, s))) {
    if (!s.picture.empty())
        picture_ = Picture::fromResource(s.picture);
    widget_->setFocusPolicy(Qt::NoFocus);
    move(s.left, s.top, s.width, s.height);
}

void Image::setPicture(const Picture& p) {
    picture_ = p;
    widget_->update();
}

void Image::refresh() {
    detail::surfaceOf(form_)->clearInversions();
    widget_->repaint();
}

// --- Line ------------------------------------------------------------------

Line::Line(Form& form, const ControlSpec& s)
    : Control(form, s, new detail::LineWidget(*this, containerFor(form, s))), x1_(s.left),
      y1_(s.top), x2_(s.width), y2_(s.height) {
    widget_->setFocusPolicy(Qt::NoFocus);
    place();
}

void Line::move(double l, double t, std::optional<double> w, std::optional<double> h) {
    // For a line the four numbers are its end points.
    x1_ = l;
    y1_ = t;
    if (w)
        x2_ = *w;
    if (h)
        y2_ = *h;
    place();
}

void Line::place() {
    int ax = toPx(std::min(x1_, x2_)), ay = toPx(std::min(y1_, y2_));
    int bx = toPx(std::max(x1_, x2_)), by = toPx(std::max(y1_, y2_));
    widget_->setGeometry(ax, ay, bx - ax + 1, by - ay + 1);
    widget_->update();
}

// --- Timer -----------------------------------------------------------------

namespace detail {

// The tick handed to the control from the timer event itself: no signal and
// slot between them, on a path an idle clock walks with its caches cold.
class Ticker final : public QObject {
  public:
    explicit Ticker(Timer& t) : timer_(t) {}
    void start(int ms) {
        stop();
        id_ = startTimer(ms);
    }
    void stop() {
        if (id_)
            killTimer(std::exchange(id_, 0));
    }

  protected:
    void timerEvent(QTimerEvent* e) override {
        if (e->timerId() == id_)
            timer_.raiseClick();
    }

  private:
    Timer& timer_;
    int id_ = 0;
};

} // namespace detail

Timer::Timer(Form& form, const ControlSpec& s)
    : Control(form, s, nullptr), timer_(new detail::Ticker(*this)), interval_(s.interval),
      enabled_(s.timerEnabled) {
    update();
}

Timer::~Timer() {
    delete timer_;
}

void Timer::setInterval(int ms) {
    interval_ = ms;
    update();
}

void Timer::setEnabled(bool on) {
    enabled_ = on;
    update();
}

void Timer::update() {
    if (enabled_ && interval_ > 0)
        timer_->start(interval_);
    else
        timer_->stop();
}

void Timer::elapse() {
    raiseClick();
}

// --- Menu ------------------------------------------------------------------

Menu::Menu(Form& form, const MenuSpec& row, QAction* action)
    : form_(form), name_(row.name), action_(action), checked_(row.checked),
      checkable_(row.checkable) {
    showChecked();
}

std::string Menu::caption() const {
    return action_->text().toStdString();
}
void Menu::setCaption(const std::string& c) {
    action_->setText(qs(c));
}
bool Menu::checked() const {
    return checked_;
}
void Menu::setChecked(bool c) {
    checked_ = c;
    showChecked();
}
// An item that is switched on and off says so, checked or not (assistive
// technology reads its state); any other is checkable only while checked, so
// that it draws no empty box.
void Menu::showChecked() {
    action_->setCheckable(checkable_ || checked_);
    action_->setChecked(checked_);
}
bool Menu::enabled() const {
    return action_->isEnabled();
}
void Menu::setEnabled(bool e) {
    action_->setEnabled(e);
}

void Menu::raiseClick() {
    // Qt has toggled a checkable item before it reports the choice; the mark
    // changes only when the handler says so.
    showChecked();
    if (!click_ || !enabled())
        return;
    auto h = click_;
    Engine::get().dispatch(form_, [&] { h(); });
}

} // namespace forms
