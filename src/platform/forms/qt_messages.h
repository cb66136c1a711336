// SPDX-License-Identifier: GPL-3.0-or-later
// What Qt says on standard error, told as the program's own lines: "marne: "
// and each line of Qt's text, escaped as every message is (runtime/messages.h),
// so that nothing Qt echoes (a style name, a file name) drives the terminal.
// Notes on what Qt manages by itself, which ask nothing of the user, are left
// out: a missing XDG_RUNTIME_DIR, the offscreen platform's missing raise.
#pragma once

namespace qt_messages {

// Before the QApplication is built; display::watchConnecting hands on to it.
void install();

} // namespace qt_messages
