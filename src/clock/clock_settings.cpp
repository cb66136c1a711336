/*
 * Reads the desk clock's settings from an INI file and writes them back, putting usable values in
 * place of colours, font sizes and font names that can't be used. ReadSettings fills a new
 * StoredClock and leaves the shared ClockSettings alone, so a caller has to copy the result there
 * itself. SaveSettings runs the same UsableColour, UsableFontSize and UsableFontName repairs
 * before writing. The alarm fields of the record are neither read nor written here.
 */
#include "clock/clock_settings.h"

#include "platform/builtins.h"
#include "platform/profile.h"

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

// The fallback serves twice: as the text for a missing key, and again when the text found gives a
// number that is no usable colour.
Colour readColour(std::string_view key, Colour fallback, const std::filesystem::path& file) {
    const std::string text =
        profile::getPrivateProfileString(ColourSection, key, colourText(fallback), file);
    return UsableColour(builtins::leadingNumber(text), fallback);
}

// A flag keeps its sign when the file holds more than 16 bits, so an
// oversized "on" stays on.
Flag readFlag(std::string_view key, Flag fallback, const std::filesystem::path& file) {
    // Clamped before narrowing, because 65536 cut to 16 bits would be 0 and turn the flag off;
    // clamped it becomes 32767.
    const int value = profile::getPrivateProfileInt(Options, key, fallback, file);
    return static_cast<Flag>(
        std::clamp<int>(value, std::numeric_limits<Flag>::min(), std::numeric_limits<Flag>::max()));
}

} // namespace

// Without a null, find returns npos and substr keeps the whole text.
std::string StripNull(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

// Keeps the low 16 bits and reads them as signed: 40000 becomes 40000 - 65536 = -25536, and 65537
// becomes 1.
std::int16_t Signed(std::int32_t value) {
    // Two's complement wrap, done on unsigned values so nothing overflows.
    const auto low = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFU);
    return low > 32767U ? static_cast<std::int16_t>(static_cast<std::int32_t>(low) - 65536)
                        : static_cast<std::int16_t>(low);
}

// "/a" and "/a/" give the same path; an empty directory gives "/CLOCK.INI", at the root and not in
// the current directory.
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

// Fractions of a twip are dropped: a 15360 by 11520 screen gives Left 10905 (from 10905.6) and Top
// 34 (from 34.56).
ClockPosition DefaultPosition(std::int32_t screenWidthTwips, std::int32_t screenHeightTwips) {
    return {
        .Top = static_cast<std::int32_t>(std::trunc(screenHeightTwips * 0.003)),
        .Left = static_cast<std::int32_t>(std::trunc(screenWidthTwips * 0.71)),
    };
}

Colour UsableColour(double value, Colour fallback) {
    // NaN has to go first: it compares false with both bounds below and would reach the cast,
    // which is undefined for it.
    if (!std::isfinite(value)) {
        return fallback;
    }
    // Rounding comes before the range check, so -0.4 counts as 0 and is accepted, while -1 gets
    // the fallback.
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

// A size out of range becomes DefaultFontSize, not the nearer limit.
float UsableFontSize(double size) {
    return IsUsableFontSize(size) ? static_cast<float>(size) : DefaultFontSize;
}

// A name that starts with a null is empty once cut, so it too becomes DefaultFontName.
std::string UsableFontName(std::string_view name) {
    std::string font = StripNull(name);
    return font.empty() ? std::string(DefaultFontName) : font;
}

StoredClock ReadSettings(const std::filesystem::path& iniFile, std::int32_t screenWidthTwips,
                         std::int32_t screenHeightTwips) {
    const ClockPosition fallback = DefaultPosition(screenWidthTwips, screenHeightTwips);
    StoredClock stored;
    ClockSettingsRecord& s = stored.settings;

    // The position is taken as read, with no check against the screen; the screen size only sets
    // the fallback.
    stored.position.Top = profile::getPrivateProfileInt(Position, "Top", fallback.Top, iniFile);
    stored.position.Left = profile::getPrivateProfileInt(Position, "Left", fallback.Left, iniFile);

    s.BackColour = readColour("Background", DefaultBackColour, iniFile);
    s.ForeColour = readColour("Foreground", DefaultForeColour, iniFile);

    s.ClockFont = UsableFontName(
        profile::getPrivateProfileString(Typeface, "Font", DefaultFontName, iniFile));
    s.ClockFontSize = UsableFontSize(builtins::leadingNumber(profile::getPrivateProfileString(
        Typeface, "Fontsize", builtins::singleText(DefaultFontSize), iniFile)));

    s.ShowDate = readFlag("Date", FlagOff, iniFile);
    s.ShowTime = readFlag("Time", FlagOn, iniFile);
    s.ShowFree = readFlag("Free", FlagOn, iniFile);

    return stored;
}

void SaveSettings(const std::filesystem::path& iniFile, const ClockSettingsRecord& settings,
                  ClockPosition position) {
    // The same repairs as on reading, so the file never holds a value that
    // would read back as something else.
    const auto write = [&](std::string_view section, std::string_view key,
                           const std::string& value) {
        (void)profile::writePrivateProfileString(section, key, value, iniFile);
    };
    write(Position, "Top", std::to_string(position.Top));
    write(Position, "Left", std::to_string(position.Left));
    write(ColourSection, "Background",
          colourText(UsableColour(settings.BackColour, DefaultBackColour)));
    write(ColourSection, "Foreground",
          colourText(UsableColour(settings.ForeColour, DefaultForeColour)));
    // Flags need no repair: any Flag value already lies within the limits readFlag clamps to.
    write(Options, "Date", std::to_string(settings.ShowDate));
    write(Options, "Time", std::to_string(settings.ShowTime));
    write(Options, "Free", std::to_string(settings.ShowFree));
    write(Typeface, "Font", UsableFontName(settings.ClockFont));
    write(Typeface, "Fontsize", builtins::singleText(UsableFontSize(settings.ClockFontSize)));
}

} // namespace deskclock
