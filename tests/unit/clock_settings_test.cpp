// SPDX-License-Identifier: GPL-3.0-or-later
// CLOCK.INI: where it lives, the defaults of a missing file or key, repairs
// of bad values one field at a time, the fixed order of a save, and hand
// edits surviving a save.
#include "clock/core/clock_settings.h"
#include "files.h"
#include "runtime/profile.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace deskclock;

// An 800 x 800 pixel screen, in twips.
constexpr std::int32_t ScreenW = 12000;
// At 15 twips to a pixel, 800 x 15 = 12000.
constexpr std::int32_t ScreenH = 12000;
// Its default position: 12000 x 0.003 and 12000 x 0.71.
constexpr ClockPosition ScreenDefault{.Top = 36, .Left = 8520};

// Gives each test its own scratch folder and points MARNE_CONFIG_DIR at it, so that IniFile() and
// ini_ name the same file and no test touches the settings of whoever runs it. No CLOCK.INI exists
// until a test writes one.
class ClockSettingsTest : public testing::Test {
  protected:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not outlive a change to the variable.
    void SetUp() override {
        if (const char* old = std::getenv("MARNE_CONFIG_DIR")) {
            oldConfig_ = old;
        }
        ::setenv("MARNE_CONFIG_DIR", dir_.c_str(), 1);
    }
    // The environment belongs to the whole process, so it is put back for the tests that follow.
    // The optional keeps "was not set" apart from "was set to an empty text", and only the first
    // is undone with unsetenv.
    void TearDown() override {
        if (oldConfig_) {
            ::setenv("MARNE_CONFIG_DIR", oldConfig_->c_str(), 1);
        } else {
            ::unsetenv("MARNE_CONFIG_DIR");
        }
    }

    void put(const std::string& text) const { testsupport::writeFile(ini_, text); }
    std::string get() const { return testsupport::readFile(ini_); }
    // The screen size matters only for the default position; a position found in the file is taken
    // as it stands, even off the screen.
    StoredClock read() const { return ReadSettings(ini_, ScreenW, ScreenH); }

    // Members are initialised in the order they are declared: dir_ needs scratch_, and ini_ needs
    // dir_. Reordering them would build paths from members that do not exist yet.
    testsupport::ScratchFolder scratch_{"marne-clock"};
    fs::path dir_ = scratch_.path();
    // Not const, as one test points it at another folder so that read() follows.
    fs::path ini_ = dir_ / "CLOCK.INI";
    std::optional<std::string> oldConfig_;
};

// The defaults, spelled out rather than taken from the record's initialisers.
void expectDefaults(const ClockSettingsRecord& s) {
    // The position is left to the callers, because its default depends on the screen and is no
    // part of this record. AlarmTime and AlarmMsg are not looked at here either.
    EXPECT_EQ(s.BackColour, 12632256U);
    EXPECT_EQ(s.ForeColour, 0U);
    EXPECT_EQ(s.ShowDate, 0);
    EXPECT_EQ(s.ShowTime, -1);
    EXPECT_EQ(s.ShowFree, -1);
    EXPECT_EQ(s.AlarmOn, 0);
    EXPECT_EQ(s.ClockFont, "MS Sans Serif");
    EXPECT_EQ(s.ClockFontSize, 8.25F);
}

// A complete file where no value equals its default.
const std::string FullFile = "[Position]\nTop=1515\nLeft=-1\n"
                             "[Colour]\nBackground=8388608\nForeground=65535\n"
                             "[Options]\nDate=-1\nTime=0\nFree=1\n"
                             "[Typeface]\nFont=Liberation Serif\nFontsize=13.5\n";

// What FullFile must read as, written by hand rather than parsed, so both have to be changed
// together. Fields that FullFile does not hold, such as the alarm's, keep their initialisers.
// Free=1 stays 1 and is not turned into -1.
StoredClock fullFileRead() {
    StoredClock s;
    s.position = {.Top = 1515, .Left = -1};
    s.settings.BackColour = 8388608;
    s.settings.ForeColour = 65535;
    s.settings.ShowDate = -1;
    s.settings.ShowTime = 0;
    s.settings.ShowFree = 1;
    s.settings.ClockFont = "Liberation Serif";
    s.settings.ClockFontSize = 13.5F;
    return s;
}

// ---- Location ---------------------------------------------------------------

TEST(ClockSettingsLocation, IniFileInDirectory) {
    const std::string longDir = "/home/someone/with/a/rather/long/settings/directory/name";
    const struct {
        std::string dir;
        std::string path;
    } cases[] = {
        {"/etc/marne", "/etc/marne/CLOCK.INI"},
        {"/etc/marne/", "/etc/marne/CLOCK.INI"}, // no second "/"
        {"/", "/CLOCK.INI"},
        {longDir, longDir + "/CLOCK.INI"}, // no length limit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IniFileIn(c.dir).string(), c.path) << c.dir;
    }
}

// The variable is changed after SetUp, so IniFile has to look at it when called; a path remembered
// from an earlier call in the same process would fail here. TearDown still restores the value from
// before the test.
TEST_F(ClockSettingsTest, IniFileFollowsSettingsDirectory) {
    // Neither folder is created: asking for the path must work before the settings directory
    // exists.
    const fs::path deep = dir_ / std::string(40, 'd') / "marne";
    ::setenv("MARNE_CONFIG_DIR", deep.c_str(), 1);
    EXPECT_EQ(IniFile(), deep / "CLOCK.INI");
}

// The text is cut at the first NUL, not merely trimmed at the end: "a\0b\0c" gives "a". The s
// suffix on the literals matters, since without it the string would already end at the first NUL
// and the case would test nothing.
TEST(ClockSettingsHelpers, StripNull) {
    const struct {
        std::string text;
        std::string stripped;
    } cases[] = {
        {"", ""},
        {"MS Sans Serif", "MS Sans Serif"},
        {"C:\\WINDOWS\0\0\0\0"s, "C:\\WINDOWS"},
        {"\0after"s, ""},
        {"a\0b\0c"s, "a"},
    };
    for (const auto& c : cases) {
        // Reports the size, as printing a text with NULs inside would say little.
        EXPECT_EQ(StripNull(c.text), c.stripped) << c.text.size();
    }
}

// Keeps the low 16 bits and reads them as a signed number: 40000 - 65536 = -25536, and -32769 +
// 65536 = 32767. Nothing is clamped, unlike the flags read from the file. The smallest 32-bit
// number has only zeros in its low half and so gives 0.
TEST(ClockSettingsHelpers, Signed) {
    const struct {
        std::int32_t in;
        std::int16_t out;
    } cases[] = {
        {0, 0},
        {1, 1},
        {32767, 32767},
        {32768, -32768},
        {65535, -1},
        {40000, -25536},
        {-1, -1},
        {-32768, -32768},
        {65536, 0},
        {65537, 1},
        {-32769, 32767}, // beyond 16 bits: wraps
        {std::numeric_limits<std::int32_t>::min(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Signed(c.in), c.out) << c.in;
    }
}

// Top comes from the height and Left from the width, with the fraction dropped: 9600 x 0.003 =
// 28.8 gives 28. On the widest screen 57600 x 0.71 = 40896 is above 32767, so a 16-bit step on the
// way would spoil it.
TEST(ClockSettingsHelpers, DefaultPosition) {
    const struct {
        std::int32_t w, h;
        ClockPosition pos;
    } cases[] = {
        {12000, 12000, {.Top = 36, .Left = 8520}},
        {9600, 9600, {.Top = 28, .Left = 6816}},    // 28.8 and whole parts
        {57600, 32400, {.Top = 97, .Left = 40896}}, // 3840 x 2160 pixels: beyond 16 bits
        {0, 0, {.Top = 0, .Left = 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultPosition(c.w, c.h), c.pos) << c.w << " x " << c.h;
    }
}

// ---- Reading ----------------------------------------------------------------

TEST_F(ClockSettingsTest, MissingFileGivesDefaults) {
    // Nothing has been put in the folder yet, so this reads a path with no file behind it. That is
    // no error to the caller, just a full set of defaults.
    const StoredClock s = read();
    expectDefaults(s.settings);
    EXPECT_EQ(s.position, ScreenDefault);
}

// A key counts only inside its own section. Top=5 under [Other], or before any section, must not
// become the position.
TEST_F(ClockSettingsTest, FilesWithoutOurKeysGiveDefaults) {
    const std::string files[] = {
        "",
        "; nothing here yet\n",
        "[Other]\nTop=5\nBackground=255\nFont=Elsewhere\n",
        "[Position]\n[Colour]\n[Options]\n[Typeface]\n",
        "Top=5\nFont=before any section\n",
    };
    for (const auto& f : files) {
        put(f);
        const StoredClock s = read();
        // The checks sit in a shared helper, so a failure there would not say which of the files
        // caused it.
        SCOPED_TRACE(f);
        expectDefaults(s.settings);
        EXPECT_EQ(s.position, ScreenDefault);
    }
}

TEST_F(ClockSettingsTest, FullFileIsRead) {
    put(FullFile);
    const StoredClock s = read();
    const StoredClock want = fullFileRead();
    EXPECT_EQ(s.settings, want.settings);
    EXPECT_EQ(s.position, want.position);
}

// The keys are tried in a section of their own and in [Options], which then occurs twice in the
// file. Neither may arm the alarm: a record fresh from the file has it off, with no message and
// time 0.
TEST_F(ClockSettingsTest, AlarmIsNeverRead) {
    put(FullFile + "[Alarm]\nAlarmOn=-1\n[Options]\nAlarmOn=-1\nAlarmMsg=wake\n");
    const StoredClock s = read();
    EXPECT_EQ(s.settings.AlarmOn, 0);
    EXPECT_EQ(s.settings.AlarmMsg, "");
    EXPECT_EQ(s.settings.AlarmTime, 0);
}

// One line of FullFile replaced (or removed, when `line` is empty); only the
// field that line feeds may differ from FullFile's reading.
struct FieldCase {
    // The name alone, without "=", in the spelling FullFile uses; the test stops if it cannot find
    // that line.
    std::string key;  // the line "key=..." of FullFile to replace
    std::string line; // its replacement
    // Changes a copy of FullFile's expected reading. Whatever it leaves alone must still read as
    // FullFile has it, which is how a repair that spills into a second field is caught.
    std::function<void(StoredClock&)> expect;
};

TEST_F(ClockSettingsTest, EachFieldIsReadAndRepairedAlone) {
    const std::string longName = "A Font Name Longer Than Twenty-Four Characters";
    // A missing key and an unreadable value differ: no Background line gives 12632256, but
    // "Background=abc" reads as the number 0, which is a valid colour. Likewise Free is -1 when
    // missing and 0 for "abc". Colours are rounded first and checked afterwards, so 16777215.4
    // passes while 16777216 falls back to the default instead of being clamped. Flags are clamped
    // because wrapping could turn one off: 65536 would become 0.
    const FieldCase cases[] = {
        // Missing keys: that field's default.
        {"Top", "", [](StoredClock& s) { s.position.Top = 36; }},
        {"Left", "", [](StoredClock& s) { s.position.Left = 8520; }},
        {"Background", "", [](StoredClock& s) { s.settings.BackColour = 12632256; }},
        {"Foreground", "", [](StoredClock& s) { s.settings.ForeColour = 0; }},
        {"Font", "", [](StoredClock& s) { s.settings.ClockFont = "MS Sans Serif"; }},
        {"Fontsize", "", [](StoredClock& s) { s.settings.ClockFontSize = 8.25F; }},
        {"Date", "", [](StoredClock& s) { s.settings.ShowDate = 0; }},
        {"Time", "", [](StoredClock& s) { s.settings.ShowTime = -1; }},
        {"Free", "", [](StoredClock& s) { s.settings.ShowFree = -1; }},
        // Positions are 32-bit, negative when dragged off the screen.
        {"Top", "Top=-40000", [](StoredClock& s) { s.position.Top = -40000; }},
        {"Left", "Left=57600", [](StoredClock& s) { s.position.Left = 57600; }},
        {"Left", "Left=-32769", [](StoredClock& s) { s.position.Left = -32769; }},
        // Colours: the number at the start, rounded to even, within 0..16777215.
        {"Background", "Background=16777215 bright white, my remark",
         [](StoredClock& s) { s.settings.BackColour = 16777215; }},
        {"Background", "Background=abc", [](StoredClock& s) { s.settings.BackColour = 0; }},
        {"Background", "Background=", [](StoredClock& s) { s.settings.BackColour = 0; }},
        {"Background", "Background=255.4", [](StoredClock& s) { s.settings.BackColour = 255; }},
        {"Background", "Background=2.5", [](StoredClock& s) { s.settings.BackColour = 2; }},
        {"Background", "Background=16777216",
         [](StoredClock& s) { s.settings.BackColour = 12632256; }},
        {"Background", "Background=-1", [](StoredClock& s) { s.settings.BackColour = 12632256; }},
        {"Background", "Background=1e400",
         [](StoredClock& s) { s.settings.BackColour = 12632256; }},
        {"Foreground", "Foreground=4294967295", [](StoredClock& s) { s.settings.ForeColour = 0; }},
        {"Foreground", "Foreground=-0.4", [](StoredClock& s) { s.settings.ForeColour = 0; }},
        {"Foreground", "Foreground=16777215.4",
         [](StoredClock& s) { s.settings.ForeColour = 16777215; }},
        // Font names: whole, cut at a NUL, the default when empty.
        {"Font", "Font=" + longName, [&](StoredClock& s) { s.settings.ClockFont = longName; }},
        {"Font", "Font=", [](StoredClock& s) { s.settings.ClockFont = "MS Sans Serif"; }},
        {"Font", "Font=Serif\0junk"s, [](StoredClock& s) { s.settings.ClockFont = "Serif"; }},
        {"Font", "Font=\0junk"s, [](StoredClock& s) { s.settings.ClockFont = "MS Sans Serif"; }},
        // Sizes: the number at the start; below 1 point (no readable glyph),
        // above 512 or not finite gives the default.
        {"Fontsize", "Fontsize=9.75pt", [](StoredClock& s) { s.settings.ClockFontSize = 9.75F; }},
        {"Fontsize", "Fontsize=10.1", [](StoredClock& s) { s.settings.ClockFontSize = 10.1F; }},
        {"Fontsize", "Fontsize=512", [](StoredClock& s) { s.settings.ClockFontSize = 512.0F; }},
        {"Fontsize", "Fontsize=abc", [](StoredClock& s) { s.settings.ClockFontSize = 8.25F; }},
        {"Fontsize", "Fontsize=0", [](StoredClock& s) { s.settings.ClockFontSize = 8.25F; }},
        {"Fontsize", "Fontsize=-12", [](StoredClock& s) { s.settings.ClockFontSize = 8.25F; }},
        {"Fontsize", "Fontsize=512.5", [](StoredClock& s) { s.settings.ClockFontSize = 8.25F; }},
        {"Fontsize", "Fontsize=1e400", [](StoredClock& s) { s.settings.ClockFontSize = 8.25F; }},
        {"Fontsize", "Fontsize=1e-60", [](StoredClock& s) { s.settings.ClockFontSize = 8.25F; }},
        {"Fontsize", "Fontsize=1E-07", [](StoredClock& s) { s.settings.ClockFontSize = 8.25F; }},
        {"Fontsize", "Fontsize=.5", [](StoredClock& s) { s.settings.ClockFontSize = 8.25F; }},
        {"Fontsize", "Fontsize=1", [](StoredClock& s) { s.settings.ClockFontSize = 1.0F; }},
        {"Fontsize", "Fontsize=inf", [](StoredClock& s) { s.settings.ClockFontSize = 8.25F; }},
        {"Fontsize", "Fontsize=nan", [](StoredClock& s) { s.settings.ClockFontSize = 8.25F; }},
        // Flags: any value kept, clamped to 16 bits so it keeps its sign.
        {"Date", "Date=5", [](StoredClock& s) { s.settings.ShowDate = 5; }},
        {"Date", "Date=70000", [](StoredClock& s) { s.settings.ShowDate = 32767; }},
        {"Date", "Date=-70000", [](StoredClock& s) { s.settings.ShowDate = -32768; }},
        {"Time", "Time=-1", [](StoredClock& s) { s.settings.ShowTime = -1; }},
        {"Free", "Free=abc", [](StoredClock& s) { s.settings.ShowFree = 0; }},
        {"Free", "Free=0", [](StoredClock& s) { s.settings.ShowFree = 0; }},
    };
    for (const auto& c : cases) {
        std::string file = FullFile;
        // The newline in front and the "=" behind make the match exact, so "Font" does not find
        // "Fontsize". Every key in FullFile has a newline before it, since the file opens with a
        // section header.
        const std::size_t at = file.find("\n" + c.key + "=");
        ASSERT_NE(at, std::string::npos) << c.key;
        // Starts one past the newline just found, otherwise it would find that same one again.
        const std::size_t end = file.find('\n', at + 1);
        // Replaces only what lies between the two newlines; both stay. For "Top=1515" that is
        // eight characters.
        file.replace(at + 1, end - at - 1, c.line);
        // A removed line would leave a blank one behind, so its newline goes too and the file
        // looks as if the key had never been there.
        if (c.line.empty()) {
            file.erase(at + 1, 1);
        }
        put(file);
        StoredClock want = fullFileRead();
        c.expect(want);
        const StoredClock got = read();
        SCOPED_TRACE(c.key + " -> " + c.line);
        // Compared field by field, so that a failure names the field. The alarm fields are not
        // compared here.
        EXPECT_EQ(got.position, want.position);
        EXPECT_EQ(got.settings.BackColour, want.settings.BackColour);
        EXPECT_EQ(got.settings.ForeColour, want.settings.ForeColour);
        EXPECT_EQ(got.settings.ShowDate, want.settings.ShowDate);
        EXPECT_EQ(got.settings.ShowTime, want.settings.ShowTime);
        EXPECT_EQ(got.settings.ShowFree, want.settings.ShowFree);
        EXPECT_EQ(got.settings.ClockFont, want.settings.ClockFont);
        EXPECT_EQ(got.settings.ClockFontSize, want.settings.ClockFontSize);
    }
}

// The same input goes through both functions, which differ in what they refuse. 0.99 is colour 1
// but no font size, since a size is not rounded up to reach 1. Halves go to the even neighbour:
// 13.5 gives 14, 0.5 gives 0, and 16777215.5 gives 16777216, which is out of range.
TEST(ClockSettingsHelpers, UsableValues) {
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with every bound, so a check that only asks "too small or too large?"
    // would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double in;
        Colour colour; // with fallback 7
        float size;
    } cases[] = {
        {0, 0, 8.25F},
        {12, 12, 12.0F},
        {13.5, 14, 13.5F},
        {-0.5, 0, 8.25F},
        {16777215, 16777215, 8.25F},
        {16777215.5, 7, 8.25F}, // rounds to 16777216
        {512, 512, 512.0F},
        {inf, 7, 8.25F},
        {-inf, 7, 8.25F},
        {nan, 7, 8.25F},
        {1e-300, 0, 8.25F}, // too small for a float: no size
        {1e-7, 0, 8.25F},   // below a point: no readable size
        {0.5, 0, 8.25F},
        {0.99, 1, 8.25F},
        {1, 1, 1.0F},
    };
    for (const auto& c : cases) {
        // 7 is a fallback that no accepted input here yields, so it cannot be confused with a real
        // result such as 0.
        EXPECT_EQ(UsableColour(c.in, 7), c.colour) << c.in;
        EXPECT_EQ(UsableFontSize(c.in), c.size) << c.in;
    }
}

// ---- Writing ----------------------------------------------------------------

TEST_F(ClockSettingsTest, FileWrittenFromNothing) {
    // Compares the whole file, which fixes the order of sections and keys as well as the values.
    SaveSettings(IniFile(), ClockSettingsRecord{}, ScreenDefault);
    EXPECT_EQ(get(), "[Position]\nTop=36\nLeft=8520\n"
                     "[Colour]\nBackground=12632256\nForeground=0\n"
                     "[Options]\nDate=0\nTime=-1\nFree=-1\n"
                     "[Typeface]\nFont=MS Sans Serif\nFontsize=8.25\n");
}

TEST_F(ClockSettingsTest, FirstSaveCreatesSettingsDirectory) {
    // Two levels are absent, so creating just the last folder would not be enough.
    const fs::path nested = dir_ / "not" / "yet";
    ::setenv("MARNE_CONFIG_DIR", nested.c_str(), 1);
    SaveSettings(IniFile(), ClockSettingsRecord{}, ScreenDefault);
    // read() goes by ini_, which still names the file in the outer folder; without this line it
    // would find nothing there and the defaults would prove nothing.
    ini_ = nested / "CLOCK.INI";
    const StoredClock s = read();
    expectDefaults(s.settings);
    EXPECT_EQ(s.position, ScreenDefault);
}

TEST_F(ClockSettingsTest, RoundTrip) {
    struct Case {
        // Edits a default record, so a case lists only what it changes.
        std::function<void(ClockSettingsRecord&)> change;
        ClockPosition pos;
        const char* what;
    };
    // Values that a narrower type or a tidy-up on the way would lose: flags of 1 that must not
    // come back as -1, positions at both ends of 32 bits, and 10.1, which has no exact float and
    // must return as the very same one.
    const Case cases[] = {
        {[](ClockSettingsRecord&) {}, ScreenDefault, "defaults"},
        {[](ClockSettingsRecord& s) {
             s.BackColour = 16777215;
             s.ForeColour = 8388736;
         },
         {.Top = -1, .Left = -150},
         "white on magenta, off the top left"},
        {[](ClockSettingsRecord& s) {
             s.ShowDate = 1;
             s.ShowTime = 0;
             s.ShowFree = 1;
         },
         {.Top = 32400, .Left = 57585},
         "flags from the setup window, on a 4K screen"},
        {[](ClockSettingsRecord& s) {
             s.ClockFont = "A Font Name Longer Than Twenty-Four Characters";
             s.ClockFontSize = 10.1F;
         },
         {.Top = std::numeric_limits<std::int32_t>::min(),
          .Left = std::numeric_limits<std::int32_t>::max()},
         "long name, typed size, extreme positions"},
        {[](ClockSettingsRecord& s) { s.ClockFontSize = 1.0F; },
         {.Top = 0, .Left = 0},
         "the smallest size"},
    };
    for (const auto& c : cases) {
        ClockSettingsRecord s;
        c.change(s);
        // All cases write to the same file, so from the second one on each value has to be
        // replaced where it stands. A key left over from the case before would show in the
        // comparison.
        SaveSettings(ini_, s, c.pos);
        const StoredClock back = read();
        EXPECT_EQ(back.settings, s) << c.what;
        EXPECT_EQ(back.position, c.pos) << c.what;
    }
}

// Shortest plain decimal, never exponent form: sizes below a point are no
// size and are written as the default.
TEST_F(ClockSettingsTest, TypedSizesAreWrittenShortest) {
    // 10.1F is really about 10.10000038, and printing it as a double would show that tail; the
    // shortest text that reads back as the same float is "10.1". A size of 0.999 is not rounded up
    // to 1 but replaced by 8.25.
    const struct {
        float size;
        const char* text;
    } cases[] = {
        {8.25F, "8.25"}, {13.5F, "13.5"}, {10.1F, "10.1"},  {24.0F, "24"},
        {1.0F, "1"},     {512.0F, "512"}, {1.25F, "1.25"},  {1e-7F, "8.25"},
        {0.5F, "8.25"},  {0.3F, "8.25"},  {0.999F, "8.25"}, {1e-30F, "8.25"},
    };
    for (const auto& c : cases) {
        ClockSettingsRecord s;
        s.ClockFontSize = c.size;
        SaveSettings(ini_, s, ScreenDefault);
        // The newlines on both sides make the match whole: without the last one "Fontsize=1" would
        // also be found in "Fontsize=10.1".
        EXPECT_NE(get().find("\nFontsize="s + c.text + "\n"), std::string::npos) << get();
    }
}

// The save applies the same limits as the read, so a bad value in memory never reaches the file.
// Each case damages one field of FullFile's settings and expects its default, with the others
// unchanged.
TEST_F(ClockSettingsTest, BadValuesInMemoryAreRepairedOnSave) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using Edit = std::function<void(ClockSettingsRecord&)>;
    const struct {
        Edit bad;
        Edit repaired;
        // The repaired line as it must stand in the file. Checking only what is read back would
        // not do, since the reader repairs bad values too and would hide a bad one on disk.
        const char* line;
    } cases[] = {
        {[](ClockSettingsRecord& s) { s.BackColour = 0xFFFFFFFFU; },
         [](ClockSettingsRecord& s) { s.BackColour = 12632256; }, "Background=12632256"},
        {[](ClockSettingsRecord& s) { s.ForeColour = 16777216; },
         [](ClockSettingsRecord& s) { s.ForeColour = 0; }, "Foreground=0"},
        {[](ClockSettingsRecord& s) { s.ClockFontSize = 0; },
         [](ClockSettingsRecord& s) { s.ClockFontSize = 8.25F; }, "Fontsize=8.25"},
        {[](ClockSettingsRecord& s) { s.ClockFontSize = -6; },
         [](ClockSettingsRecord& s) { s.ClockFontSize = 8.25F; }, "Fontsize=8.25"},
        {[=](ClockSettingsRecord& s) { s.ClockFontSize = nan; },
         [](ClockSettingsRecord& s) { s.ClockFontSize = 8.25F; }, "Fontsize=8.25"},
        {[](ClockSettingsRecord& s) { s.ClockFontSize = 1000; },
         [](ClockSettingsRecord& s) { s.ClockFontSize = 8.25F; }, "Fontsize=8.25"},
        {[](ClockSettingsRecord& s) { s.ClockFont = ""; },
         [](ClockSettingsRecord& s) { s.ClockFont = "MS Sans Serif"; }, "Font=MS Sans Serif"},
    };
    for (const auto& c : cases) {
        ClockSettingsRecord s = fullFileRead().settings;
        c.bad(s);
        // Starts without a file, so a line written by the previous case cannot pass for this
        // one's.
        fs::remove(ini_);
        SaveSettings(ini_, s, fullFileRead().position);
        const std::string text = get();
        EXPECT_NE(text.find("\n"s + c.line + "\n"), std::string::npos) << text;
        // The other fields as they were.
        ClockSettingsRecord expected = fullFileRead().settings;
        c.repaired(expected);
        EXPECT_EQ(read().settings, expected) << c.line;
    }
}

// Every alarm field is set to something other than its initial value first. Searching the whole
// text for "Alarm" catches a key or section of that name, and "Tea" catches the message under any
// other name.
TEST_F(ClockSettingsTest, AlarmIsNeverWritten) {
    ClockSettingsRecord s;
    s.AlarmOn = -1;
    s.AlarmTime = 0.75;
    s.AlarmMsg = "Tea";
    SaveSettings(ini_, s, ScreenDefault);
    const std::string text = get();
    EXPECT_EQ(text.find("Alarm"), std::string::npos) << text;
    EXPECT_EQ(text.find("Tea"), std::string::npos) << text;
}

// A save that fails says why, and leaves the file as it was; a read clears
// away what a save cut short left.
TEST_F(ClockSettingsTest, AFailedSaveGivesItsReasonAndAReadClearsDebris) {
    // A directory where the file should be makes the save fail in a way that does not depend on
    // the user's permissions.
    fs::create_directory(ini_);
    EXPECT_EQ(SaveSettings(ini_, ClockSettingsRecord{}, ScreenDefault),
              std::make_error_code(std::errc::is_a_directory));
    // Removes the directory, which works only while it is empty, so the failed save must have left
    // nothing inside.
    fs::remove(ini_);
    put("[Typeface]\nFontsize=12\n");
    // Here truncate makes the file longer: it grows to 17 MiB, filled with zero bytes, without
    // writing them out. That is just above the 16 MiB limit, while the valid Fontsize line still
    // stands at its start.
    ASSERT_EQ(::truncate(ini_.c_str(), 17 << 20), 0);
    EXPECT_EQ(SaveSettings(ini_, ClockSettingsRecord{}, ScreenDefault),
              atomicfile::Error::TooLarge);
    EXPECT_EQ(fs::file_size(ini_), 17u << 20);
    // The result is 8.25 and not 12: a file that is too large is ignored as a whole, even though
    // its first lines are readable.
    EXPECT_EQ(read().settings.ClockFontSize, 8.25F) << "read as no settings file";
    fs::remove(ini_);

    // Named like the temporary file of an interrupted save. The stream is a temporary object,
    // closed at the end of this statement, so the text is on disk before the read. CLOCK.INI
    // itself is absent at this point.
    std::ofstream(dir_ / ".CLOCK.INI.tmp-42") << "[Position]\nTop=";
    expectDefaults(read().settings);
    EXPECT_FALSE(fs::exists(dir_ / ".CLOCK.INI.tmp-42"));
}

TEST(ClockSettingsHelpers, SaveFailureMessageEscapesControlCharacters) {
    const auto denied = std::make_error_code(std::errc::permission_denied);
    // Escapes keep the message on one line and stop a path from steering the terminal. A backslash
    // is doubled so that a real one cannot be taken for the start of an escape. One literal is
    // split before "2J" because a hex escape swallows every hex digit that follows: "\x9b2J" would
    // be read as \x9b2.
    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        {"/home/ann/.config/marne/CLOCK.INI", "/home/ann/.config/marne/CLOCK.INI"},
        {"/tmp/two\nlines/CLOCK.INI", "/tmp/two\\x0alines/CLOCK.INI"},
        {"/tmp/\x1b[2J\r\t/CLOCK.INI", "/tmp/\\x1b[2J\\x0d\\x09/CLOCK.INI"},
        {"/tmp/\x7f\x01/CLOCK.INI", "/tmp/\\x7f\\x01/CLOCK.INI"},
        {"/tmp/back\\slash", "/tmp/back\\\\slash"},
        {"/tmp/caf\xc3\xa9/\xe2\x82\xac", "/tmp/caf\xc3\xa9/\xe2\x82\xac"}, // UTF-8 as it is
        {"/tmp/\xc2\x9b"
         "2J",
         "/tmp/\\xc2\\x9b2J"},                // C1 control
        {"/tmp/\xff\xc3", "/tmp/\\xff\\xc3"}, // no UTF-8
    };
    for (const auto& c : cases) {
        // The reason is taken from the error code, as its wording belongs to the system and may
        // differ between platforms.
        EXPECT_EQ(SaveFailureMessage(c.path, denied),
                  "marne: cannot save settings to " + c.shown + ": " + denied.message());
    }
    EXPECT_EQ(SaveFailureMessage("/x/CLOCK.INI", atomicfile::Error::TooLarge),
              "marne: cannot save settings to /x/CLOCK.INI: larger than a settings file may be "
              "(16 MiB)");
}

// The first save may change the file, for instance by adding sections to one that has only
// [Typeface]; the second must find everything in place and change nothing. Appending keys without
// looking for them first would fail here.
TEST_F(ClockSettingsTest, SavingTwiceKeepsBytes) {
    const std::string starts[] = {"", FullFile, "[Typeface]\nFontsize=12\n; mine\n"};
    for (const auto& start : starts) {
        put(start);
        const StoredClock s = read();
        SaveSettings(ini_, s.settings, s.position);
        const std::string once = get();
        SaveSettings(ini_, s.settings, s.position);
        EXPECT_EQ(get(), once) << start;
    }
}

// Hand-edited files: every line that is not one of our values stays byte for
// byte, values are replaced where they stand, missing keys join their
// section and missing sections are added at the end in the save order.
TEST_F(ClockSettingsTest, HandEditsSurviveSave) {
    // Three fields differ from their defaults and the rest do not, which shows that defaults are
    // written out too.
    ClockSettingsRecord s;
    s.BackColour = 255;
    s.ShowDate = 1;
    s.ClockFontSize = 12;
    const ClockPosition pos{.Top = -30, .Left = 4500};
    // In the first case "; narrow" goes, because a remark behind a value is part of that value,
    // while the spaces around "=" and the order Left, Top stay. In the second, names match in any
    // case and keep their spelling: "free" is replaced in place, Date and Time join after it.
    // Added lines take the file's \r\n endings.
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {"; my clock\n[Typeface]\nFont = Liberation Sans ; narrow\nFontsize=9.75\n\n"
         "[Other program]\nTop=1\nFontsize=3\n[Position]\nLeft=1\nTop=2\n",
         "; my clock\n[Typeface]\nFont = MS Sans Serif\nFontsize=12\n\n"
         "[Other program]\nTop=1\nFontsize=3\n[Position]\nLeft=4500\nTop=-30\n"
         "[Colour]\nBackground=255\nForeground=0\n[Options]\nDate=1\nTime=-1\nFree=-1\n"},
        {"[Options]\r\n; 0 hides, anything else shows\r\nfree=0\r\n[colour]\r\n",
         "[Options]\r\n; 0 hides, anything else shows\r\nfree=-1\r\nDate=1\r\nTime=-1\r\n"
         "[colour]\r\nBackground=255\r\nForeground=0\r\n[Position]\r\nTop=-30\r\n"
         "Left=4500\r\n[Typeface]\r\nFont=MS Sans Serif\r\nFontsize=12\r\n"},
    };
    for (const auto& c : cases) {
        put(c.before);
        SaveSettings(ini_, s, pos);
        EXPECT_EQ(get(), c.after) << c.before;
        const StoredClock back = read();
        EXPECT_EQ(back.settings, s);
        EXPECT_EQ(back.position, pos);
    }
}

} // namespace

// A value the reader takes must be one the writer can store: a carriage
// return inside a hand-edited Font= would otherwise fail every later save.
TEST_F(ClockSettingsTest, LineBreaksInAFontNameAreMendedOnReading) {
    // A carriage return is taken out and the name goes on, unlike a NUL, which cuts it. In
    // "Font=\r\r\n" the last two characters end the line and the first is the value; with it gone
    // the name is empty and the default applies.
    const struct {
        const char* line;
        const char* font;
    } cases[] = {
        {"Font=Ar\rial\n", "Arial"},
        {"Font=Arial\r\r\n", "Arial"},
        {"Font=\r\n", "MS Sans Serif"},
        {"Font=\r\r\n", "MS Sans Serif"},
    };
    for (const auto& c : cases) {
        put(std::string("[Position]\nTop=45\n[Typeface]\n") + c.line);
        StoredClock s = read();
        EXPECT_EQ(s.settings.ClockFont, c.font) << c.line;
        // A changed position shows that the later save really went through, and not just that it
        // reported no error.
        s.position.Top = 60;
        // An error_code is false when there was no error.
        EXPECT_FALSE(SaveSettings(ini_, s.settings, s.position)) << c.line;
        EXPECT_EQ(read().position.Top, 60) << c.line;
        EXPECT_EQ(read().settings.ClockFont, c.font) << c.line;
    }
}

TEST_F(ClockSettingsTest, WithoutASettingsFolderNothingIsSavedAndTheReasonIsSaid) {
    // The empty path stands for having no settings folder at all; the save must report that rather
    // than write to the current directory.
    const std::error_code failed = SaveSettings({}, ClockSettingsRecord{}, ScreenDefault);
    EXPECT_TRUE(failed);
    EXPECT_EQ(SaveFailureMessage({}, failed),
              "marne: cannot save settings: no settings folder (HOME is not set and the system "
              "knows no home for this user)");
    // The fixture's own file was not created as a side effect, so reading it still gives the
    // defaults.
    EXPECT_EQ(read().settings, ClockSettingsRecord{});
}
