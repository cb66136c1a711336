// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/date_format.h"

#include "runtime/builtins.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>

namespace cli {

namespace {

// The broken-down time of the first moment of the day y-m-d in the local
// zone: midnight, or the end of a gap where summer time skips midnight.
std::tm startOfDay(int y, int m, int d, double serial) {
    std::tm day{};
    day.tm_year = y - 1900;
    day.tm_mon = m - 1;
    day.tm_mday = d;
    day.tm_wday = builtins::dayOfWeek(serial) - 1;
    day.tm_yday = int(*builtins::makeDate(y, m, d) - *builtins::makeDate(y, 1, 1));
    std::tm probe = day;
    probe.tm_isdst = -1;
    errno = 0;
    const std::time_t t = std::mktime(&probe);
    std::tm local{};
    if ((t == std::time_t(-1) && errno != 0) || !::localtime_r(&t, &local)) {
        day.tm_isdst = 0; // beyond the zone rules: plain UTC fields
        return day;
    }
    if (local.tm_year == day.tm_year && local.tm_mon == day.tm_mon && local.tm_mday == day.tm_mday)
        return local;
    // The zone skipped the whole day: its date at midnight, in the offset in
    // force just before (which names the same moment).
    const std::time_t before = t - 1;
    if (!::localtime_r(&before, &local)) {
        day.tm_isdst = 0;
        return day;
    }
    // Flagged as standard time, the only flag with which strftime's %s finds
    // that moment again.
    day.tm_isdst = 0;
    day.tm_gmtoff = local.tm_gmtoff;
    day.tm_zone = local.tm_zone;
    return day;
}

} // namespace

std::string strftimeDate(double serial, std::string_view format) {
    if (format.empty())
        return {};
    const std::tm tm =
        startOfDay(builtins::year(serial), builtins::month(serial), builtins::day(serial), serial);
    // strftime gives 0 both for "too small" and for an empty result, so the
    // format gets a marker that never ends empty; the buffer grows until the
    // result fits (std::bad_alloc when it cannot).
    // Pages of the buffer that strftime does not write are never touched.
    const std::string fmt = std::string(format) + "|";
    for (std::size_t size = std::max<std::size_t>(256, fmt.size() * 2);; size *= 2) {
        const auto buf = std::make_unique_for_overwrite<char[]>(size);
        const std::size_t n = std::strftime(buf.get(), size, fmt.c_str(), &tm);
        if (n > 0)
            return std::string(buf.get(), n - 1);
    }
}

} // namespace cli
