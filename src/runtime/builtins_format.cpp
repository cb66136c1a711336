// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/builtins.h"
#include "runtime/builtins_internal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace builtins {

using namespace detail;

namespace {

// ---- FormatValue -------------------------------------------------------------------

bool isNumericFormat(std::string_view format) {
    // One ASCII letter anywhere, even inside quotes, rules a format out as numeric. Without
    // letters it still needs a 0 or #, so "0.00%" is numeric while "yyyy" and "/" go on to
    // formatDate.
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
    // isNumericFormat has already found a 0 or #, so neither search can fail. The body runs from
    // the first to the last of "0#."; text outside it is copied unchanged, so "$#,##0 %" has
    // prefix "$" and suffix " %".
    const auto first = format.find_first_of("0#.");
    const auto last = format.find_last_of("0#.");
    const std::string_view prefix = format.substr(0, first);
    const std::string_view body = format.substr(first, last - first + 1);
    const std::string_view suffix = format.substr(last + 1);
    const auto percents = static_cast<int>(std::count(format.begin(), format.end(), '%'));
    // Each percent sign scales by 100 while the sign itself stays in the output: 0.25 under "0%"
    // gives 25%. A huge value can overflow here, hence the second finiteness check.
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
    std::size_t maxFrac = 0, minFrac = 0;
    // maxFrac counts all fraction placeholders and minFrac is the position of the last 0, so
    // ".0#0#" shows three to four decimals.
    for (const char c : fracPart) {
        if (c == '0' || c == '#') {
            ++maxFrac;
            if (c == '0') {
                minFrac = maxFrac;
            }
        }
    }
    // A double has up to 309 integer digits; with the point and 30 decimals that still fits the
    // 400-character buffer, so to_chars cannot run out of room.
    maxFrac = std::min<std::size_t>(maxFrac, 30);
    minFrac = std::min(minFrac, maxFrac);
    // Half away from zero, as people round; only where the scaling is exact
    // enough to matter.
    if (std::fabs(x) < 1e15) {
        // to_chars alone would round an exact tie to even, turning 2.5 under "0" into 2; rounding
        // first gives 3.
        const double scale = std::pow(10.0, static_cast<double>(maxFrac));
        x = std::round(x * scale) / scale;
    }
    const bool negative = x < 0;
    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x),
                                   std::chars_format::fixed, static_cast<int>(maxFrac));
    std::string digits(buf.data(), res.ptr);
    const auto dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    // to_chars wrote maxFrac decimals. Zeros beyond minFrac came from # placeholders and are
    // dropped: 1.5 under "0.0##" goes from 1.500 to 1.5.
    while (frac.size() > minFrac && frac.back() == '0') {
        frac.pop_back();
    }
    // With no 0 before the point, a lone zero disappears: 0.5 under "#.##" shows as .5, and 0
    // under "#" leaves no digits.
    if (whole == "0" && minInt == 0) {
        whole.clear();
    }
    // Padding comes before grouping so that added zeros are grouped too: 7 under "0,000" becomes
    // 0007, then 0,007.
    while (whole.size() < minInt) {
        whole.insert(whole.begin(), '0');
    }
    if (group) {
        // Working from the right keeps the positions still to come valid: 1234567 gets commas at
        // 4, then 1. The index is signed because short numbers start at zero or below and must
        // skip the loop.
        for (auto i = static_cast<long long>(whole.size()) - 3; i > 0; i -= 3) {
            whole.insert(static_cast<std::size_t>(i), 1, ',');
        }
    }
    std::string number = whole;
    if (!frac.empty()) {
        number += "." + frac;
    }
    // The sign is written only if some nonzero digit shows, and it goes ahead of the prefix: -5
    // under "$0" gives -$5. An empty number counts as zero.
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

// The kinds of piece a date format breaks into. Month and Month2 are provisional until the last
// pass of tokenize, which may turn them into minutes.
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

// Works in two passes: the first cuts the format into tokens by letter runs, the second settles
// whether m means month or minute from its neighbours.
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
        // Tested before the letter runs, or its m would be read as a month. The case of the first
        // letter decides the case of the whole marker.
        if (equalsNoCase(f.substr(i, 5), "am/pm")) {
            out.push_back({Tok::AmPm, f[i] == 'a' ? "ap" : "AP"});
            i += 5;
            continue;
        }
        // A backslash makes the next character literal, so "\d" prints d. One at the very end has
        // nothing to escape and prints as itself.
        if (f[i] == '\\' && i + 1 < f.size()) {
            literal(f.substr(i + 1, 1));
            i += 2;
            continue;
        }
        if (f[i] == '"') {
            const auto close = f.find('"', i + 1);
            // An unclosed quote runs to the end of the format. The closing quote, if present, is
            // skipped.
            const auto end = close == std::string_view::npos ? f.size() : close;
            literal(f.substr(i + 1, end - i - 1));
            i = end == f.size() ? end : end + 1;
            continue;
        }
        // Runs ignore case. Each kind takes at most its longest form and the rest is scanned
        // again, so "ddddd" is DayLong followed by Day.
        std::size_t run = 1;
        while (i + run < f.size() && lower(f[i + run]) == c) {
            ++run;
        }
        std::size_t take = 0;
        Tok kind = Tok::Literal;
        switch (c) {
        case 'd':
            take = std::min<std::size_t>(run, 4);
            kind = std::array{Tok::Day, Tok::Day2, Tok::DayShort, Tok::DayLong}[take - 1];
            break;
        case 'm':
            take = std::min<std::size_t>(run, 4);
            kind = std::array{Tok::Month, Tok::Month2, Tok::MonthShort, Tok::MonthLong}[take - 1];
            break;
        case 'y':
            // Three letters have no form of their own: "yyy" becomes Year2 and then DayOfYear.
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
    // Literals between tokens are ignored, so "hh:mm" and "mm:ss" both give minutes while "mm/dd"
    // stays a month. Three or four m's are not touched.
    for (std::size_t k = 0; k < out.size(); ++k) {
        Token& t = out[k];
        if (t.kind == Tok::Literal) {
            continue;
        }
        if (t.kind == Tok::Month || t.kind == Tok::Month2) {
            bool beforeSecond = false;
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
        // Stores the kind after any change, so in "h:m m" the second m follows a minute, not an
        // hour, and remains a month.
        previous = t.kind;
    }
    return out;
}

std::string formatDate(double serial, std::string_view format) {
    const Split sp = split(serial);
    // Serial day 0 is 30 Dec 1899, so the offset moves to days from 1 Jan 1970: serial 25569
    // becomes 0.
    const Civil c = civilFromDays(sp.day + dayZeroFromEpoch);
    const auto tokens = tokenize(format);
    // The whole format is searched first because the marker may come after the hour it affects.
    const bool twelveHour = std::any_of(tokens.begin(), tokens.end(),
                                        [](const Token& t) { return t.kind == Tok::AmPm; });
    const int h = sp.seconds / 3600, mi = sp.seconds / 60 % 60, s = sp.seconds % 60;
    // The 12-hour clock has no 0: hours 0 and 12 both show as 12, and 13 shows as 1.
    const int shownHour = twelveHour ? (h % 12 == 0 ? 12 : h % 12) : h;
    // Runs from 1 for Sunday, hence the wd - 1 when indexing dayNames.
    const int wd = weekday(sp.day);
    const long long jan1 = serialDay(c.year, 1, 1);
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
            // Week 1 holds 1 January and weeks begin on Sunday. If 1 January is a Saturday (7),
            // day 1 gives 6 / 7 + 1 = 1 and day 2 gives 7 / 7 + 1 = 2.
            out += std::to_string((dayOfYear + weekday(jan1) - 2) / 7 + 1);
            break;
        case Tok::AmPm:
            if (t.text == "AP") {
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

// ---- FormatValue --------------------------------------------------------------------------

std::optional<std::string> formatValue(const Value& value, std::string_view format) {
    if (format.empty()) {
        return value.toText();
    }
    if (isNumericFormat(format)) {
        const auto x = value.toNumber();
        if (!x) {
            return std::nullopt;
        }
        return formatNumber(*x, format);
    }
    // Whatever is not numeric is treated as a date format; a value that toDate cannot convert
    // yields no text.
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

} // namespace builtins
