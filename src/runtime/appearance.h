// SPDX-License-Identifier: GPL-3.0-or-later
// The units and defaults every window is drawn with: twips, colours, the
// default grey and the default font. The forms engine draws by them and the
// clock's settings file falls back on them, so each is written here once.
#pragma once

#include <cstdint>
#include <string_view>

namespace appearance {

// Layouts measure in twips; the screen has a fixed 15 of them to a logical
// pixel, whatever its own density (Qt's device-independent pixels scale).
inline constexpr int TwipsPerPixel = 15;

// red + 256 * green + 65536 * blue.
using Colour = std::uint32_t;

constexpr Colour rgb(int r, int g, int b) {
    return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// A window's back colour when its layout gives none, and the clock's.
inline constexpr Colour LightGrey = rgb(192, 192, 192);

// The font of a window whose layout names none, and the clock's.
inline constexpr std::string_view DefaultFontName = "MS Sans Serif";
inline constexpr double DefaultFontSize = 8.25;

} // namespace appearance
