// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in functions handlers call: number <-> text conversions, dates
// and times, FormatValue, the sixteen-colour palette and text helpers.
//
// Everything here is locale-independent: numbers are read and written with
// std::from_chars / std::to_chars, month and day names are English. Dates
// are serial days since 30 December 1899 (day zero) with the time of day as
// the fraction; the range is 1 Jan 100 .. 31 Dec 9999, Gregorian throughout.
// Before day zero a serial's whole part is the day and the time is its
// distance from that whole part, so -1.25 is 29 Dec 1899 06:00.
//
// Functions that can meet input they cannot read return std::optional; the
// caller decides whether to skip the statement or to recover.
#pragma once

#include "runtime/value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace builtins {

using runtime::Value;

// ---- Numbers and text -------------------------------------------------------

// Number to text: at most 15 significant digits, shortest form, "-" for
// negatives, no trailing "." ("3"), a zero before the point ("0.5"); plain
// decimal for 1E-05 <= |x| < 1E+15, else exponent form ("1E+15", "2.5E-07").
// -0 gives "0"; infinities and NaN give "Infinity", "-Infinity", "NaN".
std::string displayText(double x);

// A single-precision value (a font size) by the same rules, with the
// shortest digits that read back as the same float: 8.3f gives "8.3".
std::string singleText(float x);

// displayText with one leading blank for zero and positive values (" 9").
std::string numberText(double x);

// Full numeric conversion: the whole text must be
//   blanks* "-"? digits* ("." digits*)? ([eE] [+-]? digits+)?
// with at least one digit before the exponent ("12.", "-0.", ".5", " 9",
// "2.5E-07"). Empty for anything else and for values beyond the range of a
// double; values below it read as (signed) zero.
std::optional<double> toNumber(std::string_view text);

// The number at the start of the text, in the same forms, leading blanks
// skipped, reading up to the first character that cannot continue it.
// 0 when there is none ("", "-", "abc"); never fails: overflow gives
// +-DBL_MAX, underflow zero.
double leadingNumber(std::string_view text);

// LeadingNumber for arithmetic: empty, where LeadingNumber gives +-DBL_MAX,
// when the number at the start lies beyond the range of a double.
std::optional<double> leadingNumberInRange(std::string_view text);

// ---- Arithmetic helpers -----------------------------------------------------

std::optional<double> squareRoot(double x); // empty for negative x and NaN
double absolute(double x);
double floorValue(double x); // Int: largest whole number not above x

// ---- Dates ------------------------------------------------------------------

inline constexpr int minYear = 100;
inline constexpr int maxYear = 9999;

// Serial of a calendar day; empty when the month lacks that day or the year
// is outside minYear..maxYear (no rollover: 2/30 is no date).
std::optional<double> makeDate(int year, int month, int day);
// With a time of day (hour 0..23, minute and second 0..59).
std::optional<double> makeDateTime(int year, int month, int day, int hour, int minute, int second);
// Time of day as a fraction of a day; empty for out-of-range fields.
std::optional<double> makeTime(int hour, int minute, int second);

bool isLeapYear(int year);            // Gregorian
int daysInMonth(int year, int month); // 0 for a month outside 1..12

// Parts of a serial (rounded to the nearest second first). Serials outside
// the date range are clamped into it.
int day(double serial);
int month(double serial);
int year(double serial);
int dayOfWeek(double serial); // 1 = Sunday .. 7 = Saturday
int hour(double serial);
int minute(double serial);
int second(double serial);
double timeOfDay(double serial); // the time part as a fraction in [0, 1)
// The minute a serial shows, counted from the serial 0: equal for two serials
// exactly when their year, month, day, hour and minute are.
long long wholeMinutes(double serial);

// The same for mixed values, read through toDate; empty when the value is
// no date.
std::optional<int> day(const Value& v);
std::optional<int> month(const Value& v);
std::optional<int> year(const Value& v);
std::optional<int> dayOfWeek(const Value& v);

// ParseDate of text: "m/d/yyyy" with blanks allowed before any field and at
// the end (" 2/1/ 1994"), month and day of one or two digits, the year as
// written (100..9999, no two-digit windowing), optionally followed by a time
// that parseTime reads ("1/31/1994 6:30:00 PM"). Empty for anything else,
// including days a month lacks ("2/29/1900").
std::optional<double> parseDate(std::string_view text);

// An ISO 8601 calendar date, exactly "yyyy-mm-dd" (four, two and two digits,
// nothing around them), with parseDate's years and days: "0100-01-01" ..
// "9999-12-31", no "2021-02-29". Empty for anything else. Not one of
// ParseDate's forms: only where a date comes from outside the program.
std::optional<double> parseIsoDate(std::string_view text);

// ParseDate of a mixed value: a date unchanged, nothing as day zero, a
// number in the date range as that serial, a text through parseDate.
std::optional<double> toDate(const Value& v);

// ParseTime: "h:mm", "h:mm:ss", "h AM", with blanks allowed around fields,
// and an optional AM/PM (any case, with or without a blank before it;
// hours 1..12 then, else 0..23): "6:30PM", "6:30 PM", "18:30", "12:00:00".
// A date in front ("1/31/1994 6:30 PM") is allowed and dropped. The result
// is the time of day as a fraction in [0, 1).
std::optional<double> parseTime(std::string_view text);

// ParseTime of a mixed value: a date's time part, a text through parseTime.
std::optional<double> toTime(const Value& v);

// A date as text: "m/d/yyyy", followed by " h:mm:ss AM/PM" only when the
// serial has a time of day (so it reads back through parseDate).
std::string dateText(double serial);

// AddToDate: unit "yyyy" (years), "m" (months), "y" or "d" (days), "ww"
// (weeks), case-insensitive. Month and year steps that land on a day the
// target month lacks give its last day (1/31 + 1 month = 2/28 or 2/29).
// The time of day is kept. Empty for an unknown unit or a result outside
// the date range.
std::optional<double> addToDate(std::string_view unit, int count, double serial);
std::optional<Value> addToDate(std::string_view unit, int count, const Value& date);

// ---- Now --------------------------------------------------------------------

// The local time as a serial date. Tests install a fixed source; an empty
// function restores the system clock.
using TimeSource = std::function<double()>;
void setTimeSource(TimeSource source);
double systemTime(); // the system clock's local time, whatever the source

Value now();                   // a date value of the source's time
std::string currentTimeText(); // the source's time of day, 24-hour "hh:mm:ss"

// ---- FormatValue ------------------------------------------------------------

// Date/time formats are read token by token (letters any case unless said):
//   d dd ddd dddd   day, two-digit day, "Mon", "Monday"
//   m mm mmm mmmm   month, two-digit month, "Jun", "June" ("MMM d" = "Jun 5")
//   yy yyyy         two- and four-digit year
//   h hh            hour (12-hour when AM/PM is in the format, else 24-hour)
//   n nn, or m mm right after h/hh   minute;  s ss  second
//   AM/PM am/pm     "AM"/"PM" (case as written)
//   w               weekday 1 = Sunday .. 7 = Saturday
// any other character is copied. Numeric formats are those made of 0 # . ,
// and %: "00%" gives the percentage with at least two digits ("07%",
// "88%", "100%"), rounded half away from zero; "0.00" two decimals.
// A value that the format's kind cannot read (a date format of a text that
// is no date, a numeric format of a text that is no number) gives empty.
// Examples: "MMM d", "h:mm AM/PM", "00%", "m/d/yyyy", "mmmm, yyyy", "w",
// "hh:mm:ss" (24-hour, "18:30:00").
std::optional<std::string> formatValue(const Value& value, std::string_view format);

// ---- Colours ----------------------------------------------------------------

// The sixteen-colour palette (red + 256 * green + 65536 * blue): 0 black,
// 1 blue 8388608, 2 green 32768, ... 7 white 12632256, 8 gray 8421504, ...
// 15 bright white 16777215. Empty outside 0..15.
std::optional<std::uint32_t> paletteColour(int index);

// ---- Text -------------------------------------------------------------------
// Positions count bytes and are 1-based.

// Position of the first `part` at or after `start`; 0 when absent or when
// start is beyond the text ("" is found at start).
std::size_t findText(std::string_view text, std::string_view part, std::size_t start = 1);
std::string headText(std::string_view text, std::size_t count); // first count bytes
std::string tailText(std::string_view text, std::size_t count); // last count bytes
// `count` bytes from `start` (start below 1 counts as 1; fewer at the end).
std::string subText(std::string_view text, std::size_t start,
                    std::size_t count = std::string_view::npos);
std::string trimEnd(std::string_view text); // without its trailing blanks
std::string repeatText(std::size_t times, std::string_view piece);

} // namespace builtins
