/*
 * Checks the text QuoteFormatter writes for numbers, percentages, signed changes, times and dates,
 * with and without a group separator, and that no output is longer than kMaxDisplayText. Two
 * sweeps compare the paths that take a known decimal form (the four-argument Number and Format of
 * DisplayValue::OfNumber) against plain rounding, over integers scaled by powers of ten. Format is
 * also checked for each kind of DisplayValue. SameAs is checked to compare by format and shown
 * value rather than by the decimal count a value carries.
 */
#include "quotes/quote_formatter.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// The table pins the rules. Number drops trailing zeros and keeps at most four decimals. It writes
// an empty text for exactly 0 but "0" for values that round to zero, and switches to exponent form
// at 1e20. Percent always writes a sign and two decimals, so -0.001 becomes "+0.00". SignedChange
// signs non-zero values but writes a bare "0".
TEST(QuoteFormatter, NumbersPercentagesAndChanges) {
    // The first argument is the decimal mark and the second the group separator. With '\0' nothing
    // is grouped, so 1234567.891 stays "1234567.891" while the italian formatter writes
    // "1.234.567,891".
    const QuoteFormatter plain('.', '\0');
    const QuoteFormatter italian(',', '.');
    struct Case {
        const QuoteFormatter* fmt;
        char kind; // N number, P percent, C signed change
        double value;
        const char* text;
    } const cases[] = {
        {&plain, 'N', 0, ""},
        {&plain, 'N', 1.55, "1.55"},
        {&plain, 'N', 12000, "12000"},
        {&plain, 'N', 7.0001, "7.0001"},
        {&plain, 'N', 7.00004, "7"},      // below the fourth decimal
        {&plain, 'N', 1.00005, "1.0001"}, // a tie rounds the decimal form up
        {&plain, 'N', 0.00001, "0"},      // not zero, but nothing to show after rounding
        {&plain, 'N', -0.00001, "0"},
        {&plain, 'N', -3.5, "-3.5"},
        {&plain, 'N', 1234567.891, "1234567.891"},
        {&plain, 'N', 1e20, "1e+20"},
        {&italian, 'N', 1234567.891, "1.234.567,891"},
        {&italian, 'N', -1234.5, "-1.234,5"},
        {&italian, 'N', 999, "999"},
        {&italian, 'N', 1000, "1.000"},
        {&italian, 'N', 123456789012.5, "123.456.789.012,5"},
        {&plain, 'P', 1.55, "+1.55"},
        {&plain, 'P', -1.55, "-1.55"},
        {&plain, 'P', 0, "+0.00"},
        {&plain, 'P', -0.001, "+0.00"},
        {&plain, 'P', 2.675, "+2.68"},
        {&plain, 'P', 12345.5, "+12345.50"},
        {&italian, 'P', -1.5, "-1,50"},
        {&plain, 'C', 0.5, "+0.5"},
        {&plain, 'C', -0.25, "-0.25"},
        {&plain, 'C', 0, "0"},
        {&plain, 'C', 0.00001, "0"},
        {&italian, 'C', 1234.5, "+1.234,5"},
    };
    for (const Case& c : cases) {
        // Table rows carry no names, so each failure is tagged with its kind and value.
        SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(c.value));
        // Any kind other than 'N' or 'P' falls through to SignedChange.
        const std::string text = c.kind == 'N'   ? c.fmt->Number(c.value)
                                 : c.kind == 'P' ? c.fmt->Percent(c.value)
                                                 : c.fmt->SignedChange(c.value);
        EXPECT_EQ(text, c.text);
    }
}

// The largest finite doubles of both signs, values just under 1e18 and the smallest subnormal must
// fit, for every method, within the fixed display buffer size.
TEST(QuoteFormatter, NeverWritesMoreThanItsLimit) {
    const QuoteFormatter fmt(',', '.');
    for (double v : {1.7976931348623157e308, -1.7976931348623157e308, 9.99999999999e17,
                     -9.99999999999e17, 4.9e-324}) {
        EXPECT_LE(fmt.Number(v).size(), kMaxDisplayText);
        EXPECT_LE(fmt.Percent(v).size(), kMaxDisplayText);
        EXPECT_LE(fmt.SignedChange(v).size(), kMaxDisplayText);
    }
}

// Time takes a fraction of a day: 0.5 is noon and 62/86400 is 00:01:02. 86399.9 seconds shows
// 23:59:59, so the tenth of a second is dropped instead of carrying into the next day. Dates are
// day/month/year, with a two-digit year in the short form.
TEST(QuoteFormatter, TimesAndDates) {
    // The static writers fill the caller's buffer and return the count of characters written,
    // which builds each string.
    char buf[kMaxDisplayText];
    EXPECT_EQ(std::string(buf, QuoteFormatter::Time(0, buf)), "00:00:00");
    EXPECT_EQ(std::string(buf, QuoteFormatter::Time(0.5, buf)), "12:00:00");
    EXPECT_EQ(std::string(buf, QuoteFormatter::Time(62 / 86400.0, buf)), "00:01:02");
    EXPECT_EQ(std::string(buf, QuoteFormatter::Time(86399.9 / 86400.0, buf)), "23:59:59");
    EXPECT_EQ(std::string(buf, QuoteFormatter::ShortDate(2024, 1, 15, buf)), "15/01/24");
    EXPECT_EQ(std::string(buf, QuoteFormatter::LongDate(2024, 1, 15, buf)), "15/01/2024");
}

} // namespace
} // namespace velq

namespace velq {
namespace {

// The shortcut for values whose decimal form is known must write what rounding writes.
TEST(QuoteFormatter, ExactDecimalFormMatchesRounding) {
    const QuoteFormatter fmts[] = {QuoteFormatter('.', '\0'), QuoteFormatter(',', '.')};
    const double scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    for (const QuoteFormatter& fmt : fmts) {
        // Every integer up to 3000, then a sparser climb (3000, 9007, 27028, ...) up to 5e12, so
        // short forms are covered densely and long ones by samples.
        for (std::uint64_t digits = 0; digits < 5'000'000'000'000ull;
             digits = digits < 3000 ? digits + 1 : digits * 3 + 7) {
            for (int decimals = 0; decimals <= 6; ++decimals) {
                // digits 12345 with decimals 3 gives 12.345; the four-argument Number is told that
                // decimal form instead of rounding the double.
                const double value = static_cast<double>(digits) / scale[decimals];
                char a[kMaxDisplayText], b[kMaxDisplayText];
                const std::string exact(a, fmt.Number(value, digits, decimals, a));
                const std::string rounded(b, fmt.Number(value, b));
                // ASSERT stops at the first mismatch, since a single fault would otherwise report
                // thousands of failures.
                ASSERT_EQ(exact, rounded) << digits << " / 10^" << decimals;
            }
        }
    }
}

} // namespace
} // namespace velq

namespace velq {
namespace {

// OfNumber's second argument is the decimal count, with -1 meaning unknown. A known count still
// drops trailing zeros (12.5 with 4 gives "12,5") and is capped at four (1.00005 with 5 gives
// "1,0001"). An unknown count rounds to four as Number does. Zero and an empty value both give an
// empty text.
TEST(QuoteFormatter, DisplayValuesFormatAsTheirTexts) {
    const QuoteFormatter italian(',', '.');
    struct Case {
        const char* name;
        DisplayValue value;
        const char* text;
    } const cases[] = {
        {"empty", DisplayValue(), ""},
        {"text", DisplayValue::OfText("Negoziazione"), "Negoziazione"},
        {"number of known decimals", DisplayValue::OfNumber(1234.5, 1), "1.234,5"},
        {"number with trailing zeros", DisplayValue::OfNumber(12.5, 4), "12,5"},
        {"number of unknown decimals", DisplayValue::OfNumber(1.23456, -1), "1,2346"},
        {"number of more than four decimals", DisplayValue::OfNumber(1.00005, 5), "1,0001"},
        {"zero number", DisplayValue::OfNumber(0, 2), ""},
        {"negative number", DisplayValue::OfNumber(-3.5, -1), "-3,5"},
        {"percent", DisplayValue::Of(DisplayFormat::Percent, -1.55), "-1,55"},
        {"signed change", DisplayValue::Of(DisplayFormat::SignedChange, 0.5), "+0,5"},
        {"time", DisplayValue::Of(DisplayFormat::Time, 0.5), "12:00:00"},
        {"short date", DisplayValue::OfDate(DisplayFormat::ShortDate, 2024, 1, 15), "15/01/24"},
        {"long date", DisplayValue::OfDate(DisplayFormat::LongDate, 2024, 1, 15), "15/01/2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[kMaxDisplayText];
        EXPECT_EQ(italian.Format(c.value, buf), c.text);
    }
}

// A number handed on with the decimals of its wire form is written from the decimal form the
// double gives back; it must be the text rounding the double writes, up to 15 digits.
TEST(QuoteFormatter, NumberOfKnownDecimalsMatchesRounding) {
    const QuoteFormatter fmt(',', '.');
    const double scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    for (std::uint64_t digits = 1; digits < 1'000'000'000'000'000ull;
         digits = digits < 5000 ? digits + 1 : digits * 3 + 1) {
        // Each sample is paired with a 15-digit value whose last three digits vary: digits 1234
        // also tests 999999999999765, near the top of what the comment above allows.
        for (const std::uint64_t d : {digits, std::uint64_t{999'999'999'999'999} - digits % 1000}) {
            for (int decimals = 0; decimals <= 6; ++decimals) {
                const double value = static_cast<double>(d) / scale[decimals];
                char a[kMaxDisplayText], b[kMaxDisplayText];
                const std::string_view known =
                    fmt.Format(DisplayValue::OfNumber(value, decimals), a);
                const std::string_view rounded(b, fmt.Number(value, b));
                ASSERT_EQ(known, rounded) << d << " / 10^" << decimals;
            }
        }
    }
}

// 1.5 with one or with three decimals is the same value, but 1.5 as a percent is not 1.5 as a
// number.
TEST(DisplayValue, SameTextMeansSameValue) {
    EXPECT_TRUE(DisplayValue::OfNumber(1.5, 1).SameAs(DisplayValue::OfNumber(1.5, 3)));
    EXPECT_FALSE(DisplayValue::OfNumber(1.5, 1).SameAs(DisplayValue::OfNumber(1.25, 2)));
    EXPECT_FALSE(
        DisplayValue::OfNumber(1.5, 1).SameAs(DisplayValue::Of(DisplayFormat::Percent, 1.5)));
    EXPECT_TRUE(DisplayValue::OfText("ABC").SameAs(DisplayValue::OfText(std::string("ABC"))));
    EXPECT_FALSE(DisplayValue::OfText("ABC").SameAs(DisplayValue::OfText("ABD")));
    EXPECT_TRUE(DisplayValue().SameAs(DisplayValue()));
}

} // namespace
} // namespace velq
