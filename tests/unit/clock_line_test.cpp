// SPDX-License-Identifier: GPL-3.0-or-later
// The clock line, its sizing sample and the alarm decision, for every
// combination of shown items.
#include "clock/core/clock_line.h"
#include "dates.h"
#include "runtime/builtins.h"

#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace deskclock;
using testsupport::dateTime;

// Touches only the three flags that choose the items, so no result below depends on the alarm or
// font fields.
ClockSettingsRecord showing(Flag date, Flag time, Flag free) {
    ClockSettingsRecord s;
    s.ShowDate = date;
    s.ShowTime = time;
    s.ShowFree = free;
    return s;
}

// All eight combinations; "on" is written as each of -1, 1 and 5 somewhere,
// since any non-zero flag counts.
struct Combination {
    Flag date, time, free;
    const char* line;   // of Jun 5, 9:05 PM, 88%
    const char* sample; // what the window is sized by
};
// In a sample, a shown date or time brings its own " - " even when nothing follows, as in "June 25
// - " for the date alone. Row {1, 1, 0} shows the other difference: the line joins date and time
// with two spaces, the sample with " - ".
const Combination combinations[] = {
    {0, 0, 0, "", ""},
    {-1, 0, 0, "Jun 5", "June 25 - "},
    {0, -1, 0, "9:05 PM", "12:55 AM - "},
    {0, 0, -1, "88%", "88%"},
    {1, 1, 0, "Jun 5  9:05 PM", "June 25 - 12:55 AM - "},
    {-1, 0, 5, "Jun 5 - 88%", "June 25 - 88%"},
    {0, 5, 1, "9:05 PM - 88%", "12:55 AM - 88%"},
    {-1, -1, -1, "Jun 5  9:05 PM - 88%", "June 25 - 12:55 AM - 88%"},
};

TEST(ClockLine, EveryCombinationOfItems) {
    const double now = dateTime(1994, 6, 5, 21, 5, 0);
    for (const auto& c : combinations) {
        const ClockSettingsRecord s = showing(c.date, c.time, c.free);
        SCOPED_TRACE(testing::Message() << c.date << " " << c.time << " " << c.free);
        EXPECT_EQ(ClockLine(s, now, 88), c.line);
        EXPECT_EQ(SampleText(s), c.sample);
    }
}

// The maker lives through all the calls while ClockLine is asked afresh each time, so anything
// kept too long shows as a difference.
TEST(ClockLine, TickAfterTickTheMakerGivesWhatTheLineWouldBe) {
    // Steps of 0.7 s across minutes, noon and midnight, with the free figure
    // moving now and then and coming back: the seconds round into the next minute in places.
    const ClockSettingsRecord all = showing(-1, -1, -1);
    const struct {
        double from;
        int steps;
    } runs[] = {{dateTime(2001, 6, 5, 11, 58, 57), 300}, {dateTime(2001, 12, 31, 23, 59, 50), 40}};
    // Shared by both runs, so the second starts with whatever the first left behind.
    ClockLineMaker maker;
    for (const auto& r : runs)
        for (int i = 0; i < r.steps; ++i) {
            // Times are in days, hence the 86400 seconds. Multiplying by i instead of adding up
            // keeps rounding errors from growing.
            const double now = r.from + i * 0.7 / 86400;
            // Figures come back, and out of range too.
            const int frees[] = {40, 70, 100, 5, 40, -3, 101, 70, 0};
            // Each figure holds for seven steps, about 4.9 s, so most ticks bring no new one. The
            // short run ends at index 39 / 7 = 5, the -3.
            const int free = frees[(i / 7) % std::size(frees)];
            ASSERT_EQ(maker.line(all, now, free), ClockLine(all, now, free)) << i;
        }
    // The same maker now gets other flags and an earlier time; the old date and free figure must
    // not linger.
    EXPECT_EQ(maker.line(showing(0, -1, 0), dateTime(2001, 6, 5, 21, 5, 0), 88), "9:05 PM");
}

// With an empty date the time starts the line without spaces, although the date flag is on. An
// empty item after a non-empty one still brings its separator: "D", two spaces and " - " make "D
// - ".
TEST(ClockLine, SeparatorsDependOnWhatPrecedes) {
    // Items that are themselves empty show where a separator comes from.
    const struct {
        Flag date, time, free;
        ClockItems items;
        const char* line;
    } cases[] = {
        {-1, -1, -1, {"D", "T", "F"}, "D  T - F"}, {-1, -1, -1, {"", "T", "F"}, "T - F"},
        {-1, -1, -1, {"", "", "F"}, "F"},          {-1, -1, -1, {"D", "", ""}, "D   - "},
        {0, -1, -1, {"D", "T", "F"}, "T - F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComposeLine(showing(c.date, c.time, c.free), c.items), c.line) << c.line;
    }
}

// Day and hour have no leading zero, the free figure has at least two digits: 5 gives "05%".
// Seconds are dropped, not rounded, so 12:59:59 stays 12:59.
TEST(ClockLine, ItemFormats) {
    const struct {
        double now;
        int free;
        ClockItems items;
    } cases[] = {
        {dateTime(1994, 6, 5, 21, 5, 0), 88, {"Jun 5", "9:05 PM", "88%"}},
        {dateTime(2000, 12, 25, 0, 0, 0), 5, {"Dec 25", "12:00 AM", "05%"}},
        {dateTime(2024, 1, 31, 12, 59, 59), 100, {"Jan 31", "12:59 PM", "100%"}},
        {dateTime(1999, 2, 1, 0, 7, 30), 0, {"Feb 1", "12:07 AM", "00%"}},
        {dateTime(2023, 9, 10, 11, 0, 0), 7, {"Sep 10", "11:00 AM", "07%"}},
    };
    for (const auto& c : cases) {
        const ClockItems got = FormatItems(c.now, c.free);
        EXPECT_EQ(got.DateText, c.items.DateText) << c.now;
        EXPECT_EQ(got.TimeText, c.items.TimeText) << c.now;
        EXPECT_EQ(got.FreeText, c.items.FreeText) << c.free;
    }
}

// Only times of day are compared, and strictly: an alarm for 6:30:00 is due from 6:30:01. One for
// 23:00 is not due at 1:00 the next day, because 1:00 is the smaller time.
TEST(ClockAlarm, RingsOnlyWhenItsTimeIsPast) {
    const auto time = [](int h, int m, int s) { return builtins::makeTime(h, m, s).value_or(-1); };
    const struct {
        Flag on;
        double alarm;
        double now;
        bool due;
        const char* why;
    } cases[] = {
        {-1, time(6, 30, 0), dateTime(2024, 3, 1, 6, 29, 59), false, "a second early"},
        {-1, time(6, 30, 0), dateTime(2024, 3, 1, 6, 30, 0), false, "exactly on time"},
        {-1, time(6, 30, 0), dateTime(2024, 3, 1, 6, 30, 1), true, "a second late"},
        {-1, time(0, 0, 0), dateTime(2024, 3, 1, 12, 0, 0), true, "past already: rings at once"},
        {-1, time(23, 0, 0), dateTime(2024, 3, 2, 1, 0, 0), false, "the date plays no part"},
        {1, time(6, 30, 0), dateTime(2024, 3, 1, 7, 0, 0), true, "any non-zero flag arms it"},
        {0, time(6, 30, 0), dateTime(2024, 3, 1, 7, 0, 0), false, "not armed"},
        {-1, dateTime(1994, 6, 5, 6, 0, 0), dateTime(2024, 3, 1, 7, 0, 0), true,
         "a date in front ignored"},
        {-1, builtins::parseTime("6:30PM").value_or(-1), dateTime(2024, 3, 1, 18, 30, 0), false,
         "typed time, on time"},
        {-1, builtins::parseTime("6:30PM").value_or(-1), dateTime(2024, 3, 1, 18, 30, 1), true,
         "typed time, a second late"},
    };
    for (const auto& c : cases) {
        ClockSettingsRecord s;
        s.AlarmOn = c.on;
        s.AlarmTime = c.alarm;
        EXPECT_EQ(AlarmDue(s, c.now), c.due) << c.why;
    }
}

// The default is written into the record itself, so the record is checked as well as the returned
// text. A single blank is not empty and is kept.
TEST(ClockAlarm, EmptyMessageBecomesTheDefaultAndStays) {
    const struct {
        const char* msg;
        const char* shown;
    } cases[] = {
        {"", "It's that time!"},
        {"Tea", "Tea"},
        {" ", " "},
    };
    for (const auto& c : cases) {
        ClockSettingsRecord s;
        s.AlarmMsg = c.msg;
        EXPECT_EQ(AlarmMessage(s), c.shown);
        EXPECT_EQ(s.AlarmMsg, c.shown);
    }
}

} // namespace
