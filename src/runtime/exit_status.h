// SPDX-License-Identifier: GPL-3.0-or-later
// The program's exit statuses, as --help, the man page and the README list them.
#pragma once

namespace exit_status {

inline constexpr int Success = 0;
inline constexpr int Cancelled = 1;   // --pick-date cancelled
inline constexpr int CommandLine = 2; // a wrong command line, or a DATE that is no date
inline constexpr int NoDisplay = 3;   // no display could be opened, or it went away
inline constexpr int CannotWrite = 4; // the picked date, a picture, the help or version not
                                      // written, or the clock could not hold or save its settings
inline constexpr int TimedOut = 5;    // --pick-date --timeout ran out with nothing accepted
inline constexpr int Refused = 6;     // the system refused a resource (threads, open files)

} // namespace exit_status
