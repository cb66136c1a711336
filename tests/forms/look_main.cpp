// SPDX-License-Identifier: GPL-3.0-or-later
// The windows under a desktop's look: MARNE_LOOK=dark starts the program as
// a desktop set dark through qt6ct starts it (its platform theme, the Fusion
// style and a dark colour scheme); unset, as a bare desktop does.
#include "app/windows.h"
#include "offscreen_messages.h"
#include "platform/forms/engine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#ifndef MARNE_QT6CT_SCHEMES
#define MARNE_QT6CT_SCHEMES "/usr/share/qt6ct/colors"
#endif

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_STYLE_OVERRIDE");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QTemporaryDir config;
    qputenv("MARNE_CONFIG_DIR", (config.path() + "/marne").toLocal8Bit());
    if (qgetenv("MARNE_LOOK") == "dark") {
        // qt6ct reads $XDG_CONFIG_HOME/qt6ct/qt6ct.conf.
        QDir(config.path()).mkpath("qt6ct");
        QFile conf(config.path() + "/qt6ct/qt6ct.conf");
        if (!conf.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(conf.fileName()));
            return 1;
        }
        conf.write("[Appearance]\ncustom_palette=true\ncolor_scheme_path=" MARNE_QT6CT_SCHEMES
                   "/darker.conf\nstyle=Fusion\n");
        conf.close();
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("QT_QPA_PLATFORMTHEME", "qt6ct");
    }
    forms::chooseStyle(false);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    quietOffscreenMessages();
    // As the program starts.
    forms::followDesktopLook();
    forms::initialise();
    registerWindows();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
