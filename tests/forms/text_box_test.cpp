// SPDX-License-Identifier: GPL-3.0-or-later
// Pasting into the engine's boxes: the text comes from the engine's clipboard
// (asked with a bound), and goes in as Qt's own paste puts it, undo steps and
// maximum length alike; with no answer nothing changes.
#include "scripted.h"

#include "platform/forms/edit_box.h"
#include "platform/forms/text_area.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>
#include <sstream>

using forms::detail::LineBox;
using forms::detail::TextArea;

namespace {

// Types keys named as xdotool names them on the box.
void type(QWidget* box, const std::string& keys) {
    std::istringstream words(keys);
    std::string word;
    while (words >> word) {
        Stroke s = stroke(word);
        QTest::sendKeyEvent(QTest::Click, box, s.key, s.text, s.modifiers);
    }
}

// The case's keys with its "paste" words spelled as paste.
std::string spelled(std::string keys, const std::string& paste) {
    for (auto at = keys.find("paste"); at != std::string::npos; at = keys.find("paste", at))
        keys.replace(at, 5, paste);
    return keys;
}

QString textOf(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return static_cast<QPlainTextEdit*>(w)->toPlainText();
}

struct Case {
    const char* what;
    std::string keys; // "paste" stands for Ctrl+V or Shift+Insert
    std::string clipboard;
    int maxLength = 32767; // Qt's own
};

const Case cases[] = {
    {"into typed text, then undone", "a b paste ctrl+z", "XY"},
    {"over a selection, then undone", "a b c shift+Home paste ctrl+z", "XY"},
    {"over a selection, kept", "a b c shift+Home paste", "XY"},
    {"at the start, then undone", "a b Home paste ctrl+z", "XY"},
    {"then typing undone", "a b paste c d ctrl+z", "XY"},
    {"undone and done again", "a b paste ctrl+z ctrl+shift+z", "XY"},
    {"twice, the second undone", "a paste paste ctrl+z", "XY"},
    {"an empty clipboard over a selection", "a b shift+Home paste", ""},
    {"cut to the maximum length", "a b paste", "wxyz12", 5},
    {"a line break", "a paste", "1\n2"},
};

class TextBoxPaste : public WindowTest {
  protected:
    // Runs the case on box, whose paste reads the engine's clipboard, and on
    // Qt's own widget of that kind, whose paste reads Qt's clipboard.
    void expectAsQt(QWidget* box, QWidget* qts, const Case& c, const char* pasteKey) {
        clip = c.clipboard;
        QGuiApplication::clipboard()->setText(QString::fromStdString(c.clipboard));
        const std::string keys = spelled(c.keys, pasteKey);
        type(box, keys);
        type(qts, keys);
        EXPECT_EQ(textOf(box).toStdString(), textOf(qts).toStdString())
            << c.what << ", " << pasteKey;
    }
};

} // namespace

TEST_F(TextBoxPaste, ALineBoxPastesTheEngineClipboardAsQtsOwnPasteDoes) {
    for (const char* key : {"ctrl+v", "shift+Insert"})
        for (const Case& c : cases) {
            LineBox box(nullptr);
            QLineEdit qts;
            box.setMaxLength(c.maxLength);
            qts.setMaxLength(c.maxLength);
            expectAsQt(&box, &qts, c, key);
        }
}

TEST_F(TextBoxPaste, ATextAreaPastesTheEngineClipboardAsQtsOwnPasteDoes) {
    for (const char* key : {"ctrl+v", "shift+Insert"})
        for (const Case& c : cases) {
            if (c.maxLength != 32767)
                continue; // a text area has no maximum length
            TextArea box(nullptr);
            QPlainTextEdit qts;
            expectAsQt(&box, &qts, c, key);
        }
}

// The engine's clipboard alone is asked (Qt's holds other text); the box
// ends as if the paste key had not been pressed.
TEST_F(TextBoxPaste, NoAnswerFromTheClipboardChangesNothing) {
    QGuiApplication::clipboard()->setText("Qt's own");
    forms::setClipboard(std::make_unique<SilentClipboard>());
    const auto boxes = [](std::unique_ptr<QWidget>& line, std::unique_ptr<QWidget>& area) {
        line = std::make_unique<LineBox>(nullptr);
        area = std::make_unique<TextArea>(nullptr);
    };
    for (const Case& c : cases)
        for (const char* key : {"ctrl+v", "shift+Insert"}) {
            const std::string with = spelled(c.keys, key), without = spelled(c.keys, "");
            std::unique_ptr<QWidget> pasted[2], typed[2];
            boxes(pasted[0], pasted[1]);
            boxes(typed[0], typed[1]);
            for (int i = 0; i < 2; ++i) {
                type(pasted[i].get(), with);
                type(typed[i].get(), without);
                EXPECT_EQ(textOf(pasted[i].get()).toStdString(),
                          textOf(typed[i].get()).toStdString())
                    << c.what << ", " << key;
            }
        }
}
