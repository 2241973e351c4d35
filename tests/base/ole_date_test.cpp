/*
 * Tests conversion between OLE dates and DateTimeParts. An OLE date is a double counting days from
 * 1899-12-30, with the fraction as the time of day; the tests also cover its link to Unix
 * milliseconds. Each known date must decode to its parts and encode back to the same double.
 * Invalid parts must fail to encode, doubles out of range must fail to decode, and decoding rounds
 * to the nearest millisecond.
 */
#include "base/ole_date.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velq {
namespace {

struct KnownDate {
    double ole;
    DateTimeParts parts;
};

// Negative values count whole days backwards from the epoch, but the fraction still adds time
// forwards, so -1.25 is day -1 at 06:00. The supported years run from 1, at -693593, to 9999, at
// 2958465.
const KnownDate kKnown[] = {
    {0.0, {1899, 12, 30, 0, 0, 0, 0}},    {1.0, {1899, 12, 31, 0, 0, 0, 0}},
    {2.5, {1900, 1, 1, 12, 0, 0, 0}},     {-1.0, {1899, 12, 29, 0, 0, 0, 0}},
    {-1.25, {1899, 12, 29, 6, 0, 0, 0}}, // negative days count the time forwards
    {60.0, {1900, 2, 28, 0, 0, 0, 0}},   // no phantom 29 February 1900
    {61.0, {1900, 3, 1, 0, 0, 0, 0}},     {25569.0, {1970, 1, 1, 0, 0, 0, 0}},
    {45658.0, {2025, 1, 1, 0, 0, 0, 0}},  {45658.75, {2025, 1, 1, 18, 0, 0, 0}},
    {36585.0, {2000, 2, 29, 0, 0, 0, 0}}, {2958465.0, {9999, 12, 31, 0, 0, 0, 0}},
    {-693593.0, {1, 1, 1, 0, 0, 0, 0}},
};

// Field-by-field equality, so a mismatch in any part, milliseconds included, fails.
bool SameParts(const DateTimeParts& a, const DateTimeParts& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second && a.millisecond == b.millisecond;
}

TEST(OleDate, KnownDatesBothWays) {
    for (const auto& k : kKnown) {
        SCOPED_TRACE(k.ole);
        const auto parts = DecodeOleDate(k.ole);
        ASSERT_TRUE(parts.has_value());
        EXPECT_TRUE(SameParts(*parts, k.parts))
            << parts->year << "-" << parts->month << "-" << parts->day << " " << parts->hour;
        // EncodeOleDate returns an optional, and comparing it with the plain double also requires
        // a value to be present.
        EXPECT_EQ(EncodeOleDate(k.parts), k.ole);
    }
}

TEST(OleDate, InvalidPartsAreRejected) {
    const struct {
        const char* name;
        DateTimeParts parts;
    } invalid[] = {
        {"31 February", {2025, 2, 31}},
        {"29 February of a common year", {2025, 2, 29}},
        {"29 February 1900 (century, not leap)", {1900, 2, 29}},
        {"31 April", {2025, 4, 31}},
        {"month 0", {2025, 0, 1}},
        {"month 13", {2025, 13, 1}},
        {"day 0", {2025, 1, 0}},
        {"year 0", {0, 1, 1}},
        {"year 10000", {10000, 1, 1}},
        {"hour 24", {2025, 1, 1, 24, 0, 0, 0}},
        {"minute 60", {2025, 1, 1, 0, 60, 0, 0}},
        {"second 60", {2025, 1, 1, 0, 0, 60, 0}},
        {"millisecond 1000", {2025, 1, 1, 0, 0, 0, 1000}},
        {"negative hour", {2025, 1, 1, -1, 0, 0, 0}},
    };
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(EncodeOleDate(c.parts).has_value());
    }
    // 2000 is a leap century and 2024 an ordinary leap year, unlike the rejected 1900 and 2025
    // rows.
    EXPECT_TRUE(IsValidDate(2000, 2, 29));
    EXPECT_TRUE(IsValidDate(2024, 2, 29));
    // The largest valid time of day.
    EXPECT_TRUE(IsValidTime(23, 59, 59, 999));
}

TEST(OleDate, DecodeRejectsOutOfRange) {
    // 2958466 and -693594 lie one day past each end of the range covered by kKnown.
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e300, 2958466.0 /* 10000-01-01 */,
          -693594.0 /* 0000-12-31 */}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DecodeOleDate(bad).has_value());
    }
}

TEST(OleDate, DecodeRoundsToTheMillisecond) {
    // 0.1 s short of midnight, then 0.4 ms short of it (rounds up to the next day).
    const auto a = DecodeOleDate(45658.0 + (86400.0 - 0.1) / 86400.0);
    ASSERT_TRUE(a.has_value());
    EXPECT_TRUE(SameParts(*a, {2025, 1, 1, 23, 59, 59, 900}));
    // 0.4 ms before midnight rounds to the nearest millisecond, and the carry runs through
    // seconds, minutes and hours into the next day.
    const auto b = DecodeOleDate(45658.0 + (86400000.0 - 0.4) / 86400000.0);
    ASSERT_TRUE(b.has_value());
    EXPECT_TRUE(SameParts(*b, {2025, 1, 2, 0, 0, 0, 0}));
    const auto c = EncodeOleDate({2025, 6, 30, 9, 30, 15, 250});
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(SameParts(*DecodeOleDate(*c), {2025, 6, 30, 9, 30, 15, 250}));
}

TEST(OleDate, UnixMilliseconds) {
    // 20089 days of 86400000 ms after 1970-01-01 reach 2025-01-01, which is OLE day 25569 + 20089
    // = 45658.
    const struct {
        std::int64_t unix_ms;
        double ole;
    } cases[] = {
        {0, 25569.0},
        {86400000LL * 20089, 45658.0},                   // 2025-01-01
        {86400000LL * 20089 + 43200000, 45658.5},        // noon
        {-2209161600000LL, 0.0},                         // 1899-12-30
        {-2209161600000LL - 86400000 + 21600000, -1.25}, // 1899-12-29 06:00
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unix_ms);
        // EXPECT_DOUBLE_EQ allows a few units in the last place on the way to a double, while the
        // way back must give the exact integer.
        EXPECT_DOUBLE_EQ(OleDateFromUnixMs(c.unix_ms), c.ole);
        EXPECT_EQ(UnixMsFromOleDate(c.ole), c.unix_ms);
    }
    // Milliseconds survive the trip through a double for present-day dates.
    const std::int64_t now = 1735732800123LL;
    EXPECT_EQ(UnixMsFromOleDate(OleDateFromUnixMs(now)), now);
    // NaN converts to 0 instead of failing.
    EXPECT_EQ(UnixMsFromOleDate(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
} // namespace velq
