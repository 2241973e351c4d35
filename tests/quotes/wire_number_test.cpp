/*
 * Checks the reader of the compact wire notation, in which letters and '@' stand for runs of
 * digits or a decimal point, against plain decimal values. It also checks how separator letters in
 * a payload expand and split into separate values. ReadWireNumber returns a value together with a
 * status, and NumberFromWire returns the bare value; each row checks that both agree. Length
 * limits are measured on the rewritten text, so a short payload can still be too long.
 */
#include "quotes/wire_number.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velq {
namespace {

// Each row pairs a wire string with the value and status expected; unreadable and overlong rows
// expect the value 0 as well.
TEST(WireNumber, ReadsTheCompactNotation) {
    struct Case {
        const char* wire;
        double value;
        WireNumberStatus status;
    } const cases[] = {
        {"12N", 12000, WireNumberStatus::Ok},
        {"3E", 3.5, WireNumberStatus::Ok},
        {"1M5", 1.05, WireNumberStatus::Ok},
        {"7K1", 7.0001, WireNumberStatus::Ok},
        {"1L5", 1.005, WireNumberStatus::Ok},
        {"@5", 0.05, WireNumberStatus::Ok},
        {"1I9", 1.99, WireNumberStatus::Ok},
        {"1P", 100, WireNumberStatus::Ok},
        {"-2E", -2.5, WireNumberStatus::Ok},
        {"+3", 3, WireNumberStatus::Ok},
        {"0.25", 0.25, WireNumberStatus::Ok},
        {"5", 5, WireNumberStatus::Ok},
        // Past the exact fast path: 22 digits, and a mantissa above 2^53.
        {"1234567890123456789012", 1234567890123456789012.0, WireNumberStatus::Ok},
        {"9007199254740993", 9007199254740993.0, WireNumberStatus::Ok},
        {"@000000000000000000000015", 1.5e-24, WireNumberStatus::Ok},
        {"", 0, WireNumberStatus::Unreadable},
        {"J", 0, WireNumberStatus::Unreadable},
        {"1E5E", 0, WireNumberStatus::Unreadable}, // "1.5.5"
        {".", 0, WireNumberStatus::Unreadable},
        {"-", 0, WireNumberStatus::Unreadable},
        {"+-1", 0, WireNumberStatus::Unreadable},
        {"1 2", 0, WireNumberStatus::Unreadable},
        // 40 characters once rewritten is the limit; 41 is too long.
        {"1NNNNNNNNNNNNN", 1e39, WireNumberStatus::Ok},
        {"12NNNNNNNNNNNNN", 0, WireNumberStatus::Overlong},
        {"1111111111111111111111111111111111111111", 1.1111111111111111e39, WireNumberStatus::Ok},
        {"11111111111111111111111111111111111111111", 0, WireNumberStatus::Overlong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        // "1NNNNNNNNNNNNN" rewrites to a 1 followed by 39 zeros, which is 40 characters, and reads
        // as 1e39. "12NNNNNNNNNNNNN" becomes 41 characters and is Overlong, the same limit that
        // forty and forty-one plain ones hit.
        const WireNumber n = ReadWireNumber(c.wire);
        EXPECT_EQ(n.status, c.status);
        EXPECT_DOUBLE_EQ(n.value, c.value);
        // NumberFromWire must give the same value, including 0 for every rejected row.
        EXPECT_DOUBLE_EQ(NumberFromWire(c.wire), c.value);
    }
}

// m runs 1, 10, 73, 514, ... up to 60530410, which is ten values spread over one to eight digits,
// each written with 0 to 6 decimals.
TEST(WireNumber, FastPathMatchesTheGeneralReader) {
    // Every decimal with up to 8 digits and up to 6 decimals must be the correctly rounded
    // double, the same as strtod gives.
    for (unsigned m = 1; m < 100000000; m = m * 7 + 3) {
        for (int decimals = 0; decimals <= 6; ++decimals) {
            std::string text = std::to_string(m);
            if (decimals > 0) {
                // Leading zeros are added until a digit is left in front of the point: m = 73 with
                // 3 decimals becomes "0073" and then "0.073".
                while (text.size() <= static_cast<std::size_t>(decimals))
                    text.insert(0, "0");
                text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
            }
            SCOPED_TRACE(text);
            // This uses plain EXPECT_EQ, not DOUBLE_EQ: the result must be the very same double as
            // strtod gives, not a neighbour a few units away in the last place.
            EXPECT_EQ(NumberFromWire(text), std::strtod(text.c_str(), nullptr));
        }
    }
}

// The optional second argument is a lead character rewritten as if it began the payload, so ("5",
// '@') reads like "@5" and ("25", '1') like "125".
TEST(WireNumber, LeadCharacterIsRewrittenLikeThePayload) {
    EXPECT_DOUBLE_EQ(ReadWireNumber("5", '@').value, 0.05);
    EXPECT_DOUBLE_EQ(ReadWireNumber("25", '1').value, 125);
}

// Separator letters expand to '|' followed by a digit or '@', while other letters such as 'E' are
// left for the number reader; RewriteWireNumber does the number rewrite, turning "1M5" into
// "1.05".
TEST(WireNumber, ExpandSeparators) {
    EXPECT_EQ(ExpandSeparators("12Q5R3[5"), "12|05|13|@5");
    EXPECT_EQ(ExpandSeparators("Z"), "|9");
    EXPECT_EQ(ExpandSeparators("1E5"), "1E5");
    EXPECT_EQ(RewriteWireNumber("1M5"), "1.05");
}

// For each payload, SplitWireValues must yield exactly the pieces obtained by cutting the expanded
// text at every '|', empty ones included.
TEST(WireNumber, SplitAgreesWithExpandedText) {
    const char* payloads[] = {"",       "12", "12Q5R3[5",       "Q",   "QQ",
                              "1|2||3", "[",  "10E5R00TQAS00U", "Z9Z", "|"};
    for (const char* p : payloads) {
        SCOPED_TRACE(p);
        const std::string expanded = ExpandSeparators(p);
        std::vector<std::string> pieces;
        std::size_t start = 0;
        // Running i up to the size closes the last piece, so "" gives one empty piece and a
        // trailing '|' gives an empty last one.
        for (std::size_t i = 0; i <= expanded.size(); ++i) {
            if (i == expanded.size() || expanded[i] == '|') {
                pieces.push_back(expanded.substr(start, i - start));
                start = i + 1;
            }
        }
        WireValue values[16];
        const std::size_t n = SplitWireValues(p, values, 16);
        ASSERT_EQ(n, pieces.size());
        for (std::size_t i = 0; i < n; ++i) {
            std::string value;
            // A lead of '\0' means the value has no lead character; otherwise lead and rest
            // together must spell the piece.
            if (values[i].lead != '\0')
                value += values[i].lead;
            value += values[i].rest;
            EXPECT_EQ(value, pieces[i]);
        }
    }
    // Only `capacity` values are stored, all are counted.
    WireValue two[2];
    // With room for only two, all four values are still counted and returned, while only the first
    // two are written.
    EXPECT_EQ(SplitWireValues("1Q2Q3Q4", two, 2), 4u);
    EXPECT_EQ(two[1].rest, "2");
}

// Only '0'-'9' and uppercase 'A'-'Z' are digits, worth 0 to 35; lowercase letters and other
// characters give -1.
TEST(WireNumber, Base36) {
    EXPECT_EQ(Base36Digit('0'), 0);
    EXPECT_EQ(Base36Digit('9'), 9);
    EXPECT_EQ(Base36Digit('A'), 10);
    EXPECT_EQ(Base36Digit('Z'), 35);
    EXPECT_EQ(Base36Digit('a'), -1);
    EXPECT_EQ(Base36Digit('@'), -1);
}

} // namespace
} // namespace velq
