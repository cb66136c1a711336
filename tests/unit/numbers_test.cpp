// SPDX-License-Identifier: GPL-3.0-or-later
// Number <-> text conversions: display text, NumberText, the full numeric
// conversion and LeadingNumber, and their independence of the locale.
#include "runtime/builtins.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

struct TextCase {
    double value;
    const char* display;
    const char* number;
};

const TextCase textCases[] = {
    {0, "0", " 0"},
    {-0.0, "0", " 0"},
    {3, "3", " 3"},
    {9, "9", " 9"},
    {-3, "-3", "-3"},
    {0.5, "0.5", " 0.5"},
    {-0.25, "-0.25", "-0.25"},
    {6.25, "6.25", " 6.25"},
    {8.25, "8.25", " 8.25"},
    {12632256, "12632256", " 12632256"},
    {-1234.5678, "-1234.5678", "-1234.5678"},
    {0.1 + 0.2, "0.3", " 0.3"}, // rounded to 15 significant digits
    {1.0 / 3, "0.333333333333333", " 0.333333333333333"},
    {2.0 / 3, "0.666666666666667", " 0.666666666666667"},
    {1.4142135623730951, "1.4142135623731", " 1.4142135623731"}, // trailing 0 dropped
    {999999999999999, "999999999999999", " 999999999999999"},
    {1e15, "1E+15", " 1E+15"},
    {-1e15, "-1E+15", "-1E+15"},
    {9999999999999999.0, "1E+16", " 1E+16"}, // rounds up into exponent form
    {123456789012345678.0, "1.23456789012346E+17", " 1.23456789012346E+17"},
    {0.00001, "0.00001", " 0.00001"},
    {0.000012345, "0.000012345", " 0.000012345"},
    {0.0000099999999999999995, "0.00001", " 0.00001"},
    {0.000001, "1E-06", " 1E-06"},
    {2.5e-7, "2.5E-07", " 2.5E-07"},
    {-2.5e-7, "-2.5E-07", "-2.5E-07"},
    {1.5e300, "1.5E+300", " 1.5E+300"},
    {5e-324, "4.94065645841247E-324", " 4.94065645841247E-324"},
    {std::numeric_limits<double>::infinity(), "Infinity", " Infinity"},
    {-std::numeric_limits<double>::infinity(), "-Infinity", "-Infinity"},
    {std::numeric_limits<double>::quiet_NaN(), "NaN", " NaN"},
};

TEST(NumberText, DisplayAndNumberTextTable) {
    for (const auto& c : textCases) {
        EXPECT_EQ(builtins::displayText(c.value), c.display) << c.display;
        EXPECT_EQ(builtins::numberText(c.value), c.number) << c.display;
    }
}

TEST(NumberText, SinglePrecisionUsesItsOwnShortestDigits) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {8.25f, "8.25"}, {8.3f, "8.3"}, {9.75f, "9.75"}, {13.5f, "13.5"},  {6.0f, "6"},
        {24.0f, "24"},   {0.1f, "0.1"}, {-1.0f, "-1"},   {1e20f, "1E+20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(builtins::singleText(c.value), c.text) << c.text;
    }
}

struct ParseCase {
    const char* text;
    std::optional<double> full; // empty: the full conversion must fail
    double leading;
};

const ParseCase parseCases[] = {
    {"0.", 0, 0},
    {"12.", 12, 12},
    {"-0.", -0.0, -0.0},
    {"5.", 5, 5},
    {"53.2", 53.2, 53.2},
    {"-0.5", -0.5, -0.5},
    {".5", 0.5, 0.5},
    {" 9", 9, 9},
    {"   9", 9, 9},
    {" 6.25", 6.25, 6.25},
    {"-3", -3, -3},
    {"00012", 12, 12},
    {"1E+15", 1e15, 1e15},
    {"2.5E-07", 2.5e-7, 2.5e-7},
    {"1e5", 1e5, 1e5},
    {"1.79769313486231E+308", 1.79769313486231e308, 1.79769313486231e308},
    {"1E-400", 0, 0},                       // below the range: zero
    {"0.0000000000001E+310", 1e297, 1e297}, // magnitude from digits and exponent together
    {"", std::nullopt, 0},
    {" ", std::nullopt, 0},
    {"-", std::nullopt, 0},
    {".", std::nullopt, 0},
    {"-.", std::nullopt, 0},
    {"abc", std::nullopt, 0},
    {"+5", std::nullopt, 0},
    {"--5", std::nullopt, 0},
    {"- 5", std::nullopt, 0},
    {"1.2.3", std::nullopt, 1.2},
    {"1e", std::nullopt, 1},
    {"1e+", std::nullopt, 1},
    {"1E5x", std::nullopt, 1e5},
    {"12abc", std::nullopt, 12},
    {"16777215 white", std::nullopt, 16777215},
    {"9 ", std::nullopt, 9},
    {"1,5", std::nullopt, 1},
    {"0x10", std::nullopt, 0},
    {"inf", std::nullopt, 0},
    {"nan", std::nullopt, 0},
    {"Infinity", std::nullopt, 0},
    {"\t7", 7, 7},
};

TEST(NumberParsing, FullConversionAndLeadingNumberTable) {
    for (const auto& c : parseCases) {
        const auto full = builtins::toNumber(c.text);
        EXPECT_EQ(full.has_value(), c.full.has_value()) << '"' << c.text << '"';
        if (full && c.full) {
            EXPECT_EQ(*full, *c.full) << '"' << c.text << '"';
            EXPECT_EQ(std::signbit(*full), std::signbit(*c.full)) << '"' << c.text << '"';
        }
        EXPECT_EQ(builtins::leadingNumber(c.text), c.leading) << '"' << c.text << '"';
    }
}

// The top of the range: fifteen digits round the largest double up to
// "1.79769313486232E+308", just above it. That text and anything up to it
// reads as the largest double (with its sign); anything beyond is out of
// range, for the full conversion and for the checked leading number alike,
// while LeadingNumber itself gives +-DBL_MAX there.
TEST(NumberParsing, TheTopOfTheRangeTable) {
    const struct {
        const char* text;
        std::optional<double> value; // empty: beyond the range
    } cases[] = {
        {"1.79769313486232E+308", DBL_MAX},
        {"-1.79769313486232E+308", -DBL_MAX},
        {" 1.79769313486232E+308", DBL_MAX},
        {"1.797693134862320000E+308", DBL_MAX},
        {"0.0000179769313486232E+313", DBL_MAX},
        {"1.7976931348623158E+308", DBL_MAX}, // rounds to it as any double does
        {"1.79769313486231E+308", 1.79769313486231e308},
        {"1.7976931348623200001E+308", std::nullopt},
        {"1.79769313486233E+308", std::nullopt},
        {"-1.8E+308", std::nullopt},
        {"1E+309", std::nullopt},
        {"1E+400", std::nullopt},
        {"-1E+400", std::nullopt},
        {"1E+99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        const double sign = text.find('-') == std::string::npos ? 1 : -1;
        EXPECT_EQ(builtins::toNumber(text), c.value) << text;
        EXPECT_EQ(builtins::leadingNumberInRange(text), c.value) << text;
        EXPECT_EQ(builtins::leadingNumberInRange(text + " and more"), c.value) << text;
        EXPECT_EQ(builtins::leadingNumber(text), c.value.value_or(sign * DBL_MAX)) << text;
    }
}

TEST(NumberParsing, LongDigitRunsReadAsTheNearestDouble) {
    const std::string ones(100000, '1');
    EXPECT_FALSE(builtins::toNumber(ones).has_value()); // 1.1E+99999: beyond the range
    EXPECT_FALSE(builtins::leadingNumberInRange(std::string(200000, '9')).has_value());
    EXPECT_EQ(builtins::leadingNumberInRange("-" + std::string(200000, '9') + "."), std::nullopt);
    const std::string small = "0." + std::string(100000, '0') + "1";
    EXPECT_EQ(builtins::toNumber(small), 0.0);
    const std::string exact = "1" + std::string(300, '0');
    EXPECT_EQ(builtins::toNumber(exact), 1e300);
}

// Every text the display conversion produces reads back within its 15 digits.
TEST(NumberParsing, DisplayTextReadsBack) {
    std::mt19937_64 random(20240531);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-320, 300);
    for (int i = 0; i < 20000; ++i) {
        const double x = mantissa(random) * std::pow(10.0, exponent(random));
        const std::string text = builtins::displayText(x);
        const auto back = builtins::toNumber(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_LE(std::fabs(*back - x), std::fabs(x) * 1e-14) << text;
        EXPECT_EQ(builtins::toNumber(builtins::numberText(x)), back) << text;
        EXPECT_EQ(builtins::leadingNumber(text), *back) << text;
    }
    // Up to the largest double, whose text rounds above it.
    for (const double x : {DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0), 1.797693134862315e308,
                           1.7976931348623e308}) {
        const std::string text = builtins::displayText(x);
        const auto back = builtins::toNumber(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_LE(std::fabs(*back - x), std::fabs(x) * 1e-14) << text;
        EXPECT_EQ(builtins::toNumber(builtins::numberText(x)), back) << text;
        EXPECT_EQ(builtins::leadingNumberInRange(text), back) << text;
    }
}

TEST(Arithmetic, SquareRootAbsAndIntTable) {
    const struct {
        double x;
        std::optional<double> root;
        double abs;
        double floor;
    } cases[] = {
        {9, 3, 9, 9},
        {6.25, 2.5, 6.25, 6},
        {0, 0, 0, 0},
        {-4, std::nullopt, 4, -4},
        {-2.5, std::nullopt, 2.5, -3},
        {2.5, std::sqrt(2.5), 2.5, 2},
        {-0.5, std::nullopt, 0.5, -1},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(builtins::squareRoot(c.x), c.root) << c.x;
        if (!std::isnan(c.x)) {
            EXPECT_EQ(builtins::absolute(c.x), c.abs) << c.x;
            EXPECT_EQ(builtins::floorValue(c.x), c.floor) << c.x;
        }
    }
}

// Under a German locale the C library reads "8.25" as 8; the conversions
// here must not notice. When the suite runs with LC_ALL=de_DE.UTF-8 (as one
// of its ctest runs does) the locale is already active; otherwise the test
// switches to it for its own duration.
TEST(Locale, ConversionsIgnoreAGermanLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const bool expected = std::getenv("MARNE_EXPECT_LOCALE") != nullptr;
    if (std::strncmp(before.c_str(), "de_DE", 5) != 0 &&
        std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        if (expected) {
            FAIL() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps)";
        }
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    // The hazard is real in this process...
    EXPECT_EQ(std::strtod("8.25", nullptr), 8.0);
    EXPECT_EQ(std::strtod("8,25", nullptr), 8.25);
    // ...and the conversions are unaffected by it.
    EXPECT_EQ(builtins::toNumber("8.25"), 8.25);
    EXPECT_FALSE(builtins::toNumber("8,25").has_value());
    EXPECT_EQ(builtins::leadingNumber("8.25"), 8.25);
    EXPECT_EQ(builtins::displayText(8.25), "8.25");
    EXPECT_EQ(builtins::numberText(-1234.5), "-1234.5");
    EXPECT_EQ(builtins::displayText(2.5e-7), "2.5E-07");
    EXPECT_EQ(builtins::singleText(13.5f), "13.5");
    EXPECT_EQ(builtins::formatValue(0.885, "0.00"), "0.89");
    EXPECT_EQ(builtins::parseDate("1/31/1994 6:30:00 PM"),
              builtins::makeDateTime(1994, 1, 31, 18, 30, 0));
    std::setlocale(LC_ALL, before.c_str());
}

} // namespace
