// SPDX-License-Identifier: GPL-3.0-or-later
// How --pick-date prints the accepted day: strftime conversions on the day's
// first moment in the local time zone, as `date -d YYYY-MM-DD +FORMAT` does.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The day of a serial through strftime conversions ("%-m/%-d/%Y"); the time
// fields are those of the day's first moment in the local zone (midnight, or
// where summer time skips midnight, the end of the gap). Whole at any length;
// throws std::bad_alloc when the result does not fit in memory.
std::string strftimeDate(double serial, std::string_view format);

} // namespace cli
