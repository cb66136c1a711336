// SPDX-License-Identifier: GPL-3.0-or-later
// Messages on standard error that echo what the user gave (arguments,
// environment values, paths): written so that a terminal shows every byte and
// obeys none.
#pragma once

#include <string>
#include <string_view>

namespace messages {

// `text` with each control character (C0, DEL and the C1 range U+0080..U+009F),
// each byte that is not part of valid UTF-8, and the backslash itself written
// as "\xHH" per byte ("\\" for a backslash); everything else is kept as it is.
std::string printable(std::string_view text);

// `text` printable and in single quotes, as a message names what it quotes.
std::string inQuotes(std::string_view text);

} // namespace messages
