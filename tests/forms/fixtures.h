// SPDX-License-Identifier: GPL-3.0-or-later
// Fixtures shared by the window tests of the clock, its settings and the
// calculator.
#pragma once

#include "scripted.h"

#include "app/about.h"
#include "app/marne1.h"
#include "calc/calculator.h"
#include "clock/core/clock_settings.h"
#include "platform/forms/system.h"
#include "runtime/builtins.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

// A fresh settings folder, a time and a free-memory reading the test sets, and
// the shared clock record emptied before and after.
class SettingsTest : public WindowTest {
  protected:
    QTemporaryDir dir;
    double time = *builtins::makeDateTime(2001, 6, 5, 21, 5, 0); // what Now reads
    int freePercent = 88;                                        // what the clock shows free

    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        if (qEnvironmentVariableIsSet("MARNE_CONFIG_DIR"))
            oldConfig_ = qgetenv("MARNE_CONFIG_DIR");
        useConfig(dir.path().toStdString());
        deskclock::ClockSettings = {};
        builtins::setTimeSource([this] { return time; });
        sys::setFreeResourcesSource([this] { return freePercent; });
    }
    void TearDown() override {
        WindowTest::TearDown();
        builtins::setTimeSource({});
        sys::setFreeResourcesSource({});
        deskclock::ClockSettings = {};
        if (oldConfig_)
            qputenv("MARNE_CONFIG_DIR", *oldConfig_);
        else
            qunsetenv("MARNE_CONFIG_DIR");
    }

    static void useConfig(const std::string& path) {
        qputenv("MARNE_CONFIG_DIR", QByteArray::fromStdString(path));
    }
    std::filesystem::path iniPath() const {
        return std::filesystem::path(dir.path().toStdString()) / "CLOCK.INI";
    }

  private:
    std::optional<QByteArray> oldConfig_;
};

// The start window without the About window it opens, then its Calculator button.
inline Calculator& openCalculatorFromStart() {
    marne1& m = forms::form<marne1>();
    m.show();
    if (forms::isLoaded<about>())
        forms::form<about>().Command1.press();
    QApplication::processEvents();
    m.Command3.press();
    QApplication::processEvents();
    return forms::form<Calculator>();
}

// Presses the calculator's buttons whose captions are the words of keys, in order.
inline void pressKeys(Calculator& c, const std::string& keys) {
    std::istringstream words(keys);
    std::string key;
    while (words >> key) {
        forms::CommandButton* button = nullptr;
        for (auto& control : c.controls())
            if (auto* b = dynamic_cast<forms::CommandButton*>(control.get()))
                if (b->caption() == key)
                    button = b;
        ASSERT_NE(button, nullptr) << "no key " << key;
        button->press();
    }
}

// A right-button press over from (its centre unless at), released over to.
inline void rightDrag(QWidget* from, QWidget* to, QPoint at = {}, QPoint release = {}) {
    QTest::mousePress(from, Qt::RightButton, {}, at.isNull() ? from->rect().center() : at);
    QTest::mouseRelease(to, Qt::RightButton, {}, release.isNull() ? to->rect().center() : release);
}
