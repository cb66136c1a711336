// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/builtins.h"
#include "runtime/builtins_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace builtins {

using namespace detail;

namespace {

// ---- Number scanning ---------------------------------------------------------

// The longest number at `pos` in the forms toNumber accepts, blanks not
// included. `end == pos` when there is none.
struct NumberSpan {
    std::size_t end = 0;
    std::size_t mantissaEnd = 0; // where the exponent part starts (or end)
};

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
constexpr long long shownMaxMagnitude = 308;

// Whether the significant digits from `first` on (the point skipped) are at
// most those of the shown maximum, the magnitudes being equal.
bool atMostShownMax(std::string_view mantissa, std::size_t first) {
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
            exponent = std::min(exponent * 10 + (number[j] - '0'), 1'000'000'000LL);
        }
        if (expNegative) {
            exponent = -exponent;
        }
    }
    const long long magnitude = position + exponent;
    if (magnitude <= 0) {
        return {negative ? -0.0 : 0.0, Range::Ok};
    }
    if (magnitude == shownMaxMagnitude && atMostShownMax(number.substr(0, mantissaEnd), i)) {
        return {largest, Range::Ok};
    }
    return {largest, Range::Overflow};
}

} // namespace

// ---- Numbers and text ----------------------------------------------------------------

namespace {

// Lays out a scientific to_chars text ("d.ddde+XX") by the display rules.
std::string layoutNumber(std::string_view sci, bool negative) {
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
    std::from_chars(expText.data() + (expText[0] == '+' ? 1 : 0), expText.data() + expText.size(),
                    exponent);
    std::string out = negative ? "-" : "";
    const auto n = static_cast<int>(digits.size());
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            if (n <= exponent + 1) {
                out += digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
            } else {
                out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                       digits.substr(static_cast<std::size_t>(exponent + 1));
            }
        } else {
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
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::scientific);
    return layoutNumber(
        std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())), x < 0);
}

std::string numberText(double x) {
    std::string text = displayText(x);
    if (text[0] != '-') {
        text.insert(text.begin(), ' ');
    }
    return text;
}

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

double leadingNumber(std::string_view text) {
    const std::size_t start = skipBlanks(text, 0);
    const NumberSpan span = scanNumber(text, start);
    if (span.end == start) {
        return 0;
    }
    return convertNumber(text.substr(start, span.end - start), span.mantissaEnd - start).first;
}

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
    if (std::isnan(x) || x < 0) {
        return std::nullopt;
    }
    return std::sqrt(x);
}

double absolute(double x) {
    return std::fabs(x);
}

double floorValue(double x) {
    return std::floor(x);
}

} // namespace builtins
