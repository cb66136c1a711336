// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/builtins.h"
#include "runtime/builtins_internal.h"

#include <algorithm>

namespace builtins {

using namespace detail;

// ---- Text ----------------------------------------------------------------------------------

std::size_t findText(std::string_view text, std::string_view part, std::size_t start) {
    // Positions count from 1, and 0 is taken as 1.
    if (start < 1) {
        start = 1;
    }
    // One past the end is allowed, so an empty part is found there: "abc" from 4 gives 4. A result
    // of 0 means not found.
    if (start > text.size() + 1) {
        return 0;
    }
    const auto pos = text.find(part, start - 1);
    return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string headText(std::string_view text, std::size_t count) {
    return std::string(text.substr(0, count));
}

std::string tailText(std::string_view text, std::size_t count) {
    // The min keeps the unsigned subtraction from wrapping when count exceeds the length; the
    // whole text is then returned.
    return std::string(text.substr(text.size() - std::min(count, text.size())));
}

std::string subText(std::string_view text, std::size_t start, std::size_t count) {
    if (start < 1) {
        start = 1;
    }
    // substr throws when its offset lies beyond the end, so such starts return empty text here.
    if (start > text.size()) {
        return {};
    }
    return std::string(text.substr(start - 1, count));
}

std::string trimEnd(std::string_view text) {
    // Only spaces are removed; tabs stay. Text of nothing but spaces becomes empty.
    const auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string repeatText(std::size_t times, std::string_view piece) {
    std::string out;
    out.reserve(times * piece.size());
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

} // namespace builtins
