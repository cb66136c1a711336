// SPDX-License-Identifier: GPL-3.0-or-later
// Text helpers (1-based positions) and the sixteen-colour palette.
#include "runtime/builtins.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// The month calendar's padded month names, nine characters each.
constexpr const char* monthNames = "January  February March    April    May      June     "
                                   "July     August   SeptemberOctober  November December ";

// Positions count from 1 and 0 means not found. An empty part is found where the search starts,
// even one past the end: in "abc" from 4 it gives 4. Starting at 5, or at 0, finds nothing.
TEST(Text, FindText) {
    const struct {
        const char* text;
        const char* part;
        std::size_t start, found;
    } cases[] = {
        {"5.3", ".", 1, 2}, {"53", ".", 1, 0},  {"a.b.c", ".", 3, 4}, {"abc", "", 1, 1},
        {"abc", "", 4, 4},  {"abc", "c", 5, 0}, {"", "", 1, 1},       {"abc", "abcd", 1, 0},
        {"abc", "a", 0, 1}, {"aXa", "a", 2, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(builtins::findText(c.text, c.part, c.start), c.found)
            << c.text << " " << c.part << " " << c.start;
    }
}

// Counts beyond the text are cut to what is there, and subText without a count runs to the end. A
// start of 0 acts as 1 in subText, unlike in findText, where it finds nothing.
TEST(Text, HeadTailSubTrimRepeat) {
    EXPECT_EQ(builtins::headText("53.2", 2), "53");
    EXPECT_EQ(builtins::headText("53", 10), "53");
    EXPECT_EQ(builtins::headText("53", 0), "");
    EXPECT_EQ(builtins::tailText("53.2", 2), ".2");
    EXPECT_EQ(builtins::tailText("53", 10), "53");
    EXPECT_EQ(builtins::subText("abcdef", 2, 3), "bcd");
    EXPECT_EQ(builtins::subText("abcdef", 5), "ef");
    EXPECT_EQ(builtins::subText("abcdef", 5, 10), "ef");
    EXPECT_EQ(builtins::subText("abcdef", 7, 1), "");
    EXPECT_EQ(builtins::subText("abcdef", 0, 2), "ab");
    EXPECT_EQ(builtins::trimEnd("May      "), "May");
    // Only the end is trimmed; leading and inner blanks stay.
    EXPECT_EQ(builtins::trimEnd("  a b  "), "  a b");
    EXPECT_EQ(builtins::trimEnd("   "), "");
    EXPECT_EQ(builtins::repeatText(3, "ab"), "ababab");
    EXPECT_EQ(builtins::repeatText(0, "ab"), "");
    EXPECT_EQ(builtins::repeatText(2, ""), "");
}

TEST(Text, MonthNamesCutFromThePaddedTable) {
    const char* expected[] = {"January",   "February", "March",    "April",
                              "May",       "June",     "July",     "August",
                              "September", "October",  "November", "December"};
    for (std::size_t m = 1; m <= 12; ++m) {
        // Month m starts at (m - 1) * 9 + 1. May, m = 5, is cut from 37 to 45 and loses six
        // blanks; September, from 73 to 81, fills its nine characters, so a wrong offset would
        // show as a letter of a neighbouring month.
        EXPECT_EQ(builtins::trimEnd(builtins::subText(monthNames, (m - 1) * 9 + 1, 9)),
                  expected[m - 1]);
    }
}

// Each colour is red + green * 256 + blue * 65536, so red is the lowest byte. Entry 6 is 32896 =
// 128 + 128 * 256, red and green at half strength with no blue.
TEST(Palette, SixteenColours) {
    const std::uint32_t expected[] = {0,     8388608,  32768,   8421376,  128,   8388736,
                                      32896, 12632256, 8421504, 16711680, 65280, 16776960,
                                      255,   16711935, 65535,   16777215};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(builtins::paletteColour(i), expected[i]) << i;
    }
    // Outside 0 to 15 there is no colour at all, which differs from entry 0, whose value 0 is
    // black.
    EXPECT_EQ(builtins::paletteColour(-1), std::nullopt);
    EXPECT_EQ(builtins::paletteColour(16), std::nullopt);
    // Blue is red 0, green 0, blue 128.
    EXPECT_EQ(builtins::paletteColour(1), 128u * 65536u);
}

} // namespace
