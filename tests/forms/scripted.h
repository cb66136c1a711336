// SPDX-License-Identifier: GPL-3.0-or-later
// Test doubles for the dialog and clipboard services, a fixture that gives
// every window test a fresh engine, and keys typed as the X keyboard types them.
#pragma once

#include "platform/forms/dialogs.h"
#include "platform/forms/engine.h"
#include "platform/forms/testing.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Answers input boxes from a script and records every dialog shown.
class ScriptedDialogs final : public forms::Dialogs {
  public:
    struct Shown {
        std::string text;
        int type;
        std::string title;
    };
    std::vector<Shown>* shown;
    std::deque<std::string>* answers;
    ScriptedDialogs(std::vector<Shown>& s, std::deque<std::string>& a) : shown(&s), answers(&a) {}
    int messageBox(const std::string& text, int type, const std::string& title) override {
        shown->push_back({text, type, title});
        return 1;
    }
    std::string askText(const std::string& prompt, const std::string& title,
                        const std::string&) override {
        shown->push_back({prompt, -1, title});
        if (answers->empty())
            return {};
        std::string a = answers->front();
        answers->pop_front();
        return a;
    }
};

class MemoryClipboard final : public forms::Clipboard {
  public:
    std::string* text;
    explicit MemoryClipboard(std::string& t) : text(&t) {}
    void setText(const std::string& t) override { *text = t; }
    std::optional<std::string> getText() override { return *text; }
    std::optional<std::string> getSelectedText() override { return selected; }
    std::optional<std::string> selected; // no other program selects here
};

// A clipboard whose owner never answers.
class SilentClipboard final : public forms::Clipboard {
  public:
    void setText(const std::string&) override {}
    std::optional<std::string> getText() override { return std::nullopt; }
    std::optional<std::string> getSelectedText() override { return std::nullopt; }
};

class WindowTest : public ::testing::Test {
  protected:
    std::vector<ScriptedDialogs::Shown> shown;
    std::deque<std::string> answers;
    std::string clip;

    void SetUp() override {
        forms::setDialogs(std::make_unique<ScriptedDialogs>(shown, answers));
        forms::setClipboard(std::make_unique<MemoryClipboard>(clip));
    }
    void TearDown() override {
        forms::shutdown();
        forms::setDialogs(nullptr);
        forms::setClipboard(nullptr);
    }

    // Lets queued work run: deferred destruction, repaints.
    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Lets events run until done() holds, or a generous while has passed.
    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i)
            QTest::qWait(10);
        return done();
    }
    static QWidget* widgetOf(forms::Control& c) { return forms::qt::widgetOf(c); }
    static QWidget* windowOf(forms::Form& f) { return forms::qt::windowOf(f); }
    static QPoint centreOf(forms::Control& c) { return widgetOf(c)->rect().center(); }
};

// One key as the X keyboard delivers it (a US layout): Qt's key, the
// modifiers and the text the key types.
struct Stroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// A key named as xdotool names it ("7", "X", "plus", "KP_Add", "Return",
// "ctrl+c", "alt+t").
inline Stroke stroke(std::string name) {
    Qt::KeyboardModifiers mods;
    static const std::pair<std::string, Qt::KeyboardModifier> prefixes[] = {
        {"ctrl+", Qt::ControlModifier}, {"alt+", Qt::AltModifier}, {"shift+", Qt::ShiftModifier}};
    for (const auto& [prefix, mod] : prefixes)
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size()) {
            mods |= mod;
            name.erase(0, prefix.size());
        }
    static const std::map<std::string, Stroke> named{
        {"plus", {Qt::Key_Plus, Qt::ShiftModifier, "+"}},
        {"minus", {Qt::Key_Minus, {}, "-"}},
        {"asterisk", {Qt::Key_Asterisk, Qt::ShiftModifier, "*"}},
        {"slash", {Qt::Key_Slash, {}, "/"}},
        {"period", {Qt::Key_Period, {}, "."}},
        {"comma", {Qt::Key_Comma, {}, ","}},
        {"equal", {Qt::Key_Equal, {}, "="}},
        {"space", {Qt::Key_Space, {}, " "}},
        {"Return", {Qt::Key_Return, {}, "\r"}},
        {"Escape", {Qt::Key_Escape, {}, "\x1b"}},
        {"Delete", {Qt::Key_Delete, {}, "\x7f"}},
        {"BackSpace", {Qt::Key_Backspace, {}, "\b"}},
        {"Tab", {Qt::Key_Tab, {}, "\t"}},
        {"Up", {Qt::Key_Up, {}, ""}},
        {"Down", {Qt::Key_Down, {}, ""}},
        {"Left", {Qt::Key_Left, {}, ""}},
        {"Home", {Qt::Key_Home, {}, ""}},
        {"End", {Qt::Key_End, {}, ""}},
        {"Insert", {Qt::Key_Insert, {}, ""}},
        {"KP_Add", {Qt::Key_Plus, Qt::KeypadModifier, "+"}},
        {"KP_Subtract", {Qt::Key_Minus, Qt::KeypadModifier, "-"}},
        {"KP_Multiply", {Qt::Key_Asterisk, Qt::KeypadModifier, "*"}},
        {"KP_Divide", {Qt::Key_Slash, Qt::KeypadModifier, "/"}},
        {"KP_Decimal", {Qt::Key_Period, Qt::KeypadModifier, "."}},
        {"KP_Separator", {Qt::Key_Comma, Qt::KeypadModifier, ","}},
        {"KP_Enter", {Qt::Key_Enter, Qt::KeypadModifier, "\r"}},
    };
    Stroke s;
    if (auto it = named.find(name); it != named.end()) {
        s = it->second;
    } else if (name.rfind("KP_", 0) == 0 && name.size() == 4 && std::isdigit(name[3])) {
        s = {Qt::Key(Qt::Key_0 + (name[3] - '0')), Qt::KeypadModifier, QString(name[3])};
    } else if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        char c = name[0];
        s = {Qt::Key(std::toupper(c)), std::isupper(c) ? Qt::ShiftModifier : Qt::NoModifier,
             QString(c)};
    } else {
        ADD_FAILURE() << "no key named " << name;
        return {Qt::Key_unknown, {}, ""};
    }
    s.modifiers |= mods;
    // Ctrl turns a letter into its control character, as X does.
    if ((mods & Qt::ControlModifier) && s.key >= Qt::Key_A && s.key <= Qt::Key_Z)
        s.text = QChar(char(s.key - Qt::Key_A + 1));
    return s;
}

// Types the keys, one word each, on the window with the focus in it.
inline void typeKeys(QWindow* window, const std::string& keys) {
    std::istringstream words(keys);
    std::string word;
    while (words >> word) {
        Stroke s = stroke(word);
        QTest::sendKeyEvent(QTest::Click, window, s.key, s.text, s.modifiers);
    }
}
