// SPDX-License-Identifier: GPL-3.0-or-later
// What the system still grants the process, checked before the program leans
// on it: GLib ends a program with a trap when it cannot open a file it needs,
// fontconfig and Qt's plugins fail one by one, and Qt dereferences memory it
// was refused, so a limit too low is better told once, up front.
#pragma once

#include <optional>
#include <string>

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

// Memory a run needs beyond what is mapped when it is checked, measured as
// the lowest limits under which every window showed with nothing said.
// Address space (ulimit -v) beyond the program and its libraries (about
// 78 MiB): a windowed run has 3 threads and about 14 MiB more (the xcb plugin
// and its libraries, fonts, the heap); --screenshot no thread and about 12 MiB.
// Writable memory (ulimit -d) beyond the 1 MiB or so written by then: the
// threads' stacks and about 2 MiB, or 5 MiB for --screenshot's pictures. The
// rest is room for a desktop's platform theme and style, and more fonts.
struct MemoryNeed {
    int threads;   // each with the default stack and its guard
    long otherKiB; // address space besides
    long dataKiB;  // writable memory besides
};
inline constexpr MemoryNeed WindowedMemory{4, 24 * 1024, 8 * 1024};
inline constexpr MemoryNeed OffscreenMemory{1, 20 * 1024, 12 * 1024};

// The reason to tell ("not enough memory: ...") when the limit of address
// space or of writable memory leaves less than `need`; nothing when both
// leave enough or there are none. Two getrlimit calls without a limit, and a
// read of /proc/self/statm with one.
std::optional<std::string> memoryShort(MemoryNeed need);

// The same reason when the system refuses memory now (a mapping of a few MiB
// fails), for a failure Qt names otherwise: the plugin it could not load, the
// connection whose buffers it could not grow.
std::optional<std::string> memoryRefused();

} // namespace sys
