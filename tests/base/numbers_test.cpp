/*
 * Checks ParseDouble, ParseInt, FormatDouble, FormatFixed and FormatInt as strict parsers and
 * formatters that do not depend on the locale. The parsers accept only the whole string, with no
 * blanks, separators, hexadecimal, infinity or NaN, and they reject values out of range. The
 * formatters produce text that the parsers read back exactly. The last test switches the C numeric
 * locale to one that uses a decimal comma and shows that nothing changes.
 */
#include "base/numbers.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace velq {
namespace {

TEST(ParseDouble, AcceptedForms) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0", 0.0},
        {"12.5", 12.5},
        {"-12.5", -12.5},
        {"+12.5", 12.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E-3", 0.001},
        {"-0", -0.0},
        {"007", 7.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = ParseDouble(c.text);
        ASSERT_TRUE(value.has_value());
        // EXPECT_EQ compares with ==, so the "-0" row passes with either sign of zero; only
        // acceptance is checked.
        EXPECT_EQ(*value, c.value);
    }
}

TEST(ParseDouble, MalformedIsRejected) {
    const char* malformed[] = {
        "",
        " 1",
        "1 ",
        "1,5",
        "1.000,5",
        "1'000",
        "+",
        "-",
        "+-1",
        "--1",
        "++1",
        "1e",
        "1e+",
        "e5",
        "0x10",
        "inf",
        "-inf",
        "nan",
        "1e400" /* overflow */,
        "-1e400",
        "12.5abc",
        "1..2",
        ("\xE2\x82\xAC"
         "5"), // euro sign before the digits
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseDouble(text).has_value());
    }
}

TEST(ParseInt, Boundaries) {
    // Both ends of the int64 range parse, and one step beyond either end is rejected below.
    EXPECT_EQ(ParseInt("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ParseInt("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ParseInt("+42"), 42);
    // "-0" is accepted and reads as plain 0.
    EXPECT_EQ(ParseInt("-0"), 0);
    const char* malformed[] = {
        "9223372036854775808" /* one past max */,
        "-9223372036854775809",
        "",
        "+",
        "-",
        "+-1",
        "1.0",
        "1e3",
        " 1",
        "1 ",
        "0x1F",
        "1,000",
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseInt(text).has_value());
    }
}

TEST(FormatDouble, ShortestTextReadsBack) {
    EXPECT_EQ(FormatDouble(12.5), "12.5");
    EXPECT_EQ(FormatDouble(0.001), "0.001");
    EXPECT_EQ(FormatDouble(1e20), "1e+20");
    EXPECT_EQ(FormatDouble(-3), "-3");
    // This is the shortest text that reads back as exactly the stored double, not a rounded 0.3.
    EXPECT_EQ(FormatDouble(0.1 + 0.2), "0.30000000000000004");
    // The values include the smallest subnormal, 5e-324, and the largest finite double.
    for (double v : {0.1, 1.0 / 3.0, 123456.789, 5e-324, 1.7976931348623157e308, -2.5e-7}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(ParseDouble(FormatDouble(v)), v);
    }
}

TEST(FormatFixed, RoundsHalfAwayFromZero) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {12.5, 2, "12.50"},       {2.675, 2, "2.68"},  {-2.675, 2, "-2.68"},
        {0.125, 2, "0.13"},       {1.005, 2, "1.01"},  {0.5, 0, "1"},
        {-0.5, 0, "-1"},          {0.4, 0, "0"},       {9.995, 2, "10.00"},
        {99.96, 1, "100.0"},      {0.004, 2, "0.00"},  {-0.004, 2, "0.00"},
        {0.005, 2, "0.01"},       {0.0004, 2, "0.00"}, {1e20, 1, "100000000000000000000.0"},
        {123.456, 0, "123"},      {0, 3, "0.000"},     {7, -1, "7"},
        {1.25e-5, 6, "0.000013"},
    };
    // Ties round away from zero even when the binary value sits just below the tie: 2.675 and
    // 1.005 are stored slightly under, yet give 2.68 and 1.01. A negative value that rounds to
    // zero prints without a minus sign, and a negative count of decimals acts as 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " / " << c.decimals);
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text);
    }
}

TEST(FormatInt, Boundaries) {
    EXPECT_EQ(FormatInt(0), "0");
    EXPECT_EQ(FormatInt(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(FormatInt(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
}

// The program runs under the user's locale, where the C library may use ',' as separator.
TEST(Numbers, IgnoreTheCLocale) {
    // Only LC_NUMERIC changes. Either locale may be missing on the machine, hence the second try
    // and the skip.
    const char* italian = std::setlocale(LC_NUMERIC, "it_IT.UTF-8");
    if (!italian)
        italian = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!italian)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(ParseDouble("12.5"), 12.5);
    EXPECT_FALSE(ParseDouble("12,5").has_value());
    EXPECT_EQ(FormatDouble(12.5), "12.5");
    EXPECT_EQ(FormatFixed(12.5, 1), "12.5");
    // Restores the C locale for the later tests in the process. A failing EXPECT above does not
    // stop the test before this line.
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
} // namespace velq
