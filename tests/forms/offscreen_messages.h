// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's messages in a window test's output, less what the offscreen platform
// says of every window it cannot raise, grab for or resize by hints.
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>

inline void quietOffscreenMessages() {
    qInstallMessageHandler([](QtMsgType t, const QMessageLogContext&, const QString& m) {
        if (m.contains("does not support raise") || m.contains("grabMouse") ||
            m.contains("does not support propagateSizeHints"))
            return;
        if (t != QtDebugMsg)
            std::fprintf(stderr, "%s\n", m.toLocal8Bit().constData());
    });
}
