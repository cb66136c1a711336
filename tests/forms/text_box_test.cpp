// SPDX-License-Identifier: GPL-3.0-or-later
// Pasting into the engine's boxes: the text comes from the engine's clipboard
// (asked with a bound), and goes in as Qt's own paste puts it, undo steps and
// maximum length alike; with no answer nothing changes.
#include "scripted.h"

#include "platform/forms/edit_box.h"
#include "platform/forms/text_area.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <memory>
#include <sstream>
#include <utility>
#include <vector>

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

namespace {

// The rows of a menu: each action's text (a separator's is "-") and whether it is enabled.
std::vector<std::pair<std::string, bool>> rowsOf(const QMenu& menu) {
    std::vector<std::pair<std::string, bool>> rows;
    for (QAction* a : menu.actions())
        rows.emplace_back(a->isSeparator() ? "-" : a->text().toStdString(), a->isEnabled());
    return rows;
}

// The menu a box opens for the menu key.
QMenu* menuOf(QWidget* box) {
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(box, &e);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

// The engine's own edit menu offers what Qt's does, enabled alike, and its
// Paste puts in the engine's clipboard text.
TEST_F(TextBoxPaste, TheEditMenuIsQtsWithTheEngineClipboardsPaste) {
    struct Pair {
        std::unique_ptr<QWidget> box, reference;
        QMenu* (*qts)(QWidget*);
    };
    const auto pairs = [] {
        std::vector<Pair> p;
        p.push_back(
            {std::make_unique<LineBox>(nullptr), std::make_unique<QLineEdit>(),
             [](QWidget* w) { return static_cast<QLineEdit*>(w)->createStandardContextMenu(); }});
        p.push_back({std::make_unique<TextArea>(nullptr), std::make_unique<QPlainTextEdit>(),
                     [](QWidget* w) {
                         return static_cast<QPlainTextEdit*>(w)->createStandardContextMenu();
                     }});
        return p;
    };
    for (const char* keys : {"", "a b c", "a b c shift+Left", "a b c ctrl+a", "a b c ctrl+z"})
        for (const std::string& clipboard : {std::string("pasted"), std::string()}) {
            SCOPED_TRACE(std::string(keys) + " | clipboard \"" + clipboard + "\"");
            clip = clipboard;
            QGuiApplication::clipboard()->setText(QString::fromStdString(clipboard));
            for (Pair& p : pairs()) {
                type(p.box.get(), keys);
                type(p.reference.get(), keys);
                std::unique_ptr<QMenu> qts(p.qts(p.reference.get()));
                QMenu* menu = menuOf(p.box.get());
                ASSERT_NE(menu, nullptr);
                EXPECT_EQ(rowsOf(*menu), rowsOf(*qts)) << p.box->metaObject()->className();
                // Each menu's Paste, where it may be chosen, does as the other's.
                for (QMenu* m : {menu, qts.get()})
                    for (QAction* a : m->actions())
                        if (a->text().startsWith("&Paste") && a->isEnabled())
                            a->trigger();
                EXPECT_EQ(textOf(p.box.get()).toStdString(),
                          textOf(p.reference.get()).toStdString());
                EXPECT_EQ(textOf(p.box.get()).contains("pasted"), !clipboard.empty());
                menu->close();
                settle();
            }
        }
}
