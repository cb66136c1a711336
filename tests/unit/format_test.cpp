// SPDX-License-Identifier: GPL-3.0-or-later
// FormatValue with the formats the windows use, and its failures.
#include "dates.h"
#include "runtime/builtins.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using runtime::Value;
using testsupport::dateTime;

// The letter m is read by its place: in "m/d/yyyy" it gives the month, after hours or before
// seconds the minutes, so "mm:ss" turns 0:07:09 into "07:09".
TEST(FormatValue, FormatsTheWindowsUse) {
    // A Sunday, so "w" gives 1; the hour 21 shows as 9 beside AM/PM and as 21 without it.
    const Value evening = Value::date(dateTime(1994, 6, 5, 21, 5, 0));
    // Hour 0 must read 12 beside AM/PM but 0 or 00 otherwise, and the one-digit minute and second
    // show the padding.
    const Value morning = Value::date(dateTime(2002, 12, 25, 0, 7, 9));
    const Value noon = Value::date(dateTime(1994, 1, 31, 12, 0, 0));
    const struct {
        Value value;
        const char* format;
        // Empty where formatting must fail, which differs from an empty text.
        std::optional<std::string> text;
    } cases[] = {
        {evening, "MMM d", "Jun 5"},
        {morning, "MMM d", "Dec 25"},
        {evening, "h:mm AM/PM", "9:05 PM"},
        {morning, "h:mm AM/PM", "12:07 AM"},
        {noon, "h:mm AM/PM", "12:00 PM"},
        {evening, "h:mm am/pm", "9:05 pm"},
        {evening, "m/d/yyyy", "6/5/1994"},
        {morning, "m/d/yyyy", "12/25/2002"},
        {evening, "mmmm, yyyy", "June, 1994"},
        {Value(), "mmmm, yyyy", "December, 1899"}, // the unassigned picked date
        {evening, "w", "1"},
        {Value(" 3/1/ 1994"), "w", "3"},
        {Value(" 12/1/ 1899"), "w", "6"},
        {Value(" 1/1/ 1994"), "w", "7"},
        {evening, "hh:mm:ss", "21:05:00"},
        {morning, "hh:mm:ss", "00:07:09"},
        {noon, "hh:mm:ss", "12:00:00"},
        {evening, "dddd, mmmm dd, yyyy", "Sunday, June 05, 1994"},
        {evening, "ddd mm/dd/yy", "Sun 06/05/94"},
        {morning, "h:nn:ss", "0:07:09"},
        {morning, "mm:ss", "07:09"}, // minutes before seconds
        {evening, "\"at\" h", "at 21"},
        {Value(0.05), "00%", "05%"},
        {Value(0.07), "00%", "07%"},
        {Value(0.88), "00%", "88%"},
        {Value(1.0), "00%", "100%"},
        {Value(0.0), "00%", "00%"},
        {Value(0.995), "00%", "100%"}, // rounds half away from zero
        {Value("0.5"), "00%", "50%"},
        {Value(1234.5), "#,##0.00", "1,234.50"},
        {Value(-0.004), "0.00", "0.00"}, // no "-0.00"
        {Value(-2.5), "0", "-3"},
        {Value(0.5), "#.##", ".5"},
        {Value(7), "", "7"},
        {Value("not a date"), "m/d/yyyy", std::nullopt},
        {Value("2/29/1900"), "w", std::nullopt},
        {Value("many"), "00%", std::nullopt},
        {Value(1e300), "m/d/yyyy", std::nullopt},
        {Value(1e307), "0%", std::nullopt}, // beyond the range once scaled
    };
    for (const auto& c : cases) {
        // Compares optionals, so an unexpected failure is reported with its row and the loop goes
        // on.
        EXPECT_EQ(builtins::formatValue(c.value, c.format), c.text)
            << c.value.toText() << " with " << c.format;
    }
}

// The setup window picks AM or PM by comparing this text with "12:00:00".
TEST(FormatValue, TwentyFourHourTextComparesInTimeOrder) {
    const char* earlier = "11:59:59";
    const auto later =
        builtins::formatValue(Value::date(dateTime(1994, 1, 1, 13, 0, 0)), "hh:mm:ss");
    // The std::string makes this compare characters; two plain char pointers would be compared by
    // address.
    EXPECT_LT(std::string(earlier), "12:00:00");
    // The second character decides: "13:00:00" is above "12:00:00" because 3 is above 2.
    EXPECT_GT(later.value(), "12:00:00");
    // The leading zero of "hh" keeps the order: "09:00:00" sorts before noon, while "9:00:00"
    // would sort after it, since 9 is above 1.
    EXPECT_LT(builtins::formatValue(Value::date(dateTime(1994, 1, 1, 9, 0, 0)), "hh:mm:ss").value(),
              "12:00:00");
}

} // namespace
