// SPDX-License-Identifier: GPL-3.0-or-later
// What the built-in functions share across their source files (numbers,
// dates and times, formatting, text): character tests and the serial date
// arithmetic, which formatting uses as well.
#pragma once

#include "runtime/ascii.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace builtins::detail {

using ascii::equalsNoCase;
using ascii::isBlank;
using ascii::isDigit;
using ascii::lower;

inline std::size_t skipBlanks(std::string_view s, std::size_t i) {
    while (i < s.size() && isBlank(s[i])) {
        ++i;
    }
    return i;
}

// ---- Serial dates (builtins_dates.cpp) ------------------------------------------

inline constexpr long long dayZeroFromEpoch = -25569; // 30 Dec 1899 relative to 1 Jan 1970

struct Civil {
    int year, month, day;
};

Civil civilFromDays(long long z);
long long serialDay(int y, int m, int d);

// A serial split into its day and its time of day in whole seconds.
struct Split {
    long long day;
    int seconds;
};

Split split(double serial);

inline constexpr std::array<std::string_view, 12> monthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
inline constexpr std::array<std::string_view, 7> dayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

int weekday(long long day);
std::string twoDigits(int n);

} // namespace builtins::detail
