// SPDX-License-Identifier: GPL-3.0-or-later
// Window tests run on Qt's offscreen platform with a private settings folder.
#include "app/windows.h"
#include "offscreen_messages.h"
#include "platform/forms/engine.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("MARNE_CONFIG_DIR", config.path().toLocal8Bit());
    QTemporaryDir runtime; // private, as a session's runtime folder is
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    quietOffscreenMessages();
    forms::initialise();
    registerWindows();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
