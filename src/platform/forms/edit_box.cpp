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

void popUpEditMenu(QWidget* box, const QContextMenuEvent& e, const EditMenu& m) {
    struct Row {
        const char* caption; // none: a separator
        const char* icon;    // a theme icon's name, also the action's object name
        QKeySequence::StandardKey key;
        bool enabled;
        std::function<void()> run;
    };
    const std::optional<QString> text = m.paste;
    const auto paste = m.pasteText;
    const Row rows[] = {
        {"&Undo", "edit-undo", QKeySequence::Undo, m.canUndo, m.undo},
        {"&Redo", "edit-redo", QKeySequence::Redo, m.canRedo, m.redo},
        {},
        {"Cu&t", "edit-cut", QKeySequence::Cut, m.canCut, m.cut},
        {"&Copy", "edit-copy", QKeySequence::Copy, m.canCopy, m.copy},
        {"&Paste", "edit-paste", QKeySequence::Paste, text && !text->isEmpty(),
         [paste, text] {
             if (text)
                 paste(*text);
         }},
        {"Delete", "edit-delete", QKeySequence::UnknownKey, m.canDelete, m.del},
        {},
        {"Select All", "select-all", QKeySequence::SelectAll, m.canSelectAll, m.selectAll},
    };
    const bool showKeys = QGuiApplication::styleHints()->showShortcutsInContextMenus();
    auto* menu = new QMenu(box);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const Row& row : rows) {
        if (!row.caption) {
            menu->addSeparator();
            continue;
        }
        QString caption = QString::fromLatin1(row.caption);
        if (showKeys && row.key != QKeySequence::UnknownKey)
            caption += u'\t' + QKeySequence(row.key).toString(QKeySequence::NativeText);
        QAction* a = menu->addAction(caption);
        const QString icon = QString::fromLatin1(row.icon);
        a->setObjectName(icon);
        if (QIcon::hasThemeIcon(icon))
            a->setIcon(QIcon::fromTheme(icon));
        a->setEnabled(row.enabled);
        // The box is the connection's context: no row runs once it is gone.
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

// A line box's edit menu, with text the clipboard gave as Paste.
EditMenu lineMenu(QLineEdit& box, const std::optional<QString>& text) {
    const bool editable = !box.isReadOnly();
    const bool selected = box.hasSelectedText();
    const bool shown = box.echoMode() == QLineEdit::Normal;
    QLineEdit* b = &box;
    EditMenu m;
    m.canUndo = editable && box.isUndoAvailable();
    m.canRedo = editable && box.isRedoAvailable();
    m.canCut = editable && selected && shown;
    m.canCopy = selected && shown;
    m.canDelete = editable && selected;
    m.canSelectAll = !box.text().isEmpty() && box.selectedText() != box.text();
    m.paste = text;
    m.undo = [b] { b->undo(); };
    m.redo = [b] { b->redo(); };
    m.cut = [b] { b->cut(); };
    m.copy = [b] { b->copy(); };
    m.del = [b] { b->del(); };
    m.selectAll = [b] { b->selectAll(); };
    m.pasteText = [b](const QString& t) { pasteInto(*b, t); };
    return m;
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
