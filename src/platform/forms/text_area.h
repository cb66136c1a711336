// SPDX-License-Identifier: GPL-3.0-or-later
// The widget of a multi-line text box. Qt lays out a line that offers no
// break opportunity in time growing with the square of its length (seconds
// for 200 kB, minutes for a megabyte) and any text in time growing with its
// length, while the paste or drop that brought it waits. So the box shows at
// most ShownLength characters and then a marker, "…", that stands for the
// rest, which it keeps whole, as a list keeps an item it shows cut:
//   - text, drags and the selection's text hand on the whole text;
//   - a selection that takes in the marker takes in the rest: copying or
//     cutting it carries the rest, deleting or typing over it deletes the rest;
//   - text typed before the marker goes before the rest, after it after.
// A text that fits is shown and edited exactly as ever.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>

namespace forms::detail {

class TextArea final : public QPlainTextEdit {
    Q_OBJECT
  public:
    // A line this long lays out in milliseconds.
    static constexpr qsizetype ShownLength = 10'000;
    static constexpr char16_t Marker = u'\u2026';

    explicit TextArea(QWidget* parent);

    QString wholeText() const;
    void setWholeText(const QString& text); // the caret goes to the start
    // The selection in positions of the whole text.
    qsizetype selectionStart() const;
    qsizetype selectionEnd() const;
    QString selectedWhole() const;
    // A selection that reaches into the rest takes in all of it.
    void select(qsizetype start, qsizetype length);
    // As if the text were typed over the selection: the caret goes after it.
    void replaceSelection(const QString& text);
    // The text is longer than what is shown.
    bool showsPart() const;
    // As Qt's paste of text: over the selection, one step to undo.
    void pasteText(const QString& text);

  protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* e) override;
    // Paste keys, the menu and a middle click, past Qt's own clipboard calls (edit_box.h).
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void show(const QString& whole, qsizetype caret);
    void contentsChanged();
    bool fits(qsizetype inserted) const;
    qsizetype toWhole(int shown) const;
    int toShown(qsizetype whole, bool afterRest) const;
    int markerAt() const { return marker_.anchor(); }

    // Selects the marker while it is shown; the document moves it with every
    // edit, and it no longer selects one character once the marker is deleted.
    QTextCursor marker_;
    QString rest_;
    bool showing_ = false;
};

// The text as the box keeps it: line breaks of every kind become "\n" and
// no-break spaces plain ones.
QString asPlainText(QString text);

} // namespace forms::detail
