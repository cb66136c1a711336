// SPDX-License-Identifier: GPL-3.0-or-later
// Contrast ratios against the guidelines' own reference values, and the
// choice of a readable partner colour.
#include "runtime/contrast.h"

#include <gtest/gtest.h>

namespace {

struct RatioCase {
    std::uint32_t a, b;
    double expected;
};

TEST(Contrast, RatiosOfKnownPairs) {
    const RatioCase cases[] = {
        {0x000000, 0xFFFFFF, 21.0},  // the extremes
        {0xFFFFFF, 0x000000, 21.0},  // either order
        {0x777777, 0x777777, 1.0},   // a colour on itself
        {0x767676, 0xFFFFFF, 4.54},  // the darkest grey that reads on white
        {0x0000FF, 0xFFFFFF, 4.00},  // red (0xBBGGRR) on white
        {0xFF0000, 0xFFFFFF, 8.59},  // blue on white
        {0x000000, 0xC0C0C0, 11.54}, // black on the light grey of the windows
        {0x454242, 0x000000, 2.10},  // black on a dark button face
    };
    for (const auto& c : cases)
        EXPECT_NEAR(contrast::ratio(c.a, c.b), c.expected, 0.01) << std::hex << c.a << " " << c.b;
}

TEST(Contrast, AReadablePartnerIsKeptAnUnreadableOneReplaced) {
    struct Case {
        std::uint32_t other, wanted, chosen;
    };
    const Case cases[] = {
        {0xC0C0C0, 0x000000, 0x000000}, // black reads on light grey: kept
        {0xC0C0C0, 0xFFFFFF, 0x000000}, // white does not: black instead
        {0x302020, 0x000000, 0xFFFFFF}, // black on a dark ground: white instead
        {0x302020, 0xE0E0E0, 0xE0E0E0}, // a light grey reads there: kept
        {0xFFFFFF, 0x0000FF, 0x000000}, // red on white is 4:1, under the mark
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contrast::readableWith(c.other, c.wanted), c.chosen)
            << std::hex << c.other << " " << c.wanted;
        EXPECT_GE(contrast::ratio(c.other, contrast::readableWith(c.other, c.wanted)),
                  contrast::Readable);
    }
}

} // namespace
