// SPDX-License-Identifier: GPL-3.0-or-later
// Serial dates: construction, parts, ParseDate/ParseTime, AddToDate, the date
// text, Now's time source, and a cross-check against Python's calendar.
#include "dates.h"
#include "runtime/builtins.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

using builtins::makeDate;
using builtins::makeDateTime;
using runtime::Value;

using testsupport::date;
using testsupport::dateTime;

// Pins the serial scale at both ends and around day zero. Weekdays follow from the serial alone:
// it is the remainder by 7, with 0 standing for Saturday's 7. So 34365 leaves 2, a Monday, and -29
// is 6 above -35, a Friday.
TEST(Dates, SerialNumbersOfKnownDays) {
    const struct {
        int y, m, d;
        double serial;
        int weekday; // 1 = Sunday
    } cases[] = {
        {1899, 12, 30, 0, 7}, // day zero, a Saturday
        {1899, 12, 31, 1, 1},
        {1899, 12, 1, -29, 6}, // the unassigned picked date's month starts on a Friday
        {1900, 1, 1, 2, 2},
        {1900, 3, 1, 61, 5},    // no 29 February 1900 in between
        {1994, 1, 1, 34335, 7}, // January 1994 starts on a Saturday
        {1994, 1, 31, 34365, 2},
        {2000, 2, 29, 36585, 3},
        {2015, 2, 1, 42036, 1}, // February 2015 starts on a Sunday
        {1753, 1, 1, -53688, 2},
        {100, 1, 1, -657434, 6},
        {9999, 12, 31, 2958465, 6},
    };
    // Each row runs both ways: the calendar parts build the serial, then the serial is taken apart
    // again. The serial is compared exactly, since a whole number of days has no rounding in a
    // double.
    for (const auto& c : cases) {
        const double s = date(c.y, c.m, c.d);
        EXPECT_EQ(s, c.serial) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(builtins::dayOfWeek(s), c.weekday) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(builtins::year(s), c.y);
        EXPECT_EQ(builtins::month(s), c.m);
        EXPECT_EQ(builtins::day(s), c.d);
    }
}

// An impossible day gives an empty result and is not carried over, so 31 April does not become 1
// May. The last two rows sit just outside the accepted years, 100 to 9999.
TEST(Dates, MakeDateRejectsDaysTheCalendarLacks) {
    const struct {
        int y, m, d;
    } cases[] = {
        {1900, 2, 29}, {2100, 2, 29}, {1997, 2, 29}, {1994, 4, 31}, {1994, 13, 1},
        {1994, 0, 1},  {1994, 1, 0},  {1994, 1, 32}, {99, 12, 31},  {10000, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(makeDate(c.y, c.m, c.d).has_value()) << c.y << "-" << c.m << "-" << c.d;
    }
}

// Covers the century rule: 1900 and 2100 divide by 100 but not by 400 and are common years, while
// 1600 and 2000 are leap years. A month outside 1 to 12 has length 0, so callers get no error to
// catch.
TEST(Dates, LeapYearsAndMonthLengths) {
    const struct {
        int y, m, days;
        bool leap;
    } cases[] = {
        {1900, 2, 28, false},  {2000, 2, 29, true},  {2100, 2, 28, false}, {1996, 2, 29, true},
        {1997, 2, 28, false},  {1600, 2, 29, true},  {1994, 1, 31, false}, {1994, 4, 30, false},
        {1994, 12, 31, false}, {1994, 13, 0, false}, {1994, 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(builtins::daysInMonth(c.y, c.m), c.days) << c.y << "-" << c.m;
        EXPECT_EQ(builtins::isLeapYear(c.y), c.leap) << c.y;
    }
}

// The whole part of a serial picks the day and the size of its fraction gives the time, also below
// zero. -1.25 is therefore day -1 (29 December) at 0.25 of a day, 6:00, and -0.5 is noon of day
// zero, just as 0.5 is.
TEST(Dates, TimesAndNegativeSerials) {
    const struct {
        double serial;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {0.75, 1899, 12, 30, 18, 0, 0},
        {-1.25, 1899, 12, 29, 6, 0, 0}, // before day zero the time counts away from it
        {-0.5, 1899, 12, 30, 12, 0, 0},
        {34365.999999, 1994, 2, 1, 0, 0, 0},         // rounds to the next midnight
        {34365 + 0.6 / 86400, 1994, 1, 31, 0, 0, 1}, // to the nearest second
    };
    // Rounding to the second must happen before the day is split off. 34365.999999 is about 0.09
    // seconds short of midnight, so day, month and hour all have to move on together; rounding the
    // time alone would show midnight on 31 January.
    for (const auto& c : cases) {
        EXPECT_EQ(builtins::year(c.serial), c.y) << c.serial;
        EXPECT_EQ(builtins::month(c.serial), c.mo) << c.serial;
        EXPECT_EQ(builtins::day(c.serial), c.d) << c.serial;
        EXPECT_EQ(builtins::hour(c.serial), c.h) << c.serial;
        EXPECT_EQ(builtins::minute(c.serial), c.mi) << c.serial;
        EXPECT_EQ(builtins::second(c.serial), c.s) << c.serial;
    }
    // The same rule in the other direction: building 6:00 on day -1 subtracts the quarter day,
    // giving -1.25, where plain addition would give -0.75, which reads as 18:00 on day zero.
    EXPECT_EQ(dateTime(1899, 12, 29, 6, 0, 0), -1.25);
    EXPECT_EQ(builtins::timeOfDay(-1.25), 0.25);
    // Hour 24 and minute 60 are refused, not carried into the next day or hour.
    EXPECT_FALSE(makeDateTime(1994, 1, 1, 24, 0, 0).has_value());
    EXPECT_FALSE(builtins::makeTime(12, 60, 0).has_value());
}

// wholeMinutes serves as a key for comparing moments by the minute, so it must round as the part
// functions do. 59.4 seconds past midnight still shows 0:00, but 59.6 rounds to 60 and shows 0:01,
// the same minute as 60 and 119 seconds.
TEST(Dates, WholeMinutesAreEqualExactlyWhenTheMinuteShownIs) {
    // Across rounding to the next minute and midnight, and either side of day zero.
    const double serials[] = {0.75,
                              -1.25,
                              -0.5,
                              0.5,
                              -1.5,
                              34365.999999,
                              34366.0,
                              34365 + 59.4 / 86400,
                              34365 + 59.6 / 86400,
                              34365 + 60.0 / 86400,
                              34365 + 119.0 / 86400,
                              -0.5 - 0.4 / 86400};
    // The five parts down to the minute, with seconds left out on purpose. Two serials with
    // different values can give the same array: -0.5 and 0.5 both read as noon on day zero.
    auto shown = [](double t) {
        return std::array<int, 5>{builtins::year(t), builtins::month(t), builtins::day(t),
                                  builtins::hour(t), builtins::minute(t)};
    };
    // Compares the two equalities over all pairs, so a key that merges different minutes fails
    // just as one that splits a single minute does.
    for (double a : serials)
        for (double b : serials)
            EXPECT_EQ(builtins::wholeMinutes(a) == builtins::wholeMinutes(b), shown(a) == shown(b))
                << a << " " << b;
}

// The order is month, day, year. Spaces around the numbers are accepted, but month and day take at
// most two digits and a year such as 99 or 01994 is refused. A time may follow after a space; a
// time by itself is not a date.
TEST(Dates, ParseDateTable) {
    const struct {
        const char* text;
        std::optional<double> serial;
    } cases[] = {
        {"1/31/1994", date(1994, 1, 31)},
        {" 2/1/ 1994", date(1994, 2, 1)}, // NumberText joined with "/"
        {" 12/1/ 1899", date(1899, 12, 1)},
        {"12/30/1899", 0},
        {"01/05/1994", date(1994, 1, 5)},
        {"2/29/2000", date(2000, 2, 29)},
        {"1/1/100", date(100, 1, 1)},
        {"12/31/9999", date(9999, 12, 31)},
        {"1 / 31 / 1994 ", date(1994, 1, 31)},
        {"1/31/1994 6:30:00 PM", dateTime(1994, 1, 31, 18, 30, 0)},
        {"1/31/1994 12:00:00 AM", date(1994, 1, 31)},
        {"1/31/1994 18:30", dateTime(1994, 1, 31, 18, 30, 0)},
        {"2/29/1900", std::nullopt},
        {"2/29/2100", std::nullopt},
        {"2/30/1994", std::nullopt},
        {"4/31/1994", std::nullopt},
        {"13/1/1994", std::nullopt},
        {"0/1/1994", std::nullopt},
        {"1/0/1994", std::nullopt},
        {"1/1/99", std::nullopt}, // no two-digit years
        {"1/1/10000", std::nullopt},
        {"1/1/01994", std::nullopt},
        {"1/31", std::nullopt},
        {"1994-01-31", std::nullopt},
        {"1/31/1994x", std::nullopt},
        {"1/31/19946:30", std::nullopt},
        {"1/31/1994 25:00", std::nullopt},
        {"6:30 PM", std::nullopt},
        {"", std::nullopt},
        {"//", std::nullopt},
        {"-1/1/1994", std::nullopt},
        {"111/1/1994", std::nullopt},
    };
    // Both sides are optionals, so a refused text must come back empty; a serial of 0 would not
    // match, because 0 is a real date, 12/30/1899.
    for (const auto& c : cases) {
        EXPECT_EQ(builtins::parseDate(c.text), c.serial) << '"' << c.text << '"';
    }
}

// Stricter than parseDate: exactly four, two and two digits joined by hyphens, with no sign,
// surrounding space or time. Year 99 can be written in that shape as 0099 but still fails, being
// below the first accepted year.
TEST(Dates, IsoDateTable) {
    const struct {
        const char* text;
        std::optional<double> serial;
    } cases[] = {
        {"1994-01-31", date(1994, 1, 31)},  {"1899-12-30", 0},
        {"2000-02-29", date(2000, 2, 29)},  {"0100-01-01", date(100, 1, 1)},
        {"9999-12-31", date(9999, 12, 31)}, {"2021-02-29", std::nullopt},
        {"1900-02-29", std::nullopt},       {"1994-04-31", std::nullopt},
        {"1994-13-01", std::nullopt},       {"1994-00-10", std::nullopt},
        {"1994-01-00", std::nullopt},       {"0099-12-31", std::nullopt},
        {"0000-01-01", std::nullopt},       {"10000-01-01", std::nullopt},
        {"994-01-31", std::nullopt},        {"1994-1-31", std::nullopt},
        {"1994-01-3", std::nullopt},        {"1994-01-031", std::nullopt},
        {"1994/01/31", std::nullopt},       {"1994-01-31 ", std::nullopt},
        {" 1994-01-31", std::nullopt},      {"1994-01-31T00:00", std::nullopt},
        {"+1994-01-31", std::nullopt},      {"-1994-01-31", std::nullopt},
        {"1994-0x-31", std::nullopt},       {"19940131", std::nullopt},
        {"1/31/1994", std::nullopt},        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(builtins::parseIsoDate(c.text), c.serial) << '"' << c.text << '"';
    }
}

// Numbers and dates pass through if they lie on the serial scale, which runs from -657434 to
// 2958465; 1e9 and -700000 fall outside it. Text is read as a date, and an unassigned value counts
// as 0 instead of failing.
TEST(Dates, ToDateOfMixedValues) {
    const struct {
        Value value;
        std::optional<double> serial;
    } cases[] = {
        {Value(), 0}, // unassigned: day zero
        {Value::date(34365.5), 34365.5},
        {Value(34365), 34365},
        {Value("1/31/1994"), 34365},
        {Value(" 3/1/ 1994"), date(1994, 3, 1)},
        {Value("2/29/1900"), std::nullopt},
        {Value("soon"), std::nullopt},
        {Value(1e9), std::nullopt},
        {Value(-700000), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(builtins::toDate(c.value), c.serial) << c.value.toText();
    }
    // Day, Month and Year of the unassigned picked date read day zero.
    EXPECT_EQ(builtins::day(Value()), 30);
    EXPECT_EQ(builtins::month(Value()), 12);
    EXPECT_EQ(builtins::year(Value()), 1899);
    EXPECT_EQ(builtins::dayOfWeek(Value("1/1/1994")), 7);
    // Text that is no date leaves the part empty. It must not fall back to day zero as an
    // unassigned value does, or a typing error would read as the 30th.
    EXPECT_EQ(builtins::day(Value("tomorrow")), std::nullopt);
}

// With AM or PM the hour must be 1 to 12, and 12 AM means hour 0, so 12:30:15 AM is 1815 seconds.
// A bare hour counts only with such a mark: 6PM is read, 6 is not. A date in front is dropped, but
// a date alone has no time to give.
TEST(Dates, ParseTimeTable) {
    const struct {
        const char* text;
        std::optional<int> seconds;
    } cases[] = {
        {"6:30PM", 18 * 3600 + 30 * 60},
        {"6:30 PM", 18 * 3600 + 30 * 60},
        {"6:30pm", 18 * 3600 + 30 * 60},
        {"6:30 AM", 6 * 3600 + 30 * 60},
        {"18:30", 18 * 3600 + 30 * 60},
        {"12:00:00", 12 * 3600},
        {"12:00 AM", 0},
        {"12:00 PM", 12 * 3600},
        {"12:30:15 AM", 30 * 60 + 15},
        {"0:00", 0},
        {"23:59:59", 86399},
        {"6PM", 18 * 3600},
        {" 6 : 05 : 09 ", 6 * 3600 + 5 * 60 + 9},
        {"1/31/1994 6:30 PM", 18 * 3600 + 30 * 60},
        {"6:30", 6 * 3600 + 30 * 60},
        {"0:30 AM", std::nullopt},
        {"13:00 PM", std::nullopt},
        {"24:00", std::nullopt},
        {"6:60", std::nullopt},
        {"6:30:60", std::nullopt},
        {"6", std::nullopt},
        {"6:", std::nullopt},
        {":30", std::nullopt},
        {"6:30 XM", std::nullopt},
        {"6:30:00:00", std::nullopt},
        {"123:00", std::nullopt},
        {"", std::nullopt},
        {"noon", std::nullopt},
        {"1/31/1994", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto t = builtins::parseTime(c.text);
        // Has to be an ASSERT: it ends the test on a mismatch, so the block below can dereference
        // both optionals after testing only one.
        ASSERT_EQ(t.has_value(), c.seconds.has_value()) << '"' << c.text << '"';
        if (t) {
            // Exact equality holds the parser to the nearest double of seconds over 86400; 6:30 PM
            // is 66600 / 86400. Adding up separate fractions for hours and minutes could differ in
            // the last bit.
            EXPECT_EQ(*t, *c.seconds / 86400.0) << '"' << c.text << '"';
        }
    }
    // toTime keeps just the fraction of a date, and sends text through the same reading as
    // parseTime, with or without the space before PM.
    EXPECT_EQ(builtins::toTime(Value::date(34365.75)), 0.75);
    EXPECT_EQ(builtins::toTime(Value("6:30PM")), builtins::parseTime("6:30 PM"));
}

// A whole serial prints as the date alone, so midnight itself is never written out, while one
// second later prints as 12:00:01 AM.
TEST(Dates, DateTextHasATimeOnlyWhenTheDateHasOne) {
    const struct {
        double serial;
        const char* text;
    } cases[] = {
        {0, "12/30/1899"},
        {date(1994, 1, 31), "1/31/1994"},
        {dateTime(1994, 1, 31, 18, 30, 0), "1/31/1994 6:30:00 PM"},
        {dateTime(1994, 1, 31, 0, 0, 1), "1/31/1994 12:00:01 AM"},
        {dateTime(1994, 1, 31, 12, 5, 9), "1/31/1994 12:05:09 PM"},
        {0.5, "12/30/1899 12:00:00 PM"},
        {-1.25, "12/29/1899 6:00:00 AM"},
        {date(100, 1, 1), "1/1/100"},
    };
    // The text must lead back to the identical serial, also below day zero. This works because
    // every row falls on a whole second, the finest step the text can hold.
    for (const auto& c : cases) {
        EXPECT_EQ(builtins::dateText(c.serial), c.text);
        EXPECT_EQ(builtins::parseDate(c.text), c.serial) << c.text; // reads back
    }
}

// Months and years keep the day number and clamp it to the target month, so 31 January plus a
// month is 28 February. In these rows y moves by one day, like d, while yyyy moves by a year; case
// does not matter. Unknown units and results outside years 100 to 9999 come back empty.
TEST(Dates, AddToDateTable) {
    const struct {
        const char* unit;
        int count;
        double from;
        std::optional<double> to;
    } cases[] = {
        {"m", 1, date(1994, 1, 31), date(1994, 2, 28)}, // clamped to the month's end
        {"m", 1, date(1996, 1, 31), date(1996, 2, 29)},
        {"m", -1, date(1994, 3, 31), date(1994, 2, 28)},
        {"m", 1, date(1994, 12, 15), date(1995, 1, 15)},
        {"m", -1, date(1994, 1, 15), date(1993, 12, 15)},
        {"m", -13, date(1994, 1, 15), date(1992, 12, 15)},
        {"m", 1, date(1994, 3, 31), date(1994, 4, 30)},
        {"yyyy", 1, date(2000, 2, 29), date(2001, 2, 28)},
        {"yyyy", -1, date(2000, 2, 29), date(1999, 2, 28)},
        {"yyyy", 4, date(1996, 2, 29), date(2000, 2, 29)},
        {"yyyy", 100, date(2000, 2, 29), date(2100, 2, 28)},
        {"y", 1, date(1994, 1, 31), date(1994, 2, 1)}, // Right on a month's last day
        {"y", -1, date(1994, 3, 1), date(1994, 2, 28)},
        {"y", 1, date(1900, 2, 28), date(1900, 3, 1)},
        {"d", 1, date(1999, 12, 31), date(2000, 1, 1)},
        {"ww", -1, date(1994, 3, 3), date(1994, 2, 24)}, // Up from the 3rd
        {"ww", 1, date(1994, 12, 28), date(1995, 1, 4)},
        {"M", 1, date(1994, 1, 31), date(1994, 2, 28)},
        {"YYYY", 1, date(1994, 1, 31), date(1995, 1, 31)},
        {"m", 1, dateTime(1994, 1, 31, 18, 30, 0), dateTime(1994, 2, 28, 18, 30, 0)},
        {"y", 1, dateTime(1899, 12, 28, 6, 0, 0), dateTime(1899, 12, 29, 6, 0, 0)},
        {"y", 1, dateTime(1899, 12, 29, 6, 0, 0), dateTime(1899, 12, 30, 6, 0, 0)},
        {"yyyy", 1, date(9999, 1, 1), std::nullopt},
        {"y", -1, date(100, 1, 1), std::nullopt},
        {"m", 1, date(9999, 12, 1), std::nullopt},
        {"q", 1, date(1994, 1, 1), std::nullopt},
        {"", 1, date(1994, 1, 1), std::nullopt},
    };
    // Times survive the move on either side of day zero. 28 December 1899 at 6:00 is -2.25, and a
    // day later is -1.25; the next step crosses to day zero, where the fraction changes direction.
    for (const auto& c : cases) {
        EXPECT_EQ(builtins::addToDate(c.unit, c.count, c.from), c.to)
            << c.unit << " " << c.count << " " << builtins::dateText(c.from);
    }
}

// The overload for mixed values converts its argument first and returns a date value, not text or
// a plain number. An unassigned start is day zero, so one day on is 12/31/1899; unreadable text
// gives an empty result.
TEST(Dates, AddToDateOfMixedValuesGivesDates) {
    const auto moved = builtins::addToDate("m", 1, Value("1/31/1994"));
    ASSERT_TRUE(moved.has_value());
    EXPECT_TRUE(moved->isDate());
    EXPECT_EQ(moved->toText(), "2/28/1994");
    EXPECT_EQ(builtins::addToDate("y", 1, Value())->toText(), "12/31/1899");
    EXPECT_FALSE(builtins::addToDate("m", 1, Value("someday")).has_value());
}

// The time source is shared by the whole process. Clearing it in TearDown, which runs even after a
// failed ASSERT, keeps a fixed clock from leaking into later tests.
class TimeSourceTest : public testing::Test {
  protected:
    void TearDown() override { builtins::setTimeSource({}); }
};

// The source is consulted on each call, so installing a second one takes effect at once. The clock
// text is in 24-hour form with two digits per field, hence 09:00:00.
TEST_F(TimeSourceTest, NowAndCurrentTimeTextReadTheInstalledSource) {
    builtins::setTimeSource([] { return dateTime(1994, 6, 5, 21, 5, 7); });
    EXPECT_EQ(builtins::now(), Value::date(dateTime(1994, 6, 5, 21, 5, 7)));
    EXPECT_EQ(builtins::currentTimeText(), "21:05:07");
    builtins::setTimeSource([] { return dateTime(1994, 6, 5, 9, 0, 0); });
    EXPECT_EQ(builtins::currentTimeText(), "09:00:00");
    // Today without a time, as the picker's Today button builds it.
    const auto today = builtins::formatValue(builtins::now(), "m/d/yyyy");
    EXPECT_EQ(builtins::parseDate(today.value()), date(1994, 6, 5));
}

// A fixed source is installed first so that clearing it has something to undo; if it stayed in
// force, now would be 0, in the year 1899, and the last check would fail.
TEST_F(TimeSourceTest, EmptySourceRestoresTheSystemClock) {
    builtins::setTimeSource([] { return 0.0; });
    builtins::setTimeSource({});
    // Read before now, because the comparison below relies on this order: the later reading may be
    // equal or greater.
    const double system = builtins::systemTime();
    const double now = builtins::now().asNumber();
    EXPECT_GE(now, system);
    EXPECT_LT(now - system, 1.0); // the same day, give or take a midnight
    EXPECT_GE(builtins::year(now), 2020);
}

// Python's calendar module is an independent implementation of the same
// Gregorian rules: compare every month the month calendar can show.
TEST(Dates, AgreeWithPythonCalendarFrom1753To2078) {
    // The script sits inside the shell's double quotes, so it must not contain a double quote,
    // dollar sign or backtick. Python numbers Monday as 0, and (w + 1) % 7 + 1 turns that into 2
    // and Sunday's 6 into 1, matching dayOfWeek.
    const std::string command = std::string(MARNE_PYTHON3) +
                                " -c \"import calendar\n"
                                "for y in range(1753, 2079):\n"
                                "  for m in range(1, 13):\n"
                                "    w, n = calendar.monthrange(y, m)\n"
                                "    print(y, m, (w + 1) % 7 + 1, n)\"";
    // A stream from popen has to be closed with pclose, not fclose. The deleter does that on every
    // way out, including a failed ASSERT, and is not called for a null pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    // Catches only a failure to start the shell. A missing interpreter still yields a valid pipe
    // with no output, which the month count at the end reports.
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[4096];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, pipe.get())) {
        output.append(buf, n);
    }
    std::istringstream lines(output);
    int y = 0, m = 0, weekday = 0, length = 0, months = 0;
    // Stops at the first line that does not parse as four numbers, so a broken listing shortens
    // the loop and shows up in the count.
    while (lines >> y >> m >> weekday >> length) {
        ++months;
        const double first = date(y, m, 1);
        SCOPED_TRACE(std::to_string(y) + "-" + std::to_string(m));
        EXPECT_EQ(builtins::dayOfWeek(first), weekday);
        EXPECT_EQ(builtins::daysInMonth(y, m), length);
        // The two checks together fix the month's length from both sides: its last day exists and
        // the day after does not.
        EXPECT_TRUE(makeDate(y, m, length).has_value());
        EXPECT_FALSE(makeDate(y, m, length + 1).has_value());
        const std::string last =
            std::to_string(m) + "/" + std::to_string(length) + "/" + std::to_string(y);
        // The last day is reached by counting from the first: for January 1994, 34335 + 31 - 1 =
        // 34365.
        EXPECT_EQ(builtins::parseDate(last), first + length - 1);
        // One day past the month's end must be the first of the next month, with December leading
        // into January of the following year.
        EXPECT_EQ(builtins::addToDate("y", 1, first + length - 1),
                  m == 12 ? makeDate(y + 1, 1, 1) : makeDate(y, m + 1, 1));
        // Takes the weekday by a second route, through text. numberText puts a space before the
        // number, so the formatter receives a text such as " 2/1/ 1994" and must read it as a
        // date.
        EXPECT_EQ(builtins::formatValue(
                      Value(builtins::numberText(m) + "/1/" + builtins::numberText(y)), "w"),
                  std::to_string(weekday));
    }
    // Without this count an empty listing would pass, as the loop would check nothing. 326 years
    // of 12 months make 3912 lines.
    EXPECT_EQ(months, (2078 - 1753 + 1) * 12) << "python3 output:\n" << output.substr(0, 200);
}

} // namespace
