// SPDX-License-Identifier: GPL-3.0-or-later
// ParseDate, ParseTime, FormatValue and AddToDate on arbitrary text: what
// parses lies in range and its own text parses back to the same value.
#include "fuzz_support.h"
#include "runtime/builtins.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

// Splits the input into a count, a unit, a format and, from the bytes left over, the text to
// parse. A text that parses as a date is checked for range, printed and parsed again, taken apart
// and rebuilt, and moved by the count. A text that parses as a time is printed in 24-hour form and
// parsed again. Some calls have their result ignored, so there a finding has to come from inside
// the call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int count = in.ConsumeIntegral<int>();
    const std::string unit = in.ConsumeRandomLengthString(6);
    const std::string format = in.ConsumeRandomLengthString(40);
    const std::string text = in.ConsumeRemainingBytesAsString();

    const auto lowest = builtins::makeDate(builtins::minYear, 1, 1).value();
    // The first moment after the last valid day, so any time on 31 December of maxYear still
    // passes the strict comparison.
    const auto highest = builtins::makeDate(builtins::maxYear, 12, 31).value() + 1;

    if (const auto d = builtins::parseDate(text)) {
        fuzz::check(std::isfinite(*d) && *d > lowest - 1 && *d < highest,
                    "a parsed date is in range");
        // Comparing an optional with a plain number is false when it is empty, so text that fails
        // to parse is a finding too.
        fuzz::check(builtins::parseDate(builtins::dateText(*d)) == *d, "date text reads back");
        const int y = builtins::year(*d), m = builtins::month(*d), day = builtins::day(*d);
        fuzz::check(builtins::makeDate(y, m, day).has_value(), "parts of a date make a date");
        if (const auto moved = builtins::addToDate(unit, count, *d)) {
            fuzz::check(*moved > lowest - 1 && *moved < highest, "a moved date is in range");
            fuzz::check(builtins::timeOfDay(*moved) == builtins::timeOfDay(*d),
                        "moving a date keeps its time");
        }
        (void)builtins::formatValue(runtime::Value::date(*d), format);
    }
    if (const auto t = builtins::parseTime(text)) {
        fuzz::check(*t >= 0 && *t < 1, "a parsed time is a time of day");
        const auto clock = builtins::formatValue(runtime::Value::date(*t), "hh:mm:ss");
        fuzz::check(clock.has_value() && builtins::parseTime(*clock) == *t,
                    "24-hour text reads back");
    }
    (void)builtins::formatValue(runtime::Value(text), format);
    (void)builtins::toTime(runtime::Value(text));
    return 0;
}
