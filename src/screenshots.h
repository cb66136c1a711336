// SPDX-License-Identifier: GPL-3.0-or-later
// marne --screenshot DIR: every window rendered offscreen to DIR/<name>.png.
#pragma once

#include <string>

// Once QApplication (offscreen) and the windows are there. Returns the exit
// status; ends the windows as Done does, so that nothing is saved.
int screenshots(const std::string& dirName);
