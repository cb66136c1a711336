// SPDX-License-Identifier: GPL-3.0-or-later
#include "screenshots.h"

#include "cli/command_line.h"
#include "platform/forms/engine.h"
#include "platform/forms/screenshot.h"
#include "runtime/exit_status.h"
#include "runtime/messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

int screenshots(const std::string& dirName) {
    // A text caret that does not blink is in every picture, however long they take.
    QApplication::setCursorFlashTime(0);
    QDir dir(QString::fromStdString(dirName));
    if (!dir.mkpath(".") || !QFileInfo(dir.absolutePath()).isWritable())
        return cli::wrongCommandLine(
            {"cannot write screenshots to '" + messages::printable(dirName) + "'"});
    int rc = exit_status::Success;
    for (const forms::WindowEntry& e : forms::registeredWindows()) {
        std::string path =
            QFile::encodeName(dir.filePath(QString::fromStdString(e.name) + ".png")).toStdString();
        if (auto error = forms::screenshot(e.load(), path)) {
            cli::say("cannot write " + messages::printable(path) + ": " +
                     messages::printable(*error));
            rc = exit_status::CannotWrite;
        }
    }
    // Ends as Done does: no window's unload handler runs, so nothing is saved.
    forms::shutdown();
    return rc;
}
