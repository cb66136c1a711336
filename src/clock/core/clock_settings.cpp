// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock/core/clock_settings.h"

#include "runtime/builtins.h"
#include "runtime/messages.h"
#include "runtime/profile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace deskclock {

ClockSettingsRecord ClockSettings;

namespace {

constexpr std::string_view Position = "Position";
constexpr std::string_view ColourSection = "Colour";
constexpr std::string_view Options = "Options";
constexpr std::string_view Typeface = "Typeface";

std::string colourText(Colour colour) {
    return std::to_string(colour);
}

Colour readColour(std::string_view key, Colour fallback, const profile::Snapshot& file) {
    const std::string text = file.getString(ColourSection, key, colourText(fallback));
    return UsableColour(builtins::leadingNumber(text), fallback);
}

// A flag keeps its sign when the file holds more than 16 bits, so an
// oversized "on" stays on.
Flag readFlag(std::string_view key, Flag fallback, const profile::Snapshot& file) {
    const int value = file.getInt(Options, key, fallback);
    return static_cast<Flag>(
        std::clamp<int>(value, std::numeric_limits<Flag>::min(), std::numeric_limits<Flag>::max()));
}

} // namespace

std::string StripNull(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

std::int16_t Signed(std::int32_t value) {
    // Two's complement wrap, done on unsigned values so nothing overflows.
    const auto low = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFU);
    return low > 32767U ? static_cast<std::int16_t>(static_cast<std::int32_t>(low) - 65536)
                        : static_cast<std::int16_t>(low);
}

std::filesystem::path IniFileIn(std::string_view directory) {
    std::string path(directory);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += "CLOCK.INI";
    return path;
}

std::filesystem::path IniFile() {
    return IniFileIn(profile::getWindowsDirectory());
}

ClockPosition DefaultPosition(std::int32_t screenWidthTwips, std::int32_t screenHeightTwips) {
    return {
        .Top = static_cast<std::int32_t>(std::trunc(screenHeightTwips * 0.003)),
        .Left = static_cast<std::int32_t>(std::trunc(screenWidthTwips * 0.71)),
    };
}

Colour UsableColour(double value, Colour fallback) {
    if (!std::isfinite(value)) {
        return fallback;
    }
    const double whole = std::nearbyint(value);
    if (whole < 0 || whole > MaxColour) {
        return fallback;
    }
    return static_cast<Colour>(whole);
}

bool IsUsableFontSize(double size) {
    // Checked as a double: a value beyond the float range must not be
    // narrowed. Both ends are floats, so a size within them narrows within.
    return std::isfinite(size) && size >= MinFontSize && size <= MaxFontSize;
}

float UsableFontSize(double size) {
    return IsUsableFontSize(size) ? static_cast<float>(size) : DefaultFontSize;
}

std::string UsableFontName(std::string_view name) {
    std::string font = StripNull(name);
    return font.empty() ? std::string(DefaultFontName) : font;
}

StoredClock ReadSettings(const std::filesystem::path& iniFile, std::int32_t screenWidthTwips,
                         std::int32_t screenHeightTwips) {
    const ClockPosition fallback = DefaultPosition(screenWidthTwips, screenHeightTwips);
    StoredClock stored;
    ClockSettingsRecord& s = stored.settings;
    profile::removeStaleTemporaryFiles(iniFile);
    const profile::Snapshot file(iniFile);

    stored.position.Top = file.getInt(Position, "Top", fallback.Top);
    stored.position.Left = file.getInt(Position, "Left", fallback.Left);

    s.BackColour = readColour("Background", DefaultBackColour, file);
    s.ForeColour = readColour("Foreground", DefaultForeColour, file);

    s.ClockFont = UsableFontName(file.getString(Typeface, "Font", DefaultFontName));
    s.ClockFontSize = UsableFontSize(builtins::leadingNumber(
        file.getString(Typeface, "Fontsize", builtins::singleText(DefaultFontSize))));

    s.ShowDate = readFlag("Date", FlagOff, file);
    s.ShowTime = readFlag("Time", FlagOn, file);
    s.ShowFree = readFlag("Free", FlagOn, file);

    return stored;
}

std::error_code SaveSettings(const std::filesystem::path& iniFile,
                             const ClockSettingsRecord& settings, ClockPosition position) {
    // The same repairs as on reading, so the file never holds a value that
    // would read back as something else. Usable font sizes lie where the
    // shortest text is plain decimal.
    const std::string values[] = {
        std::to_string(position.Top),
        std::to_string(position.Left),
        colourText(UsableColour(settings.BackColour, DefaultBackColour)),
        colourText(UsableColour(settings.ForeColour, DefaultForeColour)),
        std::to_string(settings.ShowDate),
        std::to_string(settings.ShowTime),
        std::to_string(settings.ShowFree),
        UsableFontName(settings.ClockFont),
        builtins::singleText(UsableFontSize(settings.ClockFontSize)),
    };
    const profile::Entry nine[] = {
        {Position, "Top", values[0]},
        {Position, "Left", values[1]},
        {ColourSection, "Background", values[2]},
        {ColourSection, "Foreground", values[3]},
        {Options, "Date", values[4]},
        {Options, "Time", values[5]},
        {Options, "Free", values[6]},
        {Typeface, "Font", values[7]},
        {Typeface, "Fontsize", values[8]},
    };
    return profile::writePrivateProfileStrings(nine, iniFile);
}

std::string SaveFailureMessage(const std::filesystem::path& iniFile, std::error_code reason) {
    return "marne: cannot save settings to " + messages::printable(iniFile.native()) + ": " +
           messages::printable(reason.message());
}

} // namespace deskclock
