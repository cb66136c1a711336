// SPDX-License-Identifier: GPL-3.0-or-later
// Character tests and comparisons by ASCII alone, whatever the locale: what
// the built-in functions and the INI files read is plain ASCII syntax.
#pragma once

#include <algorithm>
#include <string_view>

namespace ascii {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
inline char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

} // namespace ascii
