// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/builtins.h"
#include "runtime/builtins_internal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

namespace builtins {

using namespace detail;

// Shared with formatting through builtins_internal.h; the rest is used here only.
namespace detail {

// ---- Serial dates ---------------------------------------------------------------

constexpr int secondsPerDay = 86400;

// Counts days from 1 January 1970 with years that begin in March, so that a leap day falls at the
// end of its year and never shifts a later month. January and February therefore belong to the
// year before. Worked through for 30 Dec 1899: era 4, yoe 299, doy 304 and doe 109511 give -25569.
long long daysFromCivil(long long y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first to round the era down;
    // year -1 gets era -1 and yoe stays in 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil: it finds the 400-year era, the year within it, then the
// March-based day and month, and moves January and February back into the following calendar year.
Civil civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. The last one matters only on
    // the final day of an era: doe 146096 becomes 145999, which gives year 399 and not 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

long long serialDay(int y, int m, int d) {
    return daysFromCivil(y, m, d) - dayZeroFromEpoch;
}

const long long minDay = serialDay(minYear, 1, 1);
const long long maxDay = serialDay(maxYear, 12, 31);

// Breaks a serial into a day number and whole seconds from 0 to 86399; the part readers below go
// through it, so they agree on rounding. The time is the distance from the truncated whole part:
// -1.25 gives day -1 and 21600 seconds, and both 0.25 and -0.25 give day 0 at 06:00.
Split split(double serial) {
    if (!std::isfinite(serial)) {
        serial = 0;
    }
    // Clamping comes before the cast to long long, which would be undefined for a huge double. The
    // margin of 0.99999 day is 86399.1 seconds, so an outermost serial still rounds to 23:59:59 of
    // the last day.
    serial = std::clamp(serial, static_cast<double>(minDay) - 0.99999,
                        static_cast<double>(maxDay) + 0.99999);
    const double whole = std::trunc(serial);
    long long day = static_cast<long long>(whole);
    long long secs = std::llround(std::fabs(serial - whole) * secondsPerDay);
    // Rounding can reach a full 86400 seconds, which would read as hour 24. For example, 1.999999
    // is 86399.91 seconds, rounds up, and becomes day 2 at midnight.
    if (secs >= secondsPerDay) {
        secs -= secondsPerDay;
        day += serial < 0 ? -1 : 1;
    }
    day = std::clamp(day, minDay, maxDay);
    return {day, static_cast<int>(secs)};
}

// Puts together what split takes apart. Before day zero the time is subtracted, so day -1 with
// 21600 seconds is -1.25 and not -0.75.
double join(long long day, int seconds) {
    const double t = static_cast<double>(seconds) / secondsPerDay;
    return day >= 0 ? static_cast<double>(day) + t : static_cast<double>(day) - t;
}

// Like join, but takes the fraction as it is, so a time finer than a second is not rounded.
double joinFraction(long long day, double fraction) {
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

// Day zero was a Saturday: (0 + 6) % 7 + 1 is 7. Adding 7 before the second remainder keeps days
// before zero in range, because % takes the sign of its left operand.
int weekday(long long day) {
    return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

// Reads 1..maxDigits digits at i; advances i.
std::optional<int> readField(std::string_view s, std::size_t& i, std::size_t maxDigits) {
    std::size_t n = 0;
    int value = 0;
    while (i < s.size() && isDigit(s[i])) {
        // One digit too many fails the whole field instead of ending it, so "123/1/1994" is
        // refused and not split after "12". The limit also keeps value far from overflow.
        if (++n > maxDigits) {
            return std::nullopt;
        }
        value = value * 10 + (s[i] - '0');
        ++i;
    }
    if (n == 0) {
        return std::nullopt;
    }
    return value;
}

struct DateParts {
    int year, month, day;
};

// "m/d/y" at the start of s, blanks allowed before and after every field.
std::optional<DateParts> readDate(std::string_view s, std::size_t& i) {
    int fields[3] = {0, 0, 0};
    const std::size_t widths[3] = {2, 2, 4};
    for (int f = 0; f < 3; ++f) {
        i = skipBlanks(s, i);
        const auto v = readField(s, i, widths[f]);
        if (!v) {
            return std::nullopt;
        }
        fields[f] = *v;
        // Blanks after the year are consumed too. parseDate and parseTime depend on this: they
        // look at the character before i to see whether a blank separates the date from a time.
        i = skipBlanks(s, i);
        if (f < 2) {
            if (i >= s.size() || s[i] != '/') {
                return std::nullopt;
            }
            ++i;
        }
    }
    const int m = fields[0], d = fields[1], y = fields[2];
    // Years are taken as written, so "1/31/94" means the year 94 and is refused.
    if (y < minYear || y > maxYear || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) {
        return std::nullopt;
    }
    return DateParts{y, m, d};
}

// A time of day from i to the end of s, in seconds.
std::optional<int> readTime(std::string_view s, std::size_t i) {
    int fields[3] = {0, 0, 0};
    int count = 0;
    // On leaving the loop, count is the number of fields read: "6:30 PM" leaves 2. A colon after
    // the third field is not consumed, so the check for the end of the text refuses it.
    for (; count < 3; ++count) {
        i = skipBlanks(s, i);
        const auto v = readField(s, i, 2);
        if (!v) {
            return std::nullopt;
        }
        fields[count] = *v;
        const std::size_t next = skipBlanks(s, i);
        if (count < 2 && next < s.size() && s[next] == ':') {
            i = next + 1;
            continue;
        }
        ++count;
        break;
    }
    i = skipBlanks(s, i);
    int ampm = 0; // 0 none, 1 AM, 2 PM
    if (i + 2 <= s.size() && lower(s[i + 1]) == 'm' && (lower(s[i]) == 'a' || lower(s[i]) == 'p')) {
        ampm = lower(s[i]) == 'a' ? 1 : 2;
        i = skipBlanks(s, i + 2);
    }
    // An hour alone needs AM or PM: "6 PM" is a time, "6" is not. Anything left over after the
    // time also fails.
    if (i != s.size() || (count == 1 && ampm == 0)) {
        return std::nullopt;
    }
    int h = fields[0];
    const int m = fields[1], sec = fields[2];
    if (m > 59 || sec > 59) {
        return std::nullopt;
    }
    if (ampm != 0) {
        if (h < 1 || h > 12) {
            return std::nullopt;
        }
        // The remainder turns 12 into 0 before the afternoon is added, so 12 AM is hour 0, 12 PM
        // is hour 12 and 6:30 PM ends as 66600 seconds.
        h = h % 12 + (ampm == 2 ? 12 : 0);
    } else if (h > 23) {
        return std::nullopt;
    }
    return h * 3600 + m * 60 + sec;
}

std::string twoDigits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

// Expects seconds within one day, as split delivers them. 66600 gives "18:30:00" or "6:30:00 PM";
// only the 24-hour form pads the hour.
std::string clockText(int seconds, bool twelveHour) {
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (!twelveHour) {
        return twoDigits(h) + ":" + twoDigits(m) + ":" + twoDigits(s);
    }
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return std::to_string(h12) + ":" + twoDigits(m) + ":" + twoDigits(s) + (h < 12 ? " AM" : " PM");
}

// Holds the one source shared by setTimeSource and now. Being a local static, it is built on first
// use and so is ready even for a call made during static initialisation.
TimeSource& timeSource() {
    static TimeSource source;
    return source;
}

} // namespace detail

// ---- Dates -----------------------------------------------------------------------------

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) {
        return 0;
    }
    return m == 2 && isLeapYear(y) ? 29 : lengths[static_cast<std::size_t>(m - 1)];
}

std::optional<double> makeDate(int y, int m, int d) {
    if (y < minYear || y > maxYear || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) {
        return std::nullopt;
    }
    return static_cast<double>(serialDay(y, m, d));
}

std::optional<double> makeTime(int h, int m, int s) {
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) {
        return std::nullopt;
    }
    return static_cast<double>(h * 3600 + m * 60 + s) / secondsPerDay;
}

std::optional<double> makeDateTime(int y, int mo, int d, int h, int mi, int s) {
    const auto date = makeDate(y, mo, d);
    const auto time = makeTime(h, mi, s);
    if (!date || !time) {
        return std::nullopt;
    }
    // The time goes through joinFraction because a plain sum would be wrong before day zero: 29
    // Dec 1899 06:00 is -1.25.
    return joinFraction(static_cast<long long>(*date), *time);
}

int day(double serial) {
    return civilFromDays(split(serial).day + dayZeroFromEpoch).day;
}
int month(double serial) {
    return civilFromDays(split(serial).day + dayZeroFromEpoch).month;
}
int year(double serial) {
    return civilFromDays(split(serial).day + dayZeroFromEpoch).year;
}
int dayOfWeek(double serial) {
    return weekday(split(serial).day);
}
int hour(double serial) {
    return split(serial).seconds / 3600;
}
int minute(double serial) {
    return split(serial).seconds / 60 % 60;
}
int second(double serial) {
    return split(serial).seconds % 60;
}
double timeOfDay(double serial) {
    return static_cast<double>(split(serial).seconds) / secondsPerDay;
}
// Unlike raw serials, these counts run evenly across day zero, as the time is added on both sides:
// 1.25 gives 1800, and -1.25 gives -1440 + 360 = -1080.
long long wholeMinutes(double serial) {
    const Split s = split(serial);
    return s.day * (secondsPerDay / 60) + s.seconds / 60;
}

std::optional<int> day(const Value& v) {
    const auto d = toDate(v);
    return d ? std::optional<int>(day(*d)) : std::nullopt;
}
std::optional<int> month(const Value& v) {
    const auto d = toDate(v);
    return d ? std::optional<int>(month(*d)) : std::nullopt;
}
std::optional<int> year(const Value& v) {
    const auto d = toDate(v);
    return d ? std::optional<int>(year(*d)) : std::nullopt;
}
std::optional<int> dayOfWeek(const Value& v) {
    const auto d = toDate(v);
    return d ? std::optional<int>(dayOfWeek(*d)) : std::nullopt;
}

std::optional<double> parseDate(std::string_view text) {
    std::size_t i = 0;
    const auto date = readDate(text, i);
    if (!date) {
        return std::nullopt;
    }
    const long long dayNumber = serialDay(date->year, date->month, date->day);
    if (i == text.size()) {
        return static_cast<double>(dayNumber);
    }
    // A time must be set off from the year by a blank.
    if (!isBlank(text[i - 1])) {
        return std::nullopt;
    }
    const auto secs = readTime(text, i);
    if (!secs) {
        return std::nullopt;
    }
    return join(dayNumber, *secs);
}

std::optional<double> parseIsoDate(std::string_view text) {
    constexpr std::string_view shape = "dddd-dd-dd";
    if (text.size() != shape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // A 'd' in the shape stands for any digit; other characters must match exactly. Once this
        // loop has passed, field can read digits without checks, and makeDate is left to judge the
        // calendar.
        if (shape[i] == 'd' ? !isDigit(text[i]) : text[i] != shape[i]) {
            return std::nullopt;
        }
    }
    const auto field = [&](std::size_t at, std::size_t digits) {
        int v = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    return makeDate(field(0, 4), field(5, 2), field(8, 2));
}

std::optional<double> toDate(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Empty:
        return 0.0;
    case Value::Kind::Number:
    case Value::Kind::Date: {
        const double s = v.asNumber();
        // The bounds lie a full day outside minDay and maxDay and are themselves excluded, because
        // a fraction still belongs to its whole day: maxDay + 0.5 is noon on the last day.
        if (!std::isfinite(s) || s <= static_cast<double>(minDay) - 1 ||
            s >= static_cast<double>(maxDay) + 1) {
            return std::nullopt;
        }
        return s;
    }
    case Value::Kind::Text:
        return parseDate(v.asText());
    }
    return std::nullopt;
}

std::optional<double> parseTime(std::string_view text) {
    std::size_t i = 0;
    // A leading date is allowed and dropped.
    if (text.find('/') != std::string_view::npos) {
        // The dropped date must still be a real one, and a time must follow it: "2/30/1994 6:30
        // PM" and "1/31/1994" both give nothing.
        if (!readDate(text, i) || i == text.size() || !isBlank(text[i - 1])) {
            return std::nullopt;
        }
    }
    const auto secs = readTime(text, i);
    if (!secs) {
        return std::nullopt;
    }
    return static_cast<double>(*secs) / secondsPerDay;
}

std::optional<double> toTime(const Value& v) {
    // Text bypasses toDate, since parseDate would refuse a time without a date. An empty value
    // goes through toDate as day zero and gives midnight.
    if (v.isText()) {
        return parseTime(v.asText());
    }
    const auto d = toDate(v);
    return d ? std::optional<double>(timeOfDay(*d)) : std::nullopt;
}

std::string dateText(double serial) {
    const Split sp = split(serial);
    const Civil c = civilFromDays(sp.day + dayZeroFromEpoch);
    std::string out =
        std::to_string(c.month) + "/" + std::to_string(c.day) + "/" + std::to_string(c.year);
    if (sp.seconds != 0) {
        out += " " + clockText(sp.seconds, true);
    }
    return out;
}

std::optional<double> addToDate(std::string_view unit, int count, double serial) {
    if (!std::isfinite(serial) || serial <= static_cast<double>(minDay) - 1 ||
        serial >= static_cast<double>(maxDay) + 1) {
        return std::nullopt;
    }
    const double whole = std::trunc(serial);
    // The fraction is taken directly, not through split, so that the time of day is carried over
    // without rounding to seconds.
    const double fraction = std::fabs(serial - whole);
    const auto dayNumber = static_cast<long long>(whole);
    long long result = 0;
    if (equalsNoCase(unit, "yyyy") || equalsNoCase(unit, "m")) {
        // The long long factor keeps a large count of years from overflowing int.
        const long long months = equalsNoCase(unit, "m") ? count : 12LL * count;
        const Civil c = civilFromDays(dayNumber + dayZeroFromEpoch);
        // Months are counted from year 0, so a step across a year end needs no special case. For
        // 31 Jan 1994 plus one month, total is 23929, giving year 1994 and month 2, and the day is
        // cut from 31 to 28.
        const long long total = c.year * 12LL + (c.month - 1) + months;
        const long long ny = total >= 0 ? total / 12 : (total - 11) / 12;
        const int nm = static_cast<int>(total - ny * 12) + 1;
        // Tested while ny is still a long long, since a large count can give a year that does not
        // fit the int casts below.
        if (ny < minYear || ny > maxYear) {
            return std::nullopt;
        }
        const int nd = std::min(c.day, daysInMonth(static_cast<int>(ny), nm));
        result = serialDay(static_cast<int>(ny), nm, nd);
    } else if (equalsNoCase(unit, "y") || equalsNoCase(unit, "d")) {
        result = dayNumber + count;
    } else if (equalsNoCase(unit, "ww")) {
        result = dayNumber + 7LL * count;
    } else {
        return std::nullopt;
    }
    if (result < minDay || result > maxDay) {
        return std::nullopt;
    }
    // The fraction is joined by the sign of the new day, not the old one: -1.25 plus two days is
    // 1.25, where adding 2 to the serial would give 0.75.
    return joinFraction(result, fraction);
}

std::optional<Value> addToDate(std::string_view unit, int count, const Value& date) {
    const auto d = toDate(date);
    if (!d) {
        return std::nullopt;
    }
    const auto r = addToDate(unit, count, *d);
    return r ? std::optional<Value>(Value::date(*r)) : std::nullopt;
}

// ---- Now -------------------------------------------------------------------------------

void setTimeSource(TimeSource source) {
    timeSource() = std::move(source);
}

double systemTime() {
    // localtime_r reads the zone once; tzset looks at the zone file again
    // (one stat) and re-reads it when it was replaced, so that a running
    // clock follows a change of the system zone or of its data.
    tzset();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return 0;
    }
    // tm counts years from 1900 and months from 0. A leap second may be reported as 60, which
    // makeTime refuses; without the cap the clock would fall back to serial 0 for that second.
    const auto d = makeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
    return d.value_or(0);
}

Value now() {
    const TimeSource& source = timeSource();
    return Value::date(source ? source() : systemTime());
}

// Goes through now, so an installed source applies here as well, and the time is rounded to the
// nearest second.
std::string currentTimeText() {
    return clockText(split(now().asNumber()).seconds, false);
}

} // namespace builtins
