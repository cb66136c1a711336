// SPDX-License-Identifier: GPL-3.0-or-later
// Paste (keys, menu, middle click) into the boxes a user types in, without Qt's own
// clipboard calls: those wait seconds for each format when the clipboard's
// owner never answers, and every window freezes meanwhile. The text comes
// from forms::clipboard(), which asks another program with a bound; with no
// answer a paste changes nothing.
#pragma once

#include <QKeySequence>
#include <QLineEdit>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QContextMenuEvent;
class QEvent;
class QKeyEvent;

namespace forms::detail {

// Ctrl+V, Shift+Insert and the platform's other paste keys.
bool isPasteKey(const QKeyEvent& e);

// Where a paste takes its text: the clipboard (keys, menu) or the text last
// selected anywhere (a middle click).
enum class PasteFrom { Clipboard, Selection };

// The text for a paste; nothing when its owner did not answer.
std::optional<QString> textToPaste(PasteFrom from = PasteFrom::Clipboard);
// Whether a mouse event is the release of a middle click that pastes.
bool isSelectionPaste(const QEvent& e);

// What a box's edit menu offers, and what its rows do. Paste is offered when
// the clipboard gave text (nothing for a read-only box).
struct EditMenu {
    bool canUndo = false;
    bool canRedo = false;
    bool canCut = false;
    bool canCopy = false;
    bool canDelete = false;
    bool canSelectAll = false;
    std::optional<QString> paste;
    std::function<void()> undo, redo, cut, copy, del, selectAll;
    std::function<void(const QString&)> pasteText;
};
// Opens the menu Qt gives a text box where the event asks; it goes when it
// closes, and with the box.
void popUpEditMenu(QWidget* box, const QContextMenuEvent& e, const EditMenu& m);

// A line box's paste keys, middle click and menu, done as above; false for
// any other event.
bool takePasteEvent(QLineEdit& box, QEvent* e);
// The text as Qt's paste puts it in: over the selection, cut to the box's
// maximum length, one step to undo.
void pasteInto(QLineEdit& box, const QString& text);

// The engine's single-line box: text boxes and editable combo boxes.
class LineBox final : public QLineEdit {
  public:
    explicit LineBox(QWidget* parent) : QLineEdit(parent) {}

  protected:
    bool event(QEvent* e) override;
};

// The same for a line box of Qt's own (the input box's), by an event filter.
void guardPaste(QLineEdit& box);

} // namespace forms::detail
