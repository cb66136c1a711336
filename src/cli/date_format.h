// SPDX-License-Identifier: GPL-3.0-or-later
// How --pick-date prints the accepted day: strftime conversions on the day's
// first moment in the local time zone, as `date -d YYYY-MM-DD +FORMAT` does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The widest field a conversion may ask for ("%1024A").
inline constexpr int MaxFieldWidth = 1024;

// What is wrong with a --date-format FORMAT, if anything: a field width
// above MaxFieldWidth.
std::optional<std::string> checkDateFormat(std::string_view format);

// The day of a serial through strftime conversions ("%-m/%-d/%Y"); the time
// fields are those of the day's first moment in the local zone (midnight, or
// where a change of offset skips midnight, the end of the gap). %F has a
// four-digit year, as ISO 8601 writes it. Whole at any length; throws
// std::bad_alloc when the result does not fit in memory.
std::string strftimeDate(double serial, std::string_view format);

} // namespace cli
