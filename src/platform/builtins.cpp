/*
 * Turns numbers and dates into text and back, and does the calendar and string work around them. A
 * date is a double that counts days from 30 Dec 1899, its time of day a fraction pointing away
 * from zero: -1.25 is 6:00 on 29 Dec 1899. Text is read by small scanners that move an index
 * forward, while serials pass through split and civilFromDays before a field is shown. Bad input
 * gives an empty optional where the return type has one; the functions taking a plain serial clamp
 * it instead. The one thing that can change between calls is the time source behind now.
 */
#include "platform/builtins.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

namespace builtins {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
// Compares with the ASCII digits directly, so neither the locale nor a negative char can affect
// the answer.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The sizes are compared first, since std::equal would otherwise read past the end of a shorter b.
// tokenize relies on this near the end of a format, where its five-character piece comes out
// shorter.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// Returns s.size() when only blanks are left, so callers check the index before they read there.
std::size_t skipBlanks(std::string_view s, std::size_t i) {
    while (i < s.size() && isBlank(s[i])) {
        ++i;
    }
    return i;
}

// ---- Number scanning ---------------------------------------------------------

// The longest number at `pos` in the forms toNumber accepts, blanks not
// included. `end == pos` when there is none.
struct NumberSpan {
    // Both offsets count from the start of the scanned text, not from the number; callers subtract
    // the start before they call convertNumber.
    std::size_t end = 0;
    std::size_t mantissaEnd = 0; // where the exponent part starts (or end)
};

// Digits are counted on both sides of the point together, so "5." and ".5" are numbers while "-"
// and "." are not. A leading plus sign is not accepted.
NumberSpan scanNumber(std::string_view s, std::size_t pos) {
    std::size_t i = pos;
    if (i < s.size() && s[i] == '-') {
        ++i;
    }
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return {pos, pos};
    }
    // The span first ends at the mantissa and grows only if the exponent has a digit. In "12e" it
    // covers "12", so toNumber refuses the text for what is left over and leadingNumber gives 12.
    NumberSpan span{i, i};
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            ++j;
        }
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j])) {
                ++j;
            }
            span.end = j;
        }
    }
    return span;
}

enum class Range { Ok, Overflow };

// The largest double shows as 1.79769313486232E+308 (fifteen digits), a
// little above the double itself; every text up to that one must read back
// as the largest double, or a shown result could not be computed with.
constexpr std::string_view shownMaxDigits = "179769313486232";
// The power of ten of the first significant digit, the measure convertNumber works out for its
// input.
constexpr long long shownMaxMagnitude = 308;

// Whether the significant digits from `first` on (the point skipped) are at
// most those of the shown maximum, the magnitudes being equal.
bool atMostShownMax(std::string_view mantissa, std::size_t first) {
    // Counts the digits matched so far. The first one that differs decides; past the fifteenth
    // only zeros may follow, so 1.797693134862320 passes and 1.797693134862321 does not.
    std::size_t k = 0;
    for (std::size_t i = first; i < mantissa.size(); ++i) {
        const char c = mantissa[i];
        if (c == '.') {
            continue;
        }
        if (k < shownMaxDigits.size()) {
            if (c != shownMaxDigits[k]) {
                return c < shownMaxDigits[k];
            }
            ++k;
        } else if (c != '0') {
            return false;
        }
    }
    return true;
}

// Converts a span found by scanNumber. Values too small for a double become
// signed zero; too large ones report Overflow, except those the display
// rounds the largest double to.
std::pair<double, Range> convertNumber(std::string_view number, std::size_t mantissaEnd) {
    // from_chars takes no notice of the locale, so the point is always the decimal sign. Out of
    // range it leaves value as it was, which is why the digits are examined again below.
    double value = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                           std::chars_format::general);
    (void)ptr;
    if (ec == std::errc()) {
        return {value, Range::Ok};
    }
    // Out of range: overflow or underflow, told apart by the decimal
    // magnitude of the first significant digit.
    const bool negative = !number.empty() && number[0] == '-';
    const double largest =
        negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    bool found = false;
    long long position = 0; // digits before the point count up from 0
    std::size_t i = negative ? 1 : 0;
    std::size_t point = number.find('.');
    if (point == std::string_view::npos || point > mantissaEnd) {
        point = mantissaEnd;
    }
    // In "250" the point counts as standing at 3 and the 2 is at 0, which gives magnitude 2. In
    // ".05" the point is at 0 and the 5 at 2, which gives -2.
    for (; i < mantissaEnd; ++i) {
        if (number[i] == '.') {
            continue;
        }
        if (number[i] != '0') {
            // Digit index relative to the point: the first digit before it
            // has magnitude (point - i - 1), the first after it -1.
            position =
                static_cast<long long>(point) - static_cast<long long>(i) - (i < point ? 1 : 0);
            found = true;
            break;
        }
    }
    // Zeros alone make zero, whatever the exponent says.
    if (!found) {
        return {negative ? -0.0 : 0.0, Range::Ok};
    }
    long long exponent = 0;
    if (mantissaEnd < number.size()) {
        std::size_t j = mantissaEnd + 1;
        bool expNegative = false;
        if (number[j] == '+' || number[j] == '-') {
            expNegative = number[j] == '-';
            ++j;
        }
        for (; j < number.size(); ++j) {
            // The cap keeps a very long exponent from overflowing the sum, and is itself far
            // beyond what a double can hold.
            exponent = std::min(exponent * 10 + (number[j] - '0'), 1'000'000'000LL);
        }
        if (expNegative) {
            exponent = -exponent;
        }
    }
    const long long magnitude = position + exponent;
    // Only values out of range get this far, so the sign of the magnitude is enough: "1e-400" has
    // -400 and becomes zero, "1e400" goes on to the overflow cases.
    if (magnitude <= 0) {
        return {negative ? -0.0 : 0.0, Range::Ok};
    }
    // i still stands at the first significant digit, where the loop above stopped, and the
    // comparison has to start there.
    if (magnitude == shownMaxMagnitude && atMostShownMax(number.substr(0, mantissaEnd), i)) {
        return {largest, Range::Ok};
    }
    // The largest double goes along with the Overflow mark, so leadingNumber, which ignores the
    // mark, stops at that value.
    return {largest, Range::Overflow};
}

// ---- Serial dates ---------------------------------------------------------------

constexpr long long dayZeroFromEpoch = -25569; // 30 Dec 1899 relative to 1 Jan 1970
constexpr int secondsPerDay = 86400;

// Counts years from March, which puts the leap day at the end of the year, and in eras of 400
// years, each 146097 days long. 1 Jan 1970 is year 369 of era 4 and day 306 of its year: 4 *
// 146097 + 135080 - 719468 = 0. Nothing is checked here, so callers pass valid dates.
long long daysFromCivil(long long y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int year, month, day;
};

// The reverse of daysFromCivil. Day 0 becomes 719468, which is era 4 and day 135080 in it; that
// gives year 369, day 306, month 10 counted from March, and so 1 Jan 1970. The 146096 makes the
// division round down for days before the first era.
Civil civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

// Moves the count to day 0 at 30 Dec 1899, so 1 Jan 1900 is day 2. civilFromDays needs the shift
// undone, hence the dayZeroFromEpoch added at its calls.
long long serialDay(int y, int m, int d) {
    return daysFromCivil(y, m, d) - dayZeroFromEpoch;
}

// The first and last day allowed. split clamps to them, while toDate and addToDate refuse what
// lies outside.
const long long minDay = serialDay(minYear, 1, 1);
const long long maxDay = serialDay(maxYear, 12, 31);

// A serial split into its day and its time of day in whole seconds.
struct Split {
    long long day;
    int seconds;
};

// Never fails: NaN and infinity become day 0, and a serial beyond the limits is pulled in to the
// nearest one. The margin of 0.99999 day is 86399.136 seconds, which still rounds to the last
// second of that day.
Split split(double serial) {
    if (!std::isfinite(serial)) {
        serial = 0;
    }
    serial = std::clamp(serial, static_cast<double>(minDay) - 0.99999,
                        static_cast<double>(maxDay) + 0.99999);
    const double whole = std::trunc(serial);
    long long day = static_cast<long long>(whole);
    // The fraction counts forward from midnight whatever the sign, so 2.75 and -2.75 both give
    // 64800 seconds, 18:00.
    long long secs = std::llround(std::fabs(serial - whole) * secondsPerDay);
    // Rounding can reach a full day: 2.999999 comes to 86400 seconds and turns into day 3 at
    // midnight. The seconds thus stay below 86400, which the hour and clock texts count on.
    if (secs >= secondsPerDay) {
        secs -= secondsPerDay;
        day += serial < 0 ? -1 : 1;
    }
    day = std::clamp(day, minDay, maxDay);
    return {day, static_cast<int>(secs)};
}

// Puts together what split took apart. Before day 0 the fraction is taken away, so day -1 with
// 21600 seconds is -1.25.
double join(long long day, int seconds) {
    const double t = static_cast<double>(seconds) / secondsPerDay;
    return day >= 0 ? static_cast<double>(day) + t : static_cast<double>(day) - t;
}

// Takes the fraction as it is, so addToDate keeps parts of a second that join, with its whole
// seconds, could not carry.
double joinFraction(long long day, double fraction) {
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

constexpr std::array<std::string_view, 12> monthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> dayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

// 1 is Sunday and 7 Saturday. Day 0 gives (0 + 6) % 7 + 1 = 7, and 30 Dec 1899 was a Saturday. The
// second modulo lifts the negative remainders of earlier days.
int weekday(long long day) {
    return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

// Reads 1..maxDigits digits at i; advances i.
std::optional<int> readField(std::string_view s, std::size_t& i, std::size_t maxDigits) {
    std::size_t n = 0;
    int value = 0;
    while (i < s.size() && isDigit(s[i])) {
        // One digit too many fails the field and does not start the next one: "123" is no month.
        // The small widths also keep value far from overflowing.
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
    // Month, day, year, the year as written: no century is added to a short one. On success i
    // stands behind any blanks after the year, and parseDate and parseTime look back from there.
    int fields[3] = {0, 0, 0};
    const std::size_t widths[3] = {2, 2, 4};
    for (int f = 0; f < 3; ++f) {
        i = skipBlanks(s, i);
        const auto v = readField(s, i, widths[f]);
        if (!v) {
            return std::nullopt;
        }
        fields[f] = *v;
        i = skipBlanks(s, i);
        if (f < 2) {
            if (i >= s.size() || s[i] != '/') {
                return std::nullopt;
            }
            ++i;
        }
    }
    const int m = fields[0], d = fields[1], y = fields[2];
    // The month is tested before the day, and the day against the length of that month, so 2/30 is
    // refused in every year.
    if (y < minYear || y > maxYear || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) {
        return std::nullopt;
    }
    return DateParts{y, m, d};
}

// A time of day from i to the end of s, in seconds.
std::optional<int> readTime(std::string_view s, std::size_t i) {
    int fields[3] = {0, 0, 0};
    int count = 0;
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
        // Leaving by break skips the loop's own increment, so the field just read is counted here.
        // After the loop count is the number of fields found, 1 to 3.
        ++count;
        break;
    }
    i = skipBlanks(s, i);
    int ampm = 0; // 0 none, 1 AM, 2 PM
    if (i + 2 <= s.size() && lower(s[i + 1]) == 'm' && (lower(s[i]) == 'a' || lower(s[i]) == 'p')) {
        ampm = lower(s[i]) == 'a' ? 1 : 2;
        i = skipBlanks(s, i + 2);
    }
    // Nothing may follow the time, and a lone number is a time only with AM or PM: "5" is refused,
    // "5 PM" is 17:00.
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
        // The remainder turns 12 into 0 before the afternoon is added: 12:30 AM is 0:30 and 12:30
        // PM stays 12:30.
        h = h % 12 + (ampm == 2 ? 12 : 0);
    } else if (h > 23) {
        return std::nullopt;
    }
    return h * 3600 + m * 60 + sec;
}

// Pads but never cuts, so an exponent of 308 keeps its three digits in layoutNumber.
std::string twoDigits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

// Expects 0 to 86399 seconds, as split gives them. 45000 is "12:30:00 PM" or "12:30:00", and 0 is
// "12:00:00 AM" or "00:00:00".
std::string clockText(int seconds, bool twelveHour) {
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (!twelveHour) {
        return twoDigits(h) + ":" + twoDigits(m) + ":" + twoDigits(s);
    }
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return std::to_string(h12) + ":" + twoDigits(m) + ":" + twoDigits(s) + (h < 12 ? " AM" : " PM");
}

// Made on first use, so it is there whenever setTimeSource is called. While it is empty, now reads
// the system clock.
TimeSource& timeSource() {
    static TimeSource source;
    return source;
}

// ---- FormatValue -------------------------------------------------------------------

bool isNumericFormat(std::string_view format) {
    // A letter anywhere, even between quotes, makes the format one for dates. A true answer also
    // promises a 0 or # to formatNumber, which cuts the format at those characters without looking
    // again.
    bool placeholder = false;
    for (const char c : format) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            return false;
        }
        placeholder = placeholder || c == '0' || c == '#';
    }
    return placeholder;
}

std::optional<std::string> formatNumber(double x, std::string_view format) {
    if (!std::isfinite(x)) {
        return std::nullopt;
    }
    // What stands outside the placeholders is copied as it is. "$#,##0.00" has the prefix "$" and
    // the body "#,##0.00", and shows 1234.5 as "$1,234.50".
    const auto first = format.find_first_of("0#.");
    const auto last = format.find_last_of("0#.");
    const std::string_view prefix = format.substr(0, first);
    const std::string_view body = format.substr(first, last - first + 1);
    const std::string_view suffix = format.substr(last + 1);
    // Each percent sign multiplies by 100, wherever it stands, and is still shown: 0.256 with
    // "0.0%" gives "25.6%".
    const auto percents = static_cast<int>(std::count(format.begin(), format.end(), '%'));
    for (int i = 0; i < percents && std::isfinite(x); ++i) {
        x *= 100;
    }
    if (!std::isfinite(x)) {
        return std::nullopt;
    }
    const auto point = body.find('.');
    const std::string_view intPart = body.substr(0, point);
    const std::string_view fracPart =
        point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    const auto minInt = static_cast<std::size_t>(std::count(intPart.begin(), intPart.end(), '0'));
    const bool group = intPart.find(',') != std::string_view::npos;
    // maxFrac counts all places after the point, minFrac those up to the last 0. "0.0#" gives 2
    // and 1, so 2.5 shows as "2.5" and 2.25 in full.
    std::size_t maxFrac = 0, minFrac = 0;
    for (const char c : fracPart) {
        if (c == '0' || c == '#') {
            ++maxFrac;
            if (c == '0') {
                minFrac = maxFrac;
            }
        }
    }
    // With at most 30 places, the 309 digits before the point of the largest double still leave
    // room in the buffer of 400.
    maxFrac = std::min<std::size_t>(maxFrac, 30);
    minFrac = std::min(minFrac, maxFrac);
    // Half away from zero, as people round; only where the scaling is exact
    // enough to matter.
    if (std::fabs(x) < 1e15) {
        const double scale = std::pow(10.0, static_cast<double>(maxFrac));
        // 0.125 with "0.00" becomes 12.5, then 13, then 0.13; to_chars alone would settle this
        // exact tie on the even digit and give 0.12.
        x = std::round(x * scale) / scale;
    }
    // The sign is noted here and the digits are made from the absolute value, so that the minus
    // can go before the prefix: "-$5", not "$-5".
    const bool negative = x < 0;
    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x),
                                   std::chars_format::fixed, static_cast<int>(maxFrac));
    std::string digits(buf.data(), res.ptr);
    const auto dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    while (frac.size() > minFrac && frac.back() == '0') {
        frac.pop_back();
    }
    // Without a 0 before the point a lone zero is dropped: 0.5 with "#.##" shows as ".5".
    if (whole == "0" && minInt == 0) {
        whole.clear();
    }
    while (whole.size() < minInt) {
        whole.insert(whole.begin(), '0');
    }
    if (group) {
        // The index is signed, since a text shorter than three digits would wrap an unsigned one.
        // Working from the right leaves the positions still to come unmoved: "1234567" gets its
        // commas at 4 and then at 1.
        for (auto i = static_cast<long long>(whole.size()) - 3; i > 0; i -= 3) {
            whole.insert(static_cast<std::size_t>(i), 1, ',');
        }
    }
    std::string number = whole;
    if (!frac.empty()) {
        number += "." + frac;
    }
    // Text made only of zeros gets no minus sign: -0.001 with "0.00" shows as "0.00".
    const bool isZero = std::all_of(number.begin(), number.end(),
                                    [](char c) { return c == '0' || c == '.' || c == ','; });
    std::string out;
    if (negative && !isZero) {
        out += '-';
    }
    out += prefix;
    out += number;
    out += suffix;
    return out;
}

// The length of a run of one letter picks the kind: d, dd, ddd and dddd show 5 Jan 2024 as 5, 05,
// Fri and Friday. The minute kinds come from n, or from m beside an hour or a second.
enum class Tok {
    Literal,
    Day,
    Day2,
    DayShort,
    DayLong,
    Month,
    Month2,
    MonthShort,
    MonthLong,
    Year2,
    Year4,
    DayOfYear,
    Hour,
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    Weekday,
    WeekOfYear,
    AmPm
};

struct Token {
    Tok kind;
    std::string text; // literal text, or the AM/PM spelling
};

// Works in two passes: the first cuts the format into tokens, the second decides which m tokens
// are minutes, since that depends on the tokens on either side. Letters count in either case.
std::vector<Token> tokenize(std::string_view f) {
    std::vector<Token> out;
    auto literal = [&out](std::string_view t) {
        if (!out.empty() && out.back().kind == Tok::Literal) {
            out.back().text += t;
        } else {
            out.push_back({Tok::Literal, std::string(t)});
        }
    };
    std::size_t i = 0;
    while (i < f.size()) {
        const char c = lower(f[i]);
        // Tested before the runs, which would take the "m" for a month. The case of the first
        // letter alone decides between "am" and "AM" in the output.
        if (equalsNoCase(f.substr(i, 5), "am/pm")) {
            out.push_back({Tok::AmPm, f[i] == 'a' ? "ap" : "AP"});
            i += 5;
            continue;
        }
        // A backslash shows the next character as it is. One at the very end has nothing to
        // protect and falls through to be shown itself.
        if (f[i] == '\\' && i + 1 < f.size()) {
            literal(f.substr(i + 1, 1));
            i += 2;
            continue;
        }
        if (f[i] == '"') {
            const auto close = f.find('"', i + 1);
            // A quote that is never closed runs to the end of the format.
            const auto end = close == std::string_view::npos ? f.size() : close;
            literal(f.substr(i + 1, end - i - 1));
            i = end == f.size() ? end : end + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < f.size() && lower(f[i + run]) == c) {
            ++run;
        }
        std::size_t take = 0;
        Tok kind = Tok::Literal;
        switch (c) {
        case 'd':
            // What a long run has left over starts a token of its own: "ddddd" is read as "dddd"
            // and then "d".
            take = std::min<std::size_t>(run, 4);
            kind = std::array{Tok::Day, Tok::Day2, Tok::DayShort, Tok::DayLong}[take - 1];
            break;
        case 'm':
            take = std::min<std::size_t>(run, 4);
            kind = std::array{Tok::Month, Tok::Month2, Tok::MonthShort, Tok::MonthLong}[take - 1];
            break;
        case 'y':
            // There is no kind for three letters, so "yyy" gives the short year followed by the
            // day of the year.
            take = run >= 4 ? 4 : (run >= 2 ? 2 : 1);
            kind = take == 4 ? Tok::Year4 : (take == 2 ? Tok::Year2 : Tok::DayOfYear);
            break;
        case 'h':
            take = std::min<std::size_t>(run, 2);
            kind = take == 2 ? Tok::Hour2 : Tok::Hour;
            break;
        case 'n':
            take = std::min<std::size_t>(run, 2);
            kind = take == 2 ? Tok::Minute2 : Tok::Minute;
            break;
        case 's':
            take = std::min<std::size_t>(run, 2);
            kind = take == 2 ? Tok::Second2 : Tok::Second;
            break;
        case 'w':
            take = std::min<std::size_t>(run, 2);
            kind = take == 2 ? Tok::WeekOfYear : Tok::Weekday;
            break;
        default:
            literal(f.substr(i, 1));
            ++i;
            continue;
        }
        out.push_back({kind, {}});
        i += take;
    }
    // "m" and "mm" right after an hour or right before a second are minutes.
    Tok previous = Tok::Literal;
    for (std::size_t k = 0; k < out.size(); ++k) {
        Token& t = out[k];
        if (t.kind == Tok::Literal) {
            continue;
        }
        if (t.kind == Tok::Month || t.kind == Tok::Month2) {
            bool beforeSecond = false;
            // Only the next token that is not literal text counts, so the ":" in "mm:ss" does not
            // hide the second.
            for (std::size_t j = k + 1; j < out.size(); ++j) {
                if (out[j].kind != Tok::Literal) {
                    beforeSecond = out[j].kind == Tok::Second || out[j].kind == Tok::Second2;
                    break;
                }
            }
            if (previous == Tok::Hour || previous == Tok::Hour2 || beforeSecond) {
                t.kind = t.kind == Tok::Month ? Tok::Minute : Tok::Minute2;
            }
        }
        // Keeps the kind as decided, not as written. In "m/d/yyyy h:mm" the first m follows
        // nothing and stays a month, and the last follows the hour and becomes minutes.
        previous = t.kind;
    }
    return out;
}

std::string formatDate(double serial, std::string_view format) {
    const Split sp = split(serial);
    const Civil c = civilFromDays(sp.day + dayZeroFromEpoch);
    const auto tokens = tokenize(format);
    // One AM/PM anywhere in the format switches all its hours to the twelve-hour clock, those
    // before it included.
    const bool twelveHour = std::any_of(tokens.begin(), tokens.end(),
                                        [](const Token& t) { return t.kind == Tok::AmPm; });
    const int h = sp.seconds / 3600, mi = sp.seconds / 60 % 60, s = sp.seconds % 60;
    const int shownHour = twelveHour ? (h % 12 == 0 ? 12 : h % 12) : h;
    const int wd = weekday(sp.day);
    const long long jan1 = serialDay(c.year, 1, 1);
    // 1 Jan is day 1, as the week of the year below expects.
    const int dayOfYear = static_cast<int>(sp.day - jan1) + 1;
    std::string out;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Tok::Literal:
            out += t.text;
            break;
        case Tok::Day:
            out += std::to_string(c.day);
            break;
        case Tok::Day2:
            out += twoDigits(c.day);
            break;
        case Tok::DayShort:
            out += dayNames[static_cast<std::size_t>(wd - 1)].substr(0, 3);
            break;
        case Tok::DayLong:
            out += dayNames[static_cast<std::size_t>(wd - 1)];
            break;
        case Tok::Month:
            out += std::to_string(c.month);
            break;
        case Tok::Month2:
            out += twoDigits(c.month);
            break;
        case Tok::MonthShort:
            out += monthNames[static_cast<std::size_t>(c.month - 1)].substr(0, 3);
            break;
        case Tok::MonthLong:
            out += monthNames[static_cast<std::size_t>(c.month - 1)];
            break;
        case Tok::Year2:
            out += twoDigits(c.year % 100);
            break;
        case Tok::Year4:
            out += std::to_string(c.year);
            break;
        case Tok::DayOfYear:
            out += std::to_string(dayOfYear);
            break;
        case Tok::Hour:
            out += std::to_string(shownHour);
            break;
        case Tok::Hour2:
            out += twoDigits(shownHour);
            break;
        case Tok::Minute:
            out += std::to_string(mi);
            break;
        case Tok::Minute2:
            out += twoDigits(mi);
            break;
        case Tok::Second:
            out += std::to_string(s);
            break;
        case Tok::Second2:
            out += twoDigits(s);
            break;
        case Tok::Weekday:
            out += std::to_string(wd);
            break;
        case Tok::WeekOfYear:
            // Weeks begin on Sunday and week 1 is the one with 1 Jan. In 2024, which began on a
            // Monday (2), 6 Jan gives (6 + 2 - 2) / 7 + 1 = 1 and Sunday 7 Jan gives 2.
            out += std::to_string((dayOfYear + weekday(jan1) - 2) / 7 + 1);
            break;
        case Tok::AmPm:
            if (t.text == "AP") {
                // Goes by the hour of 0 to 23, since the shown one no longer tells morning from
                // afternoon.
                out += h < 12 ? "AM" : "PM";
            } else {
                out += h < 12 ? "am" : "pm";
            }
            break;
        }
    }
    return out;
}

} // namespace

// ---- Numbers and text ----------------------------------------------------------------

namespace {

// Lays out a scientific to_chars text ("d.ddde+XX") by the display rules.
std::string layoutNumber(std::string_view sci, bool negative) {
    // Only the digits are kept from the mantissa; a minus in the text is passed over and the sign
    // comes from the parameter. The text must have an exponent, so infinities and NaN are dealt
    // with in specialText first.
    const auto e = sci.find('e');
    std::string digits;
    for (const char c : sci.substr(0, e)) {
        if (isDigit(c)) {
            digits += c;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    int exponent = 0;
    const std::string_view expText = sci.substr(e + 1);
    // from_chars does not accept a leading plus, so it is stepped over.
    std::from_chars(expText.data() + (expText[0] == '+' ? 1 : 0), expText.data() + expText.size(),
                    exponent);
    std::string out = negative ? "-" : "";
    const auto n = static_cast<int>(digits.size());
    // Exponents from -5 to 14 are written out: 0.00001 stays as it is, 0.000001 becomes "1E-06"
    // and 1e15 becomes "1E+15".
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            // Digits "12" with exponent 3 are filled up to "1200"; "12345" with exponent 2 is
            // split into "123.45".
            if (n <= exponent + 1) {
                out += digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
            } else {
                out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                       digits.substr(static_cast<std::size_t>(exponent + 1));
            }
        } else {
            // Digits "25" with exponent -3 get two zeros after the point: "0.0025".
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        out += digits.substr(0, 1);
        if (n > 1) {
            out += "." + digits.substr(1);
        }
        out += exponent < 0 ? "E-" : "E+";
        out += twoDigits(std::abs(exponent));
    }
    return out;
}

std::optional<std::string> specialText(double x) {
    if (std::isnan(x)) {
        return "NaN";
    }
    if (std::isinf(x)) {
        return x < 0 ? "-Infinity" : "Infinity";
    }
    // Negative zero compares equal too, so it is shown without a sign.
    if (x == 0) {
        return "0";
    }
    return std::nullopt;
}

} // namespace

std::string displayText(double x) {
    if (auto special = specialText(x)) {
        return *special;
    }
    // Fifteen significant digits, then the shortest form of that rounding.
    std::array<char, 64> buf{};
    // 14 places after the first digit make fifteen in all, so 0.1 + 0.2 shows as "0.3".
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::scientific, 14);
    return layoutNumber(
        std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())), x < 0);
}

std::string singleText(float x) {
    if (auto special = specialText(x)) {
        return *special;
    }
    // The shortest digits that read back as the same float.
    std::array<char, 64> buf{};
    // The digits are made from the float itself. Widened to a double, 0.1f would show as
    // 0.100000001490116 and not as 0.1.
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::scientific);
    return layoutNumber(
        std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())), x < 0);
}

// A number without a minus gets a blank in its place: " 5" and "-5".
std::string numberText(double x) {
    std::string text = displayText(x);
    if (text[0] != '-') {
        text.insert(text.begin(), ' ');
    }
    return text;
}

// The whole text must be the number. Blanks may stand before it but not after: " 12" is 12, while
// "12 ", an empty text and "1e999" give nothing.
std::optional<double> toNumber(std::string_view text) {
    const std::size_t start = skipBlanks(text, 0);
    const NumberSpan span = scanNumber(text, start);
    if (span.end == start || span.end != text.size()) {
        return std::nullopt;
    }
    const auto [value, range] =
        convertNumber(text.substr(start, span.end - start), span.mantissaEnd - start);
    if (range == Range::Overflow) {
        return std::nullopt;
    }
    return value;
}

// Reads as far as the text is a number: "12abc" gives 12 and "abc" gives 0. Too large a number
// gives the largest double.
double leadingNumber(std::string_view text) {
    const std::size_t start = skipBlanks(text, 0);
    const NumberSpan span = scanNumber(text, start);
    if (span.end == start) {
        return 0;
    }
    return convertNumber(text.substr(start, span.end - start), span.mantissaEnd - start).first;
}

// Differs from leadingNumber only for a number too large, which is reported with an empty result.
std::optional<double> leadingNumberInRange(std::string_view text) {
    const std::size_t start = skipBlanks(text, 0);
    const NumberSpan span = scanNumber(text, start);
    if (span.end == start) {
        return 0;
    }
    const auto [value, range] =
        convertNumber(text.substr(start, span.end - start), span.mantissaEnd - start);
    if (range == Range::Overflow) {
        return std::nullopt;
    }
    return value;
}

// ---- Arithmetic helpers ------------------------------------------------------------

std::optional<double> squareRoot(double x) {
    // NaN needs its own test, because it is not less than zero.
    if (std::isnan(x) || x < 0) {
        return std::nullopt;
    }
    return std::sqrt(x);
}

double absolute(double x) {
    return std::fabs(x);
}

// Rounds towards minus infinity, so -2.5 gives -3.
double floorValue(double x) {
    return std::floor(x);
}

// ---- Dates -----------------------------------------------------------------------------

bool isLeapYear(int y) {
    // Centuries are leap years only when 400 divides them: 2000 was one, 1900 was not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month that does not exist has 0 days, so no day can pass a check against it.
    if (m < 1 || m > 12) {
        return 0;
    }
    return m == 2 && isLeapYear(y) ? 29 : lengths[static_cast<std::size_t>(m - 1)];
}

// A day that does not exist is refused and not carried into the next month: 31 April gives
// nothing, not 1 May.
std::optional<double> makeDate(int y, int m, int d) {
    if (y < minYear || y > maxYear || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) {
        return std::nullopt;
    }
    return static_cast<double>(serialDay(y, m, d));
}

// Gives a fraction of a day from 0 up to just below 1; 18:00:00 is 0.75.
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
    // Not a plain sum: before day 0 the time has to be taken away, so 6:00 on 29 Dec 1899 is
    // -1.25.
    return joinFraction(static_cast<long long>(*date), *time);
}

// This and the other readers of a plain serial always give an answer, since split clamps: NaN
// reads as 30 Dec 1899. The overloads for a Value go through toDate and can refuse.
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
// Hour, minute and second come from the same rounding to whole seconds, so they agree with one
// another.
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

// Reads "1/5/2024" as 45296 and "1/5/2024 18:00" as 45296.75. readDate has already passed the
// blanks after the year, so the character before i shows whether there was one.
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

// Stricter than parseDate: exactly ten characters, without blanks or short fields, so "2024-1-5"
// is refused. makeDate then checks that the day exists.
std::optional<double> parseIsoDate(std::string_view text) {
    constexpr std::string_view shape = "dddd-dd-dd";
    if (text.size() != shape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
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

// An empty value counts as day 0. Text has to be written as a date, so "45296" gives nothing
// although the number 45296 is accepted.
std::optional<double> toDate(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Empty:
        return 0.0;
    case Value::Kind::Number:
    case Value::Kind::Date: {
        const double s = v.asNumber();
        // The limits are one day wider than the days themselves and not included, which lets the
        // last day keep its time of day.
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
        // The date must be valid even though it is dropped, and a time must follow it after a
        // blank.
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

// Text goes to parseTime directly, because toDate would refuse a bare "18:00".
std::optional<double> toTime(const Value& v) {
    if (v.isText()) {
        return parseTime(v.asText());
    }
    const auto d = toDate(v);
    return d ? std::optional<double>(timeOfDay(*d)) : std::nullopt;
}

// The time is added only when it is not midnight: 45296 gives "1/5/2024" and 45296.75 gives
// "1/5/2024 6:00:00 PM". parseDate can read both.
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

// Adds years (yyyy), months (m), days (y or d) or weeks (ww), in either case; another unit gives
// nothing. The time of day is set aside first and put back unchanged.
std::optional<double> addToDate(std::string_view unit, int count, double serial) {
    if (!std::isfinite(serial) || serial <= static_cast<double>(minDay) - 1 ||
        serial >= static_cast<double>(maxDay) + 1) {
        return std::nullopt;
    }
    const double whole = std::trunc(serial);
    const double fraction = std::fabs(serial - whole);
    const auto dayNumber = static_cast<long long>(whole);
    long long result = 0;
    if (equalsNoCase(unit, "yyyy") || equalsNoCase(unit, "m")) {
        // Counted in long long, since twelve times a large count would not fit an int.
        const long long months = equalsNoCase(unit, "m") ? count : 12LL * count;
        const Civil c = civilFromDays(dayNumber + dayZeroFromEpoch);
        // Months counted from year 0. One month back from January 2024 is 24288 - 1 = 24287, which
        // is year 2023 with 11 left over, so December. The other branch of the next line rounds
        // down for negative totals.
        const long long total = c.year * 12LL + (c.month - 1) + months;
        const long long ny = total >= 0 ? total / 12 : (total - 11) / 12;
        const int nm = static_cast<int>(total - ny * 12) + 1;
        // Tested while the year is still a long long, before it is narrowed to an int.
        if (ny < minYear || ny > maxYear) {
            return std::nullopt;
        }
        // A day the new month lacks becomes its last one: 31 Jan 2024 plus one month is 29 Feb
        // 2024.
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
    // The fraction follows the sign of the new day: -1.25 plus 3 days is 2.25, still 6:00.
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
    // Setting an empty function brings the system clock back.
    timeSource() = std::move(source);
}

double systemTime() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return 0;
    }
    // tm_sec can be 60 in a leap second, which makeTime would refuse, so it is held at 59.
    const auto d = makeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
    return d.value_or(0);
}

Value now() {
    const TimeSource& source = timeSource();
    return Value::date(source ? source() : systemTime());
}

// Uses the 24-hour clock with leading zeros, such as "09:05:00".
std::string currentTimeText() {
    return clockText(split(now().asNumber()).seconds, false);
}

// ---- FormatValue --------------------------------------------------------------------------

std::optional<std::string> formatValue(const Value& value, std::string_view format) {
    if (format.empty()) {
        return value.toText();
    }
    // Decides between the two kinds of format: "0.00" asks for a number, "m/d/yyyy" for a date. A
    // format with neither letters nor placeholders is treated as one for dates.
    if (isNumericFormat(format)) {
        const auto x = value.toNumber();
        if (!x) {
            return std::nullopt;
        }
        return formatNumber(*x, format);
    }
    const auto d = toDate(value);
    if (!d) {
        return std::nullopt;
    }
    return formatDate(*d, format);
}

// ---- Colours -----------------------------------------------------------------------------

std::optional<std::uint32_t> paletteColour(int index) {
    static constexpr std::array<std::uint32_t, 16> palette = {
        0,       8388608,  32768, 8421376,  128, 8388736,  32896, 12632256,
        8421504, 16711680, 65280, 16776960, 255, 16711935, 65535, 16777215};
    // Checked before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index > 15) {
        return std::nullopt;
    }
    return palette[static_cast<std::size_t>(index)];
}

// ---- Text ----------------------------------------------------------------------------------

std::size_t findText(std::string_view text, std::string_view part, std::size_t start) {
    // Positions count from 1 and 0 means not found: looking for "an" in "banana" from 3 gives 4. A
    // start of 0 is taken as 1.
    if (start < 1) {
        start = 1;
    }
    if (start > text.size() + 1) {
        return 0;
    }
    const auto pos = text.find(part, start - 1);
    return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string headText(std::string_view text, std::size_t count) {
    return std::string(text.substr(0, count));
}

// The smaller of the two lengths keeps the subtraction from wrapping when count is longer than the
// text, which is then returned whole.
std::string tailText(std::string_view text, std::size_t count) {
    return std::string(text.substr(text.size() - std::min(count, text.size())));
}

std::string subText(std::string_view text, std::size_t start, std::size_t count) {
    if (start < 1) {
        start = 1;
    }
    // Past the end the result is empty; without this test substr could throw. From 2, three
    // characters of "abcdef" are "bcd".
    if (start > text.size()) {
        return {};
    }
    return std::string(text.substr(start - 1, count));
}

// Removes spaces only; a tab at the end stays. Text of spaces alone becomes empty.
std::string trimEnd(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string repeatText(std::size_t times, std::string_view piece) {
    std::string out;
    // Reserves the full length at once, so the loop does not have to grow the text step by step.
    out.reserve(times * piece.size());
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

} // namespace builtins
