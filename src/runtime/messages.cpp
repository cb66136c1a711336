// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/messages.h"

#include <cstdint>

namespace messages {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, 0 when there is none
// (stray continuation bytes, overlong forms, surrogates, beyond U+10FFFF).
std::size_t sequenceLength(std::string_view s, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t n = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // Leads 0xC0 and 0xC1 could only begin overlong two-byte forms and leads above 0xF4 would pass
    // U+10FFFF, so neither gets a length.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, as byte() indexes without a bound; a sequence cut off by the end
    // of the text counts as invalid.
    if (s.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // For E2 82 AC the code goes 0x02, 0x82, 0x20AC.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if ((n == 3 && code < 0x800) || (n == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

void appendEscaped(std::string& out, std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    for (const char c : bytes) {
        // Where plain char is signed, a byte from 0x80 up would shift to a negative index into
        // hex.
        const auto b = static_cast<unsigned char>(c);
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 0x0F];
    }
}

} // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t code = 0;
        std::size_t n = sequenceLength(text, code);
        if (n == 0) {
            // Only one byte is given up, so a broken sequence cannot swallow the valid character
            // after it.
            appendEscaped(out, text.substr(0, 1));
            n = 1;
        } else if (code == U'\\') {
            out += "\\\\";
        } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            // Escapes the encoded bytes, not the code point: U+009B comes out as \xc2\x9b.
            appendEscaped(out, text.substr(0, n));
        } else {
            out.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    return out;
}

std::string inQuotes(std::string_view text) {
    return "'" + printable(text) + "'";
}

} // namespace messages
