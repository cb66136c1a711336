// SPDX-License-Identifier: GPL-3.0-or-later
// What a message shows of the user's own text.
#include "runtime/messages.h"

#include <gtest/gtest.h>

namespace {

TEST(Messages, PrintableWritesOutWhatATerminalWouldObey) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"1/31/1994", "1/31/1994"},
        {"", ""},
        {"--bogus\x07", "--bogus\\x07"},
        {"1\x1b[2J/1", "1\\x1b[2J/1"},
        {"a\tb\nc\rd", "a\\x09b\\x0ac\\x0dd"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x7f", "\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"\u00e9t\u00e9 \u20ac \U0001F600", "\u00e9t\u00e9 \u20ac \U0001F600"},
        {"\u009b2J", "\\xc2\\x9b2J"}, // C1 CSI as UTF-8
        {"\x9b"
         "2J",
         "\\x9b2J"},                                  // C1 CSI as a lone byte
        {"\xc3", "\\xc3"},                            // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                   // overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},          // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // beyond U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(messages::printable(c.text), c.shown) << c.shown;
}

TEST(Messages, InQuotesQuotesThePrintableText) {
    EXPECT_EQ(messages::inQuotes("--bogus\x07"), "'--bogus\\x07'");
    EXPECT_EQ(messages::inQuotes(""), "''");
}

} // namespace
