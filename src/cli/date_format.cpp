// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/date_format.h"

#include "runtime/ascii.h"
#include "runtime/builtins.h"
#include "runtime/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace cli {

namespace {

// One conversion of a strftime format: "%", flags, a width, an E or O
// modifier, and its letter.
struct Conversion {
    std::string_view text; // all of it, "%_10d"
    std::string_view flags;
    long long width = -1; // -1 when none; at most MaxFieldWidth + 1
    char letter = 0;      // 0 when the format ends inside it
};

Conversion conversionAt(std::string_view format, std::size_t at) {
    Conversion c;
    std::size_t i = at + 1;
    const std::size_t flagsAt = i;
    while (i < format.size() && std::string_view("_-0^#").find(format[i]) != std::string_view::npos)
        ++i;
    c.flags = format.substr(flagsAt, i - flagsAt);
    for (; i < format.size() && ascii::isDigit(format[i]); ++i)
        c.width =
            std::min<long long>(std::max(c.width, 0LL) * 10 + (format[i] - '0'), MaxFieldWidth + 1);
    while (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
        ++i;
    if (i < format.size())
        c.letter = format[i++];
    c.text = format.substr(at, i - at);
    return c;
}

// A moment as the local zone shows it, and the day it falls on.
struct Moment {
    std::time_t t;
    std::tm local;
};

bool localAt(std::time_t t, Moment& m) {
    m.t = t;
    return ::localtime_r(&t, &m.local) != nullptr;
}

// -1, 0 or 1 as the local day of `m` is before, on or after y-m-d.
int compareDay(const std::tm& local, int y, int mo, int d) {
    const int a[] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    const int b[] = {y, mo, d};
    for (int i = 0; i < 3; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// The first moment of the day y-m-d in the local zone and its broken-down
// time: midnight, or the end of a gap where a change of offset (summer time
// or a new standard offset) skips midnight. Found by bisection over the
// moments around the day, so a gap of any size and kind is met alike.
Moment startOfDay(int y, int m, int d, double serial) {
    std::tm day{};
    day.tm_year = y - 1900;
    day.tm_mon = m - 1;
    day.tm_mday = d;
    day.tm_wday = builtins::dayOfWeek(serial) - 1;
    day.tm_yday = int(*builtins::makeDate(y, m, d) - *builtins::makeDate(y, 1, 1));
    // Midnight UTC of the day; local midnight is within a day and a half of it.
    constexpr double unixDayZero = 25569; // 1 Jan 1970 as a serial day
    const auto utcMidnight = static_cast<std::time_t>((serial - unixDayZero) * 86400);
    const std::time_t reach = 36 * 3600;
    std::time_t lo = utcMidnight - reach, hi = utcMidnight + reach;
    Moment probe{};
    while (lo < hi) {
        const std::time_t mid = lo + (hi - lo) / 2;
        if (!localAt(mid, probe))
            return {utcMidnight, day}; // beyond the zone rules: plain UTC fields
        if (compareDay(probe.local, y, m, d) >= 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    Moment first{};
    if (!localAt(lo, first))
        return {utcMidnight, day};
    if (compareDay(first.local, y, m, d) == 0)
        return first;
    // The zone skipped the whole day: its date at midnight, in the offset in
    // force just before, which names the moment the next day began.
    Moment before{};
    if (!localAt(lo - 1, before))
        return {utcMidnight, day};
    day.tm_gmtoff = before.local.tm_gmtoff;
    day.tm_zone = before.local.tm_zone;
    return {lo, day};
}

// `c` (a %s) as strftime would write the seconds `t`, with its flags and width.
std::string secondsText(const Conversion& c, std::time_t t) {
    const auto n = static_cast<long long>(t);
    const int width = int(std::max(c.width, 0LL));
    char buf[MaxFieldWidth + 32];
    if (c.flags.find('-') != std::string_view::npos)
        std::snprintf(buf, sizeof buf, "%lld", n);
    else if (c.flags.find('_') != std::string_view::npos)
        std::snprintf(buf, sizeof buf, "%*lld", width, n);
    else
        std::snprintf(buf, sizeof buf, "%0*lld", width, n);
    return buf;
}

} // namespace

std::optional<std::string> checkDateFormat(std::string_view format) {
    for (std::size_t i = format.find('%'); i != std::string_view::npos; i = format.find('%', i)) {
        const Conversion c = conversionAt(format, i);
        if (c.width > MaxFieldWidth)
            return "option '--date-format' allows field widths up to " +
                   std::to_string(MaxFieldWidth) + ", not '" + messages::printable(c.text) + "'";
        i += c.text.size();
    }
    return std::nullopt;
}

std::string strftimeDate(double serial, std::string_view format) {
    if (format.empty())
        return {};
    const Moment start =
        startOfDay(builtins::year(serial), builtins::month(serial), builtins::day(serial), serial);
    // %s is the moment found, not what mktime makes of fields that may lie
    // in a gap; %F gets ISO 8601's four-digit year, which DATE reads back.
    // A marker at the end tells an empty result from a buffer too small.
    std::string fmt;
    fmt.reserve(format.size() + 1);
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            fmt += format[i++];
            continue;
        }
        const Conversion c = conversionAt(format, i);
        if (c.letter == 's')
            fmt += secondsText(c, start.t);
        else if (c.letter == 'F' && c.text.size() == 2)
            fmt += "%04Y-%m-%d";
        else
            fmt += c.text;
        i += c.text.size();
    }
    fmt += '|';
    // The buffer grows until the result fits (std::bad_alloc when it cannot);
    // pages of it that strftime does not write are never touched.
    for (std::size_t size = std::max<std::size_t>(256, fmt.size() * 2);; size *= 2) {
        const auto buf = std::make_unique_for_overwrite<char[]>(size);
        const std::size_t n = std::strftime(buf.get(), size, fmt.c_str(), &start.local);
        if (n > 0)
            return std::string(buf.get(), n - 1);
    }
}

} // namespace cli
