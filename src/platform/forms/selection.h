// SPDX-License-Identifier: GPL-3.0-or-later
// The X clipboard's text, asked of its owner on a connection of the engine's
// own with a bound on the wait: Qt's own reading waits seconds for each format
// and freezes every window meanwhile when the owner never answers.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace forms::detail::x11 {

enum class Selection { Clipboard, Primary }; // CLIPBOARD, or PRIMARY: the text selected last

// The text of the selection in UTF-8 ("" when it has no owner or no text);
// nothing when the owner gave no whole answer within `patience`, or there is
// no X display to ask. Windows repaint and timers run while it waits; user
// input waits until it returns.
std::optional<std::string> selectionText(Selection which, std::chrono::milliseconds patience);

} // namespace forms::detail::x11
