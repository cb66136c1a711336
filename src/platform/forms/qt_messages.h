// SPDX-License-Identifier: GPL-3.0-or-later
// What Qt says on standard error, told as the program's own lines: "marne: "
// and each line of Qt's text, escaped as every message is (runtime/messages.h),
// so that nothing Qt echoes (a style name, a file name) drives the terminal.
// Notes on what Qt manages by itself, which ask nothing of the user, are left
// out: a missing XDG_RUNTIME_DIR, the offscreen platform's missing raise.
#pragma once

class QString;

namespace qt_messages {

// Before the QApplication is built; display::watchConnecting hands on to it.
void install();

// A message after which Qt cannot go on (a thread it could not start, which
// it would wait for forever): telling it ends the program with the last
// words and the status Refused. Such a message is told at once, never held.
bool endsTheProgram(const QString& text);

} // namespace qt_messages
