// Test doubles for the dialog and clipboard services, and a fixture that
// gives every window test a fresh engine.
#pragma once

#include "platform/forms/dialogs.h"
#include "platform/forms/engine.h"
#include "platform/forms/widgets.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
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
    std::string getText() override { return *text; }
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
    static QWidget* widgetOf(forms::Control& c) { return c.widget(); }
    static QWidget* windowOf(forms::Form& f) { return reinterpret_cast<QWidget*>(f.window()); }
    static QPoint centreOf(forms::Control& c) { return c.widget()->rect().center(); }
};
