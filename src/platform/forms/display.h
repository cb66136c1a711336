// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the display, seen from the command line. Qt's platform
// plugin aborts the program when it cannot connect and calls exit(1) when an X
// connection breaks; both become one line on standard error and the exit
// status NoDisplay, so that a script tells them from a cancel.
//
//   watchConnecting(args)  QApplication app(...)  watchConnection()  ...  unwatch()
#pragma once

#include <string>
#include <vector>

namespace display {

// The platform plugins Qt is about to try, in order, read as Qt reads them
// from its arguments (argc/argv) and the environment.
std::vector<std::string> platforms(int argc, char** argv);

// Before the QApplication is built from argc/argv (Qt's arguments only): a
// failure to connect while it is built says what was tried and exits. Qt's
// messages meanwhile are held back and passed on once it has connected.
void watchConnecting(int argc, char** argv);

// Once the QApplication exists: from now on a broken X connection ends the
// program with its own message and status.
void watchConnection();

// Before the QApplication goes.
void unwatch();

} // namespace display
