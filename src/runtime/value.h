// SPDX-License-Identifier: GPL-3.0-or-later
// Mixed values: what event handlers compute with. A value holds nothing, a
// number, a date or a text, and keeps exactly what was assigned until
// arithmetic asks for a number (toNumber) or display asks for a text (toText).
// The conversions themselves live in builtins.h; this file only carries the
// value. Plain C++, no Qt: the calculator engine and the calendars use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace runtime {

// Flags are not values, and a char is more likely meant as text.
template <class T>
concept NumberType =
    std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

class Value {
  public:
    enum class Kind { Empty, Number, Date, Text };

    // Unassigned: reads as 0 for arithmetic, as day zero (30 Dec 1899) for
    // dates and as "" for text.
    Value() noexcept = default;

    // Any arithmetic type but bool and the character types makes a number.
    template <NumberType T> Value(T number) noexcept : data_(static_cast<double>(number)) {}
    Value(bool) = delete;

    Value(std::string text) : data_(std::move(text)) {}
    Value(std::string_view text) : data_(std::string(text)) {}
    Value(const char* text) : data_(std::string(text)) {}

    // A date: serial days since 30 December 1899, time of day as the
    // fraction (see builtins.h for negative serials).
    static Value date(double serial) noexcept;

    Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
    bool isEmpty() const noexcept { return kind() == Kind::Empty; }
    bool isNumber() const noexcept { return kind() == Kind::Number; }
    bool isDate() const noexcept { return kind() == Kind::Date; }
    bool isText() const noexcept { return kind() == Kind::Text; }

    // The stored number, or the serial of a date; 0 for any other kind.
    double asNumber() const noexcept;
    // The stored text; "" for any other kind (use toText() to convert).
    const std::string& asText() const noexcept;

    // Display conversion: a text unchanged, a number as builtins::displayText,
    // a date as builtins::dateText, nothing as "".
    std::string toText() const;

    // Full numeric conversion: a number or a date's serial unchanged, nothing
    // as 0, a text through builtins::toNumber (empty when it is no number).
    std::optional<double> toNumber() const;

    // Same kind and same content (texts compared byte for byte).
    friend bool operator==(const Value&, const Value&) = default;

  private:
    struct DateSerial {
        double serial = 0;
        friend bool operator==(const DateSerial&, const DateSerial&) = default;
    };
    explicit Value(DateSerial d) noexcept : data_(d) {}

    std::variant<std::monostate, double, DateSerial, std::string> data_;
};

// The & operator of handlers: both sides by display conversion, joined.
Value join(const Value& left, const Value& right);

} // namespace runtime
