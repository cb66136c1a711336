// SPDX-License-Identifier: GPL-3.0-or-later
// The desk clock's settings: the record the clock window and its setup window
// share, and CLOCK.INI, where the clock keeps that record and its position
// between runs.
//
//   CLOCK.INI --ReadSettings--> ClockSettings + ClockPosition --> FRM_Clock
//   FRM_Opts edits ClockSettings; FRM_Clock --SaveSettings--> CLOCK.INI
//
// All file access goes through the profile functions (runtime/profile.h).
// The alarm fields live in memory only and are never written. Plain C++, no
// Qt, so the file handling is tested without a window.
#pragma once

#include "runtime/appearance.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace deskclock {

using appearance::Colour;
// On = -1, off = 0; any non-zero value counts as on.
using Flag = std::int16_t;

inline constexpr Flag FlagOn = -1;
inline constexpr Flag FlagOff = 0;
constexpr bool isOn(Flag flag) {
    return flag != 0;
}

inline constexpr Colour DefaultBackColour = appearance::LightGrey;
inline constexpr Colour DefaultForeColour = 0; // black
inline constexpr Colour MaxColour = 16777215;  // bright white
inline constexpr auto DefaultFontSize = static_cast<float>(appearance::DefaultFontSize);
// Below a point a glyph is smaller than a pixel on a 96 dpi screen and the
// strip shrinks to a blank sliver; no one means that (".5" for "5", a broken
// file). The range also keeps every size's shortest text plain decimal.
inline constexpr float MinFontSize = 1.0F;
inline constexpr float MaxFontSize = 512.0F;
using appearance::DefaultFontName;
inline constexpr std::string_view DefaultAlarmMessage = "It's that time!";

// Field names are those the clock and setup handlers use.
struct ClockSettingsRecord {
    Colour BackColour = DefaultBackColour;
    Colour ForeColour = DefaultForeColour;
    Flag ShowDate = FlagOff;
    Flag ShowTime = FlagOn;
    Flag ShowFree = FlagOn;
    Flag AlarmOn = FlagOff;
    double AlarmTime = 0; // time of day as a fraction of a day
    std::string AlarmMsg;
    std::string ClockFont = std::string(DefaultFontName);
    float ClockFontSize = DefaultFontSize; // points

    friend bool operator==(const ClockSettingsRecord&, const ClockSettingsRecord&) = default;
};

// The one record of the program, shared by FRM_Clock and FRM_Opts.
extern ClockSettingsRecord ClockSettings;

// The clock window's top left corner in twips. 32-bit, so a clock dragged on
// a large screen or partly off it keeps its place.
struct ClockPosition {
    std::int32_t Top = 0;
    std::int32_t Left = 0;

    friend bool operator==(const ClockPosition&, const ClockPosition&) = default;
};

// What the clock loads: the record (alarm off, alarm fields at their
// defaults) and the window position, which is not part of the record.
struct StoredClock {
    ClockSettingsRecord settings;
    ClockPosition position;
};

// The text up to its first NUL; all of it when it holds none.
std::string StripNull(std::string_view text);

// A 32-bit value as 16 bits: 32768..65535 become the value - 65536, values
// that fit come back equal; anything else wraps modulo 65536.
std::int16_t Signed(std::int32_t value);

// CLOCK.INI inside the given directory, with no doubled "/".
std::filesystem::path IniFileIn(std::string_view directory);
// CLOCK.INI in the settings directory (profile::getWindowsDirectory()); empty
// when there is none, and then nothing is read and every save fails.
std::filesystem::path IniFile();

// Near the top of the screen, at 71% of its width.
ClockPosition DefaultPosition(std::int32_t screenWidthTwips, std::int32_t screenHeightTwips);

// Repairs applied to what the file holds, one field at a time; the window
// code uses them too before it applies a font.
// A colour: the number rounded to a whole value, or the fallback when that
// lies outside 0..MaxColour (or is no number at all).
Colour UsableColour(double value, Colour fallback);
// A font size from MinFontSize to MaxFontSize that a float holds.
bool IsUsableFontSize(double size);
// A font size: the size when usable, else DefaultFontSize.
float UsableFontSize(double size);
// A font name cut at its first NUL, without line breaks (which no line of the
// file can hold), or DefaultFontName when that leaves nothing.
std::string UsableFontName(std::string_view name);

// Reads the nine keys from one reading of the file; missing ones give their
// defaults, bad values the default of that field alone. The screen size
// places a clock that has no stored position. Debris of a save cut short is
// removed first.
StoredClock ReadSettings(const std::filesystem::path& iniFile, std::int32_t screenWidthTwips,
                         std::int32_t screenHeightTwips);

// Writes the nine keys in their fixed order: Position Top, Left; Colour
// Background, Foreground; Options Date, Time, Free; Typeface Font, Fontsize;
// as one replacement of the file, so that a save cut short leaves the old
// file or the new one. Every number is plain decimal. On failure the file is
// as it was and the reason is returned; the settings stay in memory and the
// next save tries again.
std::error_code SaveSettings(const std::filesystem::path& iniFile,
                             const ClockSettingsRecord& settings, ClockPosition position);

// The line that tells the user a save failed:
// "marne: cannot save settings to PATH: REASON" ("marne: cannot save
// settings: REASON" for no path at all), path and reason written as
// messages::printable does ("\x0a" for a line break), so that the line stays
// one line and cannot drive the terminal.
std::string SaveFailureMessage(const std::filesystem::path& iniFile, std::error_code reason);

} // namespace deskclock
