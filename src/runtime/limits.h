// SPDX-License-Identifier: GPL-3.0-or-later
// What the system still grants the process, checked before the program leans
// on it: GLib ends a program with a trap when it cannot open a file it needs,
// and fontconfig and Qt's plugins fail one by one, so a limit too low is
// better told once, up front.
#pragma once

namespace sys {

// Open files a windowed run needs beyond the standard streams: measured at
// about 13 at the most (the X connection, the session and accessibility
// buses, fontconfig's files, plugins, the settings lock), with room to spare.
inline constexpr int FilesNeeded = 16;
// The same for --screenshot on the offscreen platform: plugins and
// fontconfig's files, the picture being written (4 at the most, measured).
inline constexpr int OffscreenFilesNeeded = 5;

// Whether `count` more files can be opened now: opens that many and closes
// them again.
bool canOpenFiles(int count);

} // namespace sys
