// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/edit_box.h"

#include "platform/forms/dialogs.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>

namespace forms::detail {

bool isPasteKey(const QKeyEvent& e) {
    return e.matches(QKeySequence::Paste);
}

std::optional<QString> textToPaste(PasteFrom from) {
    std::optional<std::string> text =
        from == PasteFrom::Selection ? clipboard().getSelectedText() : clipboard().getText();
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

bool isSelectionPaste(const QEvent& e) {
    return e.type() == QEvent::MouseButtonRelease &&
           static_cast<const QMouseEvent&>(e).button() == Qt::MiddleButton &&
           QGuiApplication::clipboard()->supportsSelection();
}

void popUpEditMenu(QWidget* box, const QContextMenuEvent& e, const std::vector<EditAction>& rows) {
    const bool showKeys = QGuiApplication::styleHints()->showShortcutsInContextMenus();
    auto* menu = new QMenu(box);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const EditAction& row : rows) {
        if (row.caption.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QString caption = row.caption;
        if (showKeys && row.key != QKeySequence::UnknownKey)
            caption += u'\t' + QKeySequence(row.key).toString(QKeySequence::NativeText);
        QAction* a = menu->addAction(caption);
        a->setObjectName(row.icon);
        if (QIcon::hasThemeIcon(row.icon))
            a->setIcon(QIcon::fromTheme(row.icon));
        a->setEnabled(row.enabled);
        QObject::connect(a, &QAction::triggered, box, row.run);
    }
    menu->popup(e.globalPos());
}

void pasteInto(QLineEdit& box, const QString& text) {
    if (box.isReadOnly() || (text.isEmpty() && !box.hasSelectedText()))
        return;
    // Qt has no public call that ends an undo step, but a caret moved away
    // and back ends it: before, so that the paste does not join what was
    // typed, and after, so that what is typed next does not join the paste.
    // Taking out a selection ends the step by itself.
    const auto endStep = [&box] {
        if (box.hasSelectedText() || box.text().isEmpty())
            return;
        const int at = box.cursorPosition();
        box.setCursorPosition(at > 0 ? at - 1 : at + 1);
        box.setCursorPosition(at);
    };
    endStep();
    box.insert(text);
    endStep();
}

namespace {

// The menu Qt gives a line box, with text the clipboard gave as Paste.
std::vector<EditAction> lineMenu(QLineEdit& box, const std::optional<QString>& text) {
    const bool editable = !box.isReadOnly();
    const bool selected = box.hasSelectedText();
    const bool shown = box.echoMode() == QLineEdit::Normal;
    QPointer<QLineEdit> alive(&box);
    const auto on = [alive](auto f) {
        return [alive, f] {
            if (alive)
                (alive->*f)();
        };
    };
    return {
        {"&Undo", "edit-undo", QKeySequence::Undo, editable && box.isUndoAvailable(),
         on(&QLineEdit::undo)},
        {"&Redo", "edit-redo", QKeySequence::Redo, editable && box.isRedoAvailable(),
         on(&QLineEdit::redo)},
        {},
        {"Cu&t", "edit-cut", QKeySequence::Cut, editable && selected && shown, on(&QLineEdit::cut)},
        {"&Copy", "edit-copy", QKeySequence::Copy, selected && shown, on(&QLineEdit::copy)},
        {"&Paste", "edit-paste", QKeySequence::Paste, editable && text && !text->isEmpty(),
         [alive, text] {
             if (alive && text)
                 pasteInto(*alive, *text);
         }},
        {"Delete", "edit-delete", QKeySequence::UnknownKey, editable && selected,
         on(&QLineEdit::del)},
        {},
        {"Select All", "select-all", QKeySequence::SelectAll,
         !box.text().isEmpty() && box.selectedText() != box.text(), on(&QLineEdit::selectAll)},
    };
}

class PasteGuard final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        return takePasteEvent(*static_cast<QLineEdit*>(o), e);
    }
};

} // namespace

bool takePasteEvent(QLineEdit& box, QEvent* e) {
    const bool key = e->type() == QEvent::KeyPress && isPasteKey(*static_cast<QKeyEvent*>(e));
    const bool menu = e->type() == QEvent::ContextMenu;
    const bool click = isSelectionPaste(*e) && !box.isReadOnly();
    if (!key && !menu && !click)
        return false;
    e->accept();
    if (click)
        box.deselect(); // the text goes in at the caret the press put down
    // The clipboard is asked once: for the menu as it opens, its Paste puts
    // in what it gave. Timers and paints run meanwhile, which may close the box.
    QPointer<QLineEdit> alive(&box);
    const std::optional<QString> text =
        box.isReadOnly() ? std::nullopt
                         : textToPaste(click ? PasteFrom::Selection : PasteFrom::Clipboard);
    if (!alive)
        return true;
    if (menu)
        popUpEditMenu(&box, *static_cast<QContextMenuEvent*>(e), lineMenu(box, text));
    else if (text)
        pasteInto(box, *text);
    return true;
}

bool LineBox::event(QEvent* e) {
    return takePasteEvent(*this, e) || QLineEdit::event(e);
}

void guardPaste(QLineEdit& box) {
    box.installEventFilter(new PasteGuard(&box));
}

} // namespace forms::detail
