// SPDX-License-Identifier: GPL-3.0-or-later
// Fault-injection driver for the settings file: saves CLOCK.INI through the
// real deskclock::SaveSettings over and over, each round with values of its
// own generation, so a test can kill it at any moment and tell from the file
// which round every key came from. Not installed; test_save_faults.py runs it.
//
//   save_loop FILE FAMILY FIRST COUNT
//     FAMILY  0..9, kept apart from other drivers' values by the colours
//     FIRST   the first generation; COUNT rounds (0 = until killed)
// Prints "saving" once the first round has begun.
#include "clock/core/clock_settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The values of one round; test_save_faults.py computes the same ones.
deskclock::ClockSettingsRecord recordOf(long family, long generation) {
    deskclock::ClockSettingsRecord r;
    r.BackColour = static_cast<deskclock::Colour>(family * 1000000 + generation % 1000000);
    r.ForeColour = static_cast<deskclock::Colour>(family * 1000000 + (generation * 7) % 1000000);
    r.ShowDate = (generation % 2 != 0) ? deskclock::FlagOn : deskclock::FlagOff;
    r.ShowTime = (generation % 2 == 0) ? deskclock::FlagOn : deskclock::FlagOff;
    r.ShowFree = (generation % 2 != 0) ? deskclock::FlagOn : deskclock::FlagOff;
    // Long enough that a cut write would show.
    r.ClockFont = "Family " + std::to_string(family) + " round " + std::to_string(generation) +
                  " " + std::string(200, static_cast<char>('a' + generation % 26));
    r.ClockFontSize = static_cast<float>(1 + generation % 500);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: save_loop FILE FAMILY FIRST COUNT\n");
        return 2;
    }
    const std::string file = argv[1];
    const long family = std::strtol(argv[2], nullptr, 10);
    const long first = std::strtol(argv[3], nullptr, 10);
    const long count = std::strtol(argv[4], nullptr, 10);
    for (long g = first; count == 0 || g < first + count; ++g) {
        const deskclock::ClockPosition position{.Top = static_cast<std::int32_t>(g),
                                                .Left = static_cast<std::int32_t>(-g)};
        if (g == first) {
            std::puts("saving");
            std::fflush(stdout);
        }
        deskclock::SaveSettings(file, recordOf(family, g), position);
    }
    return 0;
}
