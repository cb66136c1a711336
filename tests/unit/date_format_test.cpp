// SPDX-License-Identifier: GPL-3.0-or-later
// How --pick-date prints the accepted day: strftime's conversions on the
// day's first moment in the local zone.
#include "cli/date_format.h"
#include "dates.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace {

using testsupport::date;
using testsupport::dateTime;

// Day and month names follow LC_TIME, as date(1)'s do; these cases are
// written in the C locale's, whatever the run's locale is.
class StrftimeDate : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = std::setlocale(LC_TIME, nullptr);
        std::setlocale(LC_TIME, "C");
    }
    void TearDown() override { std::setlocale(LC_TIME, saved_.c_str()); }

  private:
    std::string saved_;
};

TEST_F(StrftimeDate, FormatsTheDatePart) {
    struct Case {
        int y, m, d;
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {1994, 2, 28, "%-m/%-d/%Y", "2/28/1994"},
        {1994, 2, 28, "%Y-%m-%d", "1994-02-28"},
        {1994, 2, 28, "%A %j", "Monday 059"},
        {2000, 12, 31, "%a %j %U", "Sun 366 53"},
        {1994, 2, 28, "", ""},
        {1994, 2, 28, "%%", "%"},
        {100, 1, 1, "%-m/%-d/%Y", "1/1/100"},
        // ISO 8601's four-digit year, which --pick-date reads back.
        {100, 1, 1, "%F", "0100-01-01"},
        {999, 12, 31, "%F", "0999-12-31"},
        {999, 12, 31, "[%F|%F]", "[0999-12-31|0999-12-31]"},
        {1994, 2, 28, "%F", "1994-02-28"},
        {1994, 2, 28, "%%F", "%F"},
        {999, 12, 31, "%Y", "999"},
        {9999, 12, 31, "%d.%m.%Y", "31.12.9999"},
        {1994, 2, 28, "%H:%M", "00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(cli::strftimeDate(dateTime(c.y, c.m, c.d, 12, 0, 0), c.format), c.text);
    }
}

TEST_F(StrftimeDate, ALongResultIsWhole) {
    std::string format, text;
    for (int i = 0; i < 43691; ++i) {
        format += "%A";
        text += "Monday";
    }
    const std::string result = cli::strftimeDate(date(1994, 1, 31), format);
    EXPECT_EQ(result.size(), text.size());
    EXPECT_TRUE(result == text);
    EXPECT_EQ(cli::strftimeDate(date(1994, 1, 31), "%1024A").size(), 1024u);
}

// The time fields are those of the day's first moment in the local zone, as
// `date -d YYYY-MM-DD` gives them.
TEST_F(StrftimeDate, TimeFieldsAreTheLocalStartOfTheDay) {
    struct Case {
        const char* zone;
        int y, m, d;
        const char* text;
    };
    const Case cases[] = {
        {"UTC", 2020, 7, 4, "2020-07-04 00:00:00 UTC +0000 1593820800 Sat 186"},
        {"America/New_York", 2020, 7, 4, "2020-07-04 00:00:00 EDT -0400 1593835200 Sat 186"},
        {"America/New_York", 2020, 1, 15, "2020-01-15 00:00:00 EST -0500 1579064400 Wed 015"},
        {"America/St_Johns", 2020, 7, 4, "2020-07-04 00:00:00 NDT -0230 1593829800 Sat 186"},
        {"Australia/Lord_Howe", 2020, 7, 4, "2020-07-04 00:00:00 +1030 +1030 1593783000 Sat 186"},
        {"Asia/Beirut", 2018, 11, 4, "2018-11-04 00:00:00 EET +0200 1541282400 Sun 308"},
        {"Europe/Berlin", 1600, 2, 29, "1600-02-29 00:00:00 LMT +0053 -11671001608 Tue 060"},
        {"America/New_York", 9999, 12, 31, "9999-12-31 00:00:00 EST -0500 253402232400 Fri 365"},
        // Midnight skipped by a change to summer time: the day starts at 01:00.
        {"America/Sao_Paulo", 2018, 11, 4, "2018-11-04 01:00:00 -02 -0200 1541300400 Sun 308"},
        {"Asia/Beirut", 2020, 3, 29, "2020-03-29 01:00:00 EEST +0300 1585432800 Sun 089"},
        // A day the zone skipped altogether keeps its date, at midnight of the
        // offset it would have had.
        {"Pacific/Apia", 2011, 12, 30, "2011-12-30 00:00:00 -10 -1000 1325239200 Fri 364"},
        {"Pacific/Kiritimati", 1994, 12, 31, "1994-12-31 00:00:00 -10 -1000 788868000 Sat 365"},
        // Midnight skipped by a change of standard offset: the day starts
        // when the new offset does.
        {"Asia/Kathmandu", 1986, 1, 1, "1986-01-01 00:15:00 +0545 +0545 504901800 Wed 001"},
        {"Asia/Kolkata", 1906, 1, 1, "1906-01-01 00:08:50 IST +0530 -2019705670 Mon 001"},
        {"America/Caracas", 1965, 1, 1, "1965-01-01 00:30:00 -04 -0400 -157750200 Fri 001"},
        {"Asia/Pyongyang", 1912, 1, 1, "1912-01-01 00:30:00 JST +0900 -1830414600 Mon 001"},
        {"Africa/Monrovia", 1972, 1, 7, "1972-01-07 00:44:30 GMT +0000 63593070 Fri 007"},
        {"Asia/Dhaka", 1941, 10, 1, "1941-10-01 00:36:40 +0630 +0630 -891582800 Wed 274"},
        {"America/Santiago", 1918, 9, 10, "1918-09-10 00:42:45 -04 -0400 -1619205435 Tue 253"},
        {"Europe/Amsterdam", 1937, 7, 1, "1937-07-01 00:00:28 +0120 +0120 -1025745572 Thu 182"},
    };
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(cli::strftimeDate(date(c.y, c.m, c.d), "%F %T %Z %z %s %a %j"), c.text);
    }
    if (saved)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Field widths pad a field; one past a line's worth is a mistake, told
// before the picker opens, not a request for gigabytes.
TEST(DateFormat, WidthsAreBounded) {
    struct Case {
        const char* format;
        const char* wrong; // empty when the format is fine
    };
    const Case cases[] = {
        {"%F", ""},
        {"%1024A", ""},
        {"%_1024d %-01024m %^#1024B %01024Ey", ""},
        {"%%2147483647Y", ""},
        {"100%", ""},
        {"%1025A", "%1025A"},
        {"x %2147483647Y", "%2147483647Y"},
        {"%_99999999999999999999d", "%_99999999999999999999d"},
        {"%d %0001025Ey", "%0001025Ey"},
    };
    for (const Case& c : cases) {
        const auto wrong = cli::checkDateFormat(c.format);
        if (*c.wrong)
            EXPECT_EQ(wrong,
                      std::string("option '--date-format' allows field widths up to 1024, not '") +
                          c.wrong + "'")
                << c.format;
        else
            EXPECT_EQ(wrong, std::nullopt) << c.format;
    }
}

} // namespace
