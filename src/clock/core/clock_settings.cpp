// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock/core/clock_settings.h"

#include "runtime/builtins.h"
#include "runtime/messages.h"
#include "runtime/profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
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

// One key as a field reads it: the file's value, or the field's default.
struct Reading {
    const profile::Snapshot& file;
    std::string_view section;
    std::string_view key;

    int integer(int fallback) const { return file.getInt(section, key, fallback); }
    std::string text(std::string_view fallback) const {
        return file.getString(section, key, fallback);
    }
    Colour colour(Colour fallback) const {
        return UsableColour(builtins::leadingNumber(text(colourText(fallback))), fallback);
    }
    // A flag keeps its sign when the file holds more than 16 bits, so an
    // oversized "on" stays on.
    Flag flag(Flag fallback) const {
        return static_cast<Flag>(std::clamp<int>(
            integer(fallback), std::numeric_limits<Flag>::min(), std::numeric_limits<Flag>::max()));
    }
};

// The nine keys of CLOCK.INI in the order SaveSettings writes them, each with
// how it is read and what is written. Writing applies the same repairs as
// reading, so the file never holds a value that would read back as something
// else; usable font sizes lie where the shortest text is plain decimal.
struct Key {
    std::string_view section;
    std::string_view key;
    void (*read)(const Reading& from, StoredClock& into, ClockPosition fallback);
    std::string (*write)(const ClockSettingsRecord& s, ClockPosition at);
};

constexpr Key Keys[] = {
    {Position, "Top",
     [](const Reading& r, StoredClock& c, ClockPosition home) {
         c.position.Top = r.integer(home.Top);
     },
     [](const ClockSettingsRecord&, ClockPosition at) { return std::to_string(at.Top); }},
    {Position, "Left",
     [](const Reading& r, StoredClock& c, ClockPosition home) {
         c.position.Left = r.integer(home.Left);
     },
     [](const ClockSettingsRecord&, ClockPosition at) { return std::to_string(at.Left); }},
    {ColourSection, "Background",
     [](const Reading& r, StoredClock& c, ClockPosition) {
         c.settings.BackColour = r.colour(DefaultBackColour);
     },
     [](const ClockSettingsRecord& s, ClockPosition) {
         return colourText(UsableColour(s.BackColour, DefaultBackColour));
     }},
    {ColourSection, "Foreground",
     [](const Reading& r, StoredClock& c, ClockPosition) {
         c.settings.ForeColour = r.colour(DefaultForeColour);
     },
     [](const ClockSettingsRecord& s, ClockPosition) {
         return colourText(UsableColour(s.ForeColour, DefaultForeColour));
     }},
    {Options, "Date",
     [](const Reading& r, StoredClock& c, ClockPosition) { c.settings.ShowDate = r.flag(FlagOff); },
     [](const ClockSettingsRecord& s, ClockPosition) { return std::to_string(s.ShowDate); }},
    {Options, "Time",
     [](const Reading& r, StoredClock& c, ClockPosition) { c.settings.ShowTime = r.flag(FlagOn); },
     [](const ClockSettingsRecord& s, ClockPosition) { return std::to_string(s.ShowTime); }},
    {Options, "Free",
     [](const Reading& r, StoredClock& c, ClockPosition) { c.settings.ShowFree = r.flag(FlagOn); },
     [](const ClockSettingsRecord& s, ClockPosition) { return std::to_string(s.ShowFree); }},
    {Typeface, "Font",
     [](const Reading& r, StoredClock& c, ClockPosition) {
         c.settings.ClockFont = UsableFontName(r.text(DefaultFontName));
     },
     [](const ClockSettingsRecord& s, ClockPosition) { return UsableFontName(s.ClockFont); }},
    {Typeface, "Fontsize",
     [](const Reading& r, StoredClock& c, ClockPosition) {
         c.settings.ClockFontSize =
             UsableFontSize(builtins::leadingNumber(r.text(builtins::singleText(DefaultFontSize))));
     },
     [](const ClockSettingsRecord& s, ClockPosition) {
         return builtins::singleText(UsableFontSize(s.ClockFontSize));
     }},
};
constexpr std::size_t KeyCount = std::size(Keys);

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
    const std::string directory = profile::getWindowsDirectory();
    return directory.empty() ? std::filesystem::path() : IniFileIn(directory);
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
    // A hand-edited file may hold a stray carriage return that no line can
    // store; no font name has one.
    std::erase_if(font, [](char c) { return c == '\r' || c == '\n'; });
    return font.empty() ? std::string(DefaultFontName) : font;
}

StoredClock ReadSettings(const std::filesystem::path& iniFile, std::int32_t screenWidthTwips,
                         std::int32_t screenHeightTwips) {
    const ClockPosition fallback = DefaultPosition(screenWidthTwips, screenHeightTwips);
    StoredClock stored;
    profile::removeStaleTemporaryFiles(iniFile);
    const profile::Snapshot file(iniFile);
    for (const Key& k : Keys) {
        k.read({.file = file, .section = k.section, .key = k.key}, stored, fallback);
    }
    return stored;
}

std::error_code SaveSettings(const std::filesystem::path& iniFile,
                             const ClockSettingsRecord& settings, ClockPosition position) {
    std::array<std::string, KeyCount> values;
    std::array<profile::Entry, KeyCount> entries;
    for (std::size_t i = 0; i < KeyCount; ++i) {
        values[i] = Keys[i].write(settings, position);
        entries[i] = {Keys[i].section, Keys[i].key, values[i]};
    }
    return profile::writePrivateProfileStrings(entries, iniFile);
}

std::string SaveFailureMessage(const std::filesystem::path& iniFile, std::error_code reason) {
    const std::string where =
        iniFile.empty() ? std::string() : " to " + messages::printable(iniFile.native());
    return "marne: cannot save settings" + where + ": " + messages::printable(reason.message());
}

} // namespace deskclock
