// SPDX-License-Identifier: GPL-3.0-or-later
// How well one colour reads on another: the contrast ratio of the web's
// accessibility guidelines (1:1 to 21:1, from relative luminance), and the
// choice of a text or background colour that keeps a pair readable. Colours
// are red + 256 * green + 65536 * blue, as layouts write them.
#pragma once

#include <cstdint>

namespace contrast {

// What normal-sized text needs against its background.
constexpr double Readable = 4.5;

// Relative luminance, 0 (black) to 1 (white).
double luminance(std::uint32_t colour);
// (lighter + 0.05) / (darker + 0.05), whichever order the colours come in.
double ratio(std::uint32_t a, std::uint32_t b);
// `wanted` when it reads on `other`; otherwise black or white, whichever
// reads better there.
std::uint32_t readableWith(std::uint32_t other, std::uint32_t wanted);

} // namespace contrast
