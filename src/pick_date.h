// SPDX-License-Identifier: GPL-3.0-or-later
// marne --pick-date: the date picker as a dialog for shell scripts, the
// accepted date on standard output, the answer in the exit status.
#pragma once

#include "cli/command_line.h"

// Runs the picker as the options say; once QApplication and the windows are
// there. Returns the exit status.
int pickDate(const cli::Options& o);
