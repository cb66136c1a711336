// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/contrast.h"

#include <algorithm>
#include <cmath>

namespace contrast {

namespace {

// Only the low byte counts, so callers shift the wanted channel down without masking it.
double channel(std::uint32_t c8) {
    const double c = double(c8 & 0xFF) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

constexpr std::uint32_t Black = 0x000000, White = 0xFFFFFF;

} // namespace

double luminance(std::uint32_t colour) {
    // Red sits in the low byte and blue in the third, as the weights show.
    return 0.2126 * channel(colour) + 0.7152 * channel(colour >> 8) +
           0.0722 * channel(colour >> 16);
}

double ratio(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker, so argument order does not matter; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint32_t readableWith(std::uint32_t other, std::uint32_t wanted) {
    if (ratio(other, wanted) >= Readable)
        return wanted;
    // A tie goes to Black.
    return ratio(other, Black) >= ratio(other, White) ? Black : White;
}

} // namespace contrast
