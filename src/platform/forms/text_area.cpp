// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/text_area.h"

#include "platform/forms/edit_box.h"

#include <QContextMenuEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace forms::detail {

namespace {

// Line breaks as the document keeps them, one position each, so that a
// position in the whole text is the same position in the part shown.
QString plainBreaks(QString text) {
    if (text.contains(u'\r'))
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const auto isBreak = [](QChar c) {
        switch (c.unicode()) {
        case u'\r':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
        case 0xFDD0: // frame marks of a text document
        case 0xFDD1:
            return true;
        default:
            return false;
        }
    };
    if (std::any_of(text.cbegin(), text.cend(), isBreak))
        std::replace_if(text.begin(), text.end(), isBreak, QChar(u'\n'));
    return text;
}

} // namespace

QString asPlainText(QString text) {
    text = plainBreaks(std::move(text));
    if (text.contains(QChar::Nbsp))
        text.replace(QChar::Nbsp, u' ');
    return text;
}

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChanged, this, [this] { contentsChanged(); });
}

bool TextArea::showsPart() const {
    // Typing over the selected marker collapses the cursor and then moves its
    // anchor past the typed text: only the marker itself is one position on.
    return !marker_.isNull() && marker_.anchor() + 1 == marker_.position();
}

void TextArea::contentsChanged() {
    if (showing_ || rest_.isEmpty() || showsPart())
        return;
    // The marker was deleted, and the rest with it.
    rest_ = QString();
    marker_ = QTextCursor();
    QTimer::singleShot(0, this, [this] {
        if (!showsPart())
            document()->setUndoRedoEnabled(true);
    });
}

QString TextArea::wholeText() const {
    QString shown = toPlainText();
    if (!showsPart())
        return shown;
    const qsizetype m = markerAt();
    QString whole;
    whole.reserve(shown.size() - 1 + rest_.size());
    whole.append(QStringView(shown).left(m));
    whole.append(rest_);
    whole.append(QStringView(shown).mid(m + 1));
    return whole;
}

void TextArea::setWholeText(const QString& text) {
    show(plainBreaks(text), 0);
}

qsizetype TextArea::toWhole(int shown) const {
    return showsPart() && shown > markerAt() ? shown - 1 + rest_.size() : shown;
}

int TextArea::toShown(qsizetype whole, bool afterRest) const {
    const qsizetype length = document()->characterCount() - 1;
    whole = std::max<qsizetype>(whole, 0);
    if (!showsPart())
        return int(std::min(whole, length));
    const qsizetype m = markerAt();
    if (whole <= m)
        return int(whole);
    if (whole >= m + rest_.size())
        return int(std::min(whole - rest_.size() + 1, length));
    return int(afterRest ? m + 1 : m);
}

qsizetype TextArea::selectionStart() const {
    return toWhole(textCursor().selectionStart());
}

qsizetype TextArea::selectionEnd() const {
    return toWhole(textCursor().selectionEnd());
}

QString TextArea::selectedWhole() const {
    if (!showsPart())
        return textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    const qsizetype start = selectionStart();
    return wholeText().mid(start, selectionEnd() - start);
}

void TextArea::select(qsizetype start, qsizetype length) {
    QTextCursor c = textCursor();
    if (length == 0) {
        c.setPosition(toShown(start, true));
    } else {
        // The end further on rounds up, the other down.
        c.setPosition(toShown(start, length < 0));
        c.setPosition(toShown(start + length, length > 0), QTextCursor::KeepAnchor);
    }
    setTextCursor(c);
}

bool TextArea::fits(qsizetype added) const {
    return document()->characterCount() - 1 + added <= ShownLength;
}

void TextArea::replaceSelection(const QString& text) {
    const qsizetype start = selectionStart();
    const qsizetype end = selectionEnd();
    if (!showsPart() && fits(text.size() - (end - start))) {
        QTextCursor c = textCursor();
        c.insertText(text);
        setTextCursor(c);
        return;
    }
    const QString inserted = plainBreaks(text);
    QString whole = wholeText();
    whole.replace(start, end - start, inserted);
    show(whole, start + inserted.size());
}

void TextArea::show(const QString& whole, qsizetype caret) {
    showing_ = true;
    // The change is told once the rest and the marker are in place.
    QSignalBlocker quiet(this);
    if (whole.size() <= ShownLength) {
        marker_ = QTextCursor();
        rest_ = QString();
        document()->setUndoRedoEnabled(true);
        setPlainText(whole);
    } else {
        qsizetype cut = ShownLength;
        if (whole.at(cut - 1).isHighSurrogate())
            --cut; // a character is shown whole or not at all
        rest_ = asPlainText(whole.mid(cut));
        // An undo could bring back a marker without its rest.
        document()->setUndoRedoEnabled(false);
        setPlainText(whole.left(cut) + QChar(Marker));
        marker_ = QTextCursor(document());
        marker_.setPosition(int(cut));
        marker_.setPosition(int(cut) + 1, QTextCursor::KeepAnchor);
        // Text typed right after the marker goes after it.
        marker_.setKeepPositionOnInsert(true);
    }
    QTextCursor c = textCursor();
    c.setPosition(toShown(caret, true));
    setTextCursor(c);
    showing_ = false;
    quiet.unblock();
    emit textChanged();
}

QMimeData* TextArea::createMimeDataFromSelection() const {
    if (!showsPart())
        return QPlainTextEdit::createMimeDataFromSelection();
    auto* data = new QMimeData;
    data->setText(selectedWhole());
    return data;
}

void TextArea::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) {
        const QString text = source->text();
        if (showsPart() || !fits(text.size() - (selectionEnd() - selectionStart()))) {
            replaceSelection(text);
            ensureCursorVisible();
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void TextArea::dropEvent(QDropEvent* e) {
    // Qt inserts a dropped text inside an edit step of its own: a text that
    // does not fit is put in here instead, as a copy.
    const QMimeData* data = e->mimeData();
    if (data && data->hasText() && !isReadOnly()) {
        const QString text = data->text();
        if (showsPart() || !fits(text.size())) {
            QDragLeaveEvent leave;
            QPlainTextEdit::dragLeaveEvent(&leave); // takes the drop caret away
            setTextCursor(cursorForPosition(e->position().toPoint()));
            replaceSelection(text);
            e->setDropAction(Qt::CopyAction);
            e->accept();
            return;
        }
    }
    QPlainTextEdit::dropEvent(e);
}

void TextArea::pasteText(const QString& text) {
    if (isReadOnly())
        return;
    QMimeData data;
    data.setText(text);
    insertFromMimeData(&data);
}

void TextArea::keyPressEvent(QKeyEvent* e) {
    if (!isPasteKey(*e)) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    e->accept();
    QPointer<TextArea> alive(this);
    const std::optional<QString> text = textToPaste();
    if (alive && text)
        pasteText(*text);
}

void TextArea::mouseReleaseEvent(QMouseEvent* e) {
    if (!isSelectionPaste(*e) || isReadOnly()) {
        QPlainTextEdit::mouseReleaseEvent(e);
        return;
    }
    e->accept();
    setTextCursor(cursorForPosition(e->position().toPoint()));
    QPointer<TextArea> alive(this);
    const std::optional<QString> text = textToPaste(PasteFrom::Selection);
    if (alive && text)
        pasteText(*text);
}

void TextArea::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
    const bool editable = !isReadOnly();
    QPointer<TextArea> alive(this);
    const std::optional<QString> text = editable ? textToPaste() : std::nullopt;
    if (!alive)
        return;
    const bool selected = textCursor().hasSelection();
    // The menu Qt gives a text box, the clipboard asked once as it opens.
    EditMenu m;
    m.canUndo = editable && document()->isUndoAvailable();
    m.canRedo = editable && document()->isRedoAvailable();
    m.canCut = editable && selected;
    m.canCopy = selected;
    m.canDelete = editable && selected;
    m.canSelectAll = !document()->isEmpty();
    m.paste = text;
    m.undo = [this] { undo(); };
    m.redo = [this] { redo(); };
    m.cut = [this] { cut(); };
    m.copy = [this] { copy(); };
    m.del = [this] { textCursor().removeSelectedText(); };
    m.selectAll = [this] { selectAll(); };
    m.pasteText = [this](const QString& t) { pasteText(t); };
    popUpEditMenu(this, *e, m);
}

} // namespace forms::detail
