// SPDX-License-Identifier: GPL-3.0-or-later
// Mixed values keep what was assigned; conversions happen only on request.
#include "runtime/builtins.h"
#include "runtime/value.h"

#include <optional>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

namespace {

using runtime::Value;

// Flags and characters do not silently become numbers.
static_assert(!std::is_constructible_v<Value, bool>);
// Without this rule a char would promote to int, and 'A' would be stored as the number 65.
static_assert(!std::is_constructible_v<Value, char>);
// Convertible, not merely constructible: these constructors must stay non-explicit so that plain
// numbers and literals can be passed where a Value is expected.
static_assert(std::is_convertible_v<int, Value> && std::is_convertible_v<float, Value>);
static_assert(std::is_convertible_v<const char*, Value>);

TEST(Value, KeepsWhatWasAssigned) {
    const struct {
        Value value;
        Value::Kind kind;
        const char* text;
        // Empty optional where toNumber finds no number, as for "-"; an empty Value does convert,
        // to 0.
        std::optional<double> number;
    } cases[] = {
        {Value(), Value::Kind::Empty, "", 0},
        {Value(3), Value::Kind::Number, "3", 3},
        {Value(-0.25), Value::Kind::Number, "-0.25", -0.25},
        {Value("5."), Value::Kind::Text, "5.", 5}, // text stays text: "5." not "5"
        {Value(" 9"), Value::Kind::Text, " 9", 9},
        {Value("-"), Value::Kind::Text, "-", std::nullopt}, // no number, but a fine text
        {Value(std::string("12.")), Value::Kind::Text, "12.", 12},
        {Value::date(0), Value::Kind::Date, "12/30/1899", 0},
        {Value::date(34365), Value::Kind::Date, "1/31/1994", 34365},
        {Value::date(34365.75), Value::Kind::Date, "1/31/1994 6:00:00 PM", 34365.75},
    };
    // Dates count days from 12/30/1899 with the time as the fraction: 34365.75 is 1/31/1994 plus
    // three quarters of a day, 6 PM. A whole number shows no time.
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.kind(), c.kind) << c.text;
        EXPECT_EQ(c.value.toText(), c.text);
        EXPECT_EQ(c.value.toNumber(), c.number) << c.text;
    }
}

// The as- accessors read what is stored and convert nothing: text "7" gives 0 here, though
// toNumber would read 7. A date is stored as a number, so asNumber returns its 2.5.
TEST(Value, AccessorsOfOtherKindsGiveNeutralValues) {
    EXPECT_EQ(Value("7").asNumber(), 0);
    EXPECT_EQ(Value(7).asText(), "");
    EXPECT_EQ(Value::date(2.5).asNumber(), 2.5);
    EXPECT_EQ(Value("x").asText(), "x");
}

// The kind counts even where the conversions agree: Value() and Value(0) both give 0 from
// toNumber, yet they differ.
TEST(Value, EqualityComparesKindAndContent) {
    EXPECT_EQ(Value(3), Value(3.0));
    EXPECT_NE(Value(3), Value("3"));
    EXPECT_NE(Value(0), Value::date(0));
    EXPECT_NE(Value(), Value(0));
    EXPECT_EQ(Value("a"), Value(std::string_view("a")));
}

// Two numbers are joined as text, never added: 0.5 and -2 give "0.5-2". An empty side contributes
// nothing.
TEST(Value, JoinUsesTheDisplayConversionOfBothSides) {
    const struct {
        Value left, right;
        const char* joined;
    } cases[] = {
        {Value(3), Value("/1/"), "3/1/"}, {Value(" 3"), Value(1994), " 31994"},
        {Value(), Value("x"), "x"},       {Value::date(0), Value("!"), "12/30/1899!"},
        {Value(0.5), Value(-2), "0.5-2"},
    };
    for (const auto& c : cases) {
        const Value joined = runtime::join(c.left, c.right);
        EXPECT_TRUE(joined.isText());
        EXPECT_EQ(joined.asText(), c.joined);
    }
}

// The picker builds month/day/year text from numbers and reads it back.
TEST(Value, MonthDayYearTextBuiltByJoinReadsAsADate) {
    // The inner joins give "2/" and "28/", then "2/28/", and the year comes last. Month and day
    // carry no leading zeros, and toDate has to accept that.
    const Value text = runtime::join(
        runtime::join(runtime::join(Value(2), Value("/")), runtime::join(Value(28), Value("/"))),
        Value(1994));
    EXPECT_EQ(text.asText(), "2/28/1994");
    EXPECT_EQ(builtins::toDate(text), builtins::makeDate(1994, 2, 28));
}

} // namespace
