// Chart histories: period bucketing, answers merged into the held bars, live trades and the
// local re-aggregation of a period switch.
#include "base/ole_date.h"
#include "charts/history/chart_histories.h"
#include "charts/history/chart_period.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// Builds an OLE date from parts down to seconds. The result is dereferenced unchecked, so only
// valid dates are passed.
double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    DateTimeParts p;
    p.year = y;
    p.month = mo;
    p.day = d;
    p.hour = h;
    p.minute = mi;
    p.second = s;
    return *EncodeOleDate(p);
}

// Dates are compared as stamp text, which reads as yyyymmddhhmmss in the assertions below, so a
// mismatch prints a readable date.
std::string Stamp(double ole) {
    return StampText(ole);
}

// At 10:47:31, period 0 keeps the exact time. The other periods round down to 10:47, 10:45, 10:40,
// 10:30 or 10:00, or to the day, the week's Monday, the month or the year, as the table shows.
TEST(ChartPeriod, BarStartByPeriod) {
    const double t = At(2024, 1, 17, 10, 47, 31); // a Wednesday
    struct Case {
        int period;
        double expected;
    } cases[] = {
        {0, t},
        {2, At(2024, 1, 17, 10, 47)},
        {8, At(2024, 1, 17, 10, 47)},
        {10, At(2024, 1, 17, 10, 45)},
        {12, At(2024, 1, 17, 10, 40)},
        {14, At(2024, 1, 17, 10, 45)},
        {16, At(2024, 1, 17, 10, 40)},
        {18, At(2024, 1, 17, 10, 30)},
        {24, At(2024, 1, 17, 10, 0)},
        {32, At(2024, 1, 17)},
        {34, At(2024, 1, 15)}, // Monday of the week
        {38, At(2024, 1, 1)},
        {48, At(2024, 1, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stamp(BarStart(c.period, t)), Stamp(c.expected)) << "period " << c.period;
    // A Sunday stays; a month starting on a weekend begins on the following Monday.
    EXPECT_EQ(Stamp(BarStart(34, At(2024, 1, 21, 9))), Stamp(At(2024, 1, 21)));
    // 1 June and 1 September 2024 fall on a Saturday and a Sunday, so those months begin on the
    // 3rd and the 2nd.
    EXPECT_EQ(Stamp(BarStart(38, At(2024, 6, 20))), Stamp(At(2024, 6, 3)));
    EXPECT_EQ(Stamp(BarStart(38, At(2024, 9, 20))), Stamp(At(2024, 9, 2)));
    // Within rounding distance of midnight counts as the next day.
    EXPECT_EQ(Stamp(BarStart(32, At(2024, 1, 18) - 1e-10)), Stamp(At(2024, 1, 18)));
}

// A new bar starts once a time reaches the next period start after the bar's own start. That is
// 9:05 for the five-minute bar of 9:00, 1 February for January, 1 April for the period 42 bar of 1
// January and the next year for period 48.
TEST(ChartPeriod, NewBarTest) {
    EXPECT_FALSE(StartsNewBar(10, At(2024, 1, 2, 9, 0), At(2024, 1, 2, 9, 4, 59)));
    EXPECT_TRUE(StartsNewBar(10, At(2024, 1, 2, 9, 0), At(2024, 1, 2, 9, 5)));
    EXPECT_FALSE(StartsNewBar(38, At(2024, 1, 1), At(2024, 1, 31, 17)));
    EXPECT_TRUE(StartsNewBar(38, At(2024, 1, 1), At(2024, 2, 1)));
    EXPECT_FALSE(StartsNewBar(42, At(2024, 1, 1), At(2024, 3, 29)));
    EXPECT_TRUE(StartsNewBar(42, At(2024, 1, 1), At(2024, 4, 1)));
    EXPECT_TRUE(StartsNewBar(46, At(2024, 9, 2), At(2025, 3, 3)));
    EXPECT_FALSE(StartsNewBar(48, At(2024, 1, 1), At(2024, 12, 31)));
    EXPECT_TRUE(StartsNewBar(48, At(2024, 1, 1), At(2025, 1, 2)));
}

// The table shows, for example, that one minute becomes five but three minutes do not, that ticks
// can become one-minute bars but nothing becomes ticks, and that one-minute bars (2) do not become
// days (32).
TEST(ChartPeriod, ReaggregationTable) {
    struct Case {
        int from, to;
        bool ok;
    } cases[] = {
        {2, 10, true},  {6, 10, false}, {0, 2, true},   {6, 14, true},
        {4, 14, false}, {6, 16, false}, {8, 16, true},  {14, 20, true},
        {20, 30, true}, {32, 38, true}, {38, 42, true}, {40, 42, false},
        {40, 44, true}, {32, 0, false}, {2, 32, false}, {32, 48, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanReaggregate(c.from, c.to), c.ok) << c.from << " -> " << c.to;
}

// Period 10 is five minutes. AddTrade returns 0 for the trades from 9:01 to 9:04:59 and 1 for
// 9:05. The bar takes the first price as open, the highest and lowest as high and low, the last as
// close, the summed quantities as volume (the zero quantity adds nothing) and the mean of the
// three prices as Y.
TEST(DataCollection, TradesAggregateIntoBars) {
    TMyDataCollection col;
    col.SetPeriod(10);
    col.Aggregating = true;
    EXPECT_EQ(col.AddTrade("11_A", true, 100, 10.0, At(2024, 1, 2, 9, 1)), 0);
    EXPECT_EQ(col.AddTrade("11_A", true, 50, 12.0, At(2024, 1, 2, 9, 3)), 0);
    EXPECT_EQ(col.AddTrade("11_A", true, 0, 9.0, At(2024, 1, 2, 9, 4, 59)), 0);
    EXPECT_EQ(col.AddTrade("11_A", true, 10, 11.0, At(2024, 1, 2, 9, 5)), 1);
    const TMyDataSet& s = *col.FindSet("11_A");
    EXPECT_EQ(Stamp(s.X[0]), Stamp(At(2024, 1, 2, 9, 0)));
    EXPECT_DOUBLE_EQ(s.O[0], 10);
    EXPECT_DOUBLE_EQ(s.H[0], 12);
    EXPECT_DOUBLE_EQ(s.L[0], 9);
    EXPECT_DOUBLE_EQ(s.C[0], 9);
    EXPECT_DOUBLE_EQ(s.V[0], 150);
    EXPECT_DOUBLE_EQ(s.Y[0], (10 + 12 + 9) / 3.0);
    EXPECT_DOUBLE_EQ(s.Y[1], 11);
    EXPECT_DOUBLE_EQ(s.HighestHigh, 12);
    EXPECT_DOUBLE_EQ(s.LowestLow, 9);
    EXPECT_FALSE(s.AllVolumesZero);
}

// Eight one-minute bars re-bucketed into five minutes.
TEST(DataCollection, ReaggregatesOneMinuteIntoFive) {
    TMyDataCollection col;
    col.SetPeriod(2);
    // As the results below show, AddBar's arguments are code, volume, open, close, low, high,
    // average and time.
    for (int m = 0; m < 8; ++m)
        col.AddBar("11_A", 10, 100.0 + m, 100.5 + m, 99.0 + m, 102.0 + m, 100.0 + m,
                   At(2024, 1, 2, 9, 3 + m));
    TMyDataSet& s = *col.FindSet("11_A");
    ASSERT_EQ(s.Count(), 8u);
    col.SetPeriod(10);
    col.Aggregating = true;
    col.Reaggregate(s);
    ASSERT_EQ(s.Count(), 3u); // 9:03-9:04, 9:05-9:09, 9:10
    EXPECT_EQ(Stamp(s.X[1]), Stamp(At(2024, 1, 2, 9, 5)));
    // The bars of 9:05..9:09 (m = 2..6) merge into a first open of 102, a highest high of 108, a
    // lowest low of 101, a last close of 106.5 and a volume of 5 x 10.
    EXPECT_DOUBLE_EQ(s.O[1], 102);
    EXPECT_DOUBLE_EQ(s.H[1], 108);
    EXPECT_DOUBLE_EQ(s.L[1], 101);
    EXPECT_DOUBLE_EQ(s.C[1], 106.5);
    EXPECT_DOUBLE_EQ(s.V[1], 50);
    // The mean of the five merged averages, not a running pairwise mean.
    EXPECT_DOUBLE_EQ(s.Y[1], (102 + 103 + 104 + 105 + 106) / 5.0);
    // LastValues keeps the close of the last merged bar, 100.5 + 7, and the set's Reaggregate flag
    // is cleared.
    EXPECT_DOUBLE_EQ(s.LastValues.close, 107.5);
    EXPECT_FALSE(s.Reaggregate);
}

// Set A has dates of 2 and 4 January and set B has 3 and 4 January, so they share a timeline of
// three days; XIndex gives each bar's place on it.
TEST(DataCollection, TimelineAndIndexes) {
    TMyDataCollection col;
    col.SetPeriod(32);
    col.AddBar("A", 1, 1, 1, 1, 1, 1, At(2024, 1, 2));
    col.AddBar("A", 1, 1, 1, 1, 1, 1, At(2024, 1, 4));
    col.AddBar("B", 1, 1, 1, 1, 1, 1, At(2024, 1, 3));
    col.AddBar("B", 1, 1, 1, 1, 1, 1, At(2024, 1, 4));
    col.RebuildTimeline();
    ASSERT_EQ(col.Timeline().size(), 3u);
    EXPECT_EQ(col.FindSet("A")->XIndex[1], 2);
    EXPECT_EQ(col.FindSet("B")->XIndex[0], 1);
    // IndexToDate truncates a fractional index and clamps outside the timeline. DateToIndex picks
    // the nearer day, the earlier one on a tie, and returns -1 past the end.
    EXPECT_EQ(col.IndexToDate(1.7), At(2024, 1, 3));
    EXPECT_EQ(col.IndexToDate(-5), At(2024, 1, 2));
    EXPECT_EQ(col.IndexToDate(99), At(2024, 1, 4));
    EXPECT_EQ(col.DateToIndex(At(2024, 1, 3, 11)), 1); // nearer the 3rd
    EXPECT_EQ(col.DateToIndex(At(2024, 1, 3, 12)), 1); // a tie: the earlier
    EXPECT_EQ(col.DateToIndex(At(2024, 1, 3, 13)), 2);
    EXPECT_EQ(col.DateToIndex(At(2024, 1, 5)), -1);
    EXPECT_EQ(col.Label(0), "02/01/24");
    // An index past the timeline labels the last date behind a marker prefix.
    EXPECT_EQ(col.Label(5), ">\xA0\xA0"
                            "04/01/24");
}

// Intraday labels add the date on the first bar and whenever the day changes.
TEST(DataCollection, IntradayLabelsPrintTheDateWhenItChanges) {
    TMyDataCollection col;
    col.SetPeriod(2);
    col.AddBar("A", 1, 1, 1, 1, 1, 1, At(2024, 1, 2, 17, 29));
    col.AddBar("A", 1, 1, 1, 1, 1, 1, At(2024, 1, 2, 17, 30));
    col.AddBar("A", 1, 1, 1, 1, 1, 1, At(2024, 1, 3, 9, 0));
    col.ResetLabels();
    EXPECT_EQ(col.Label(0), "17:29\n02/01/24");
    EXPECT_EQ(col.Label(1), "17:30");
    EXPECT_EQ(col.Label(2), "09:00\n03/01/24");
}

// Handle 77 appears in every request and in every answer fed to these tests. The first pair of
// ranges is the intraday one, since the tick request below asks from 2 January; period 2 asks for
// 1MIN.
class HistoriesTest : public ::testing::Test {
protected:
    HistoriesTest() : h_(77) {
        h_.ranges = {At(2024, 1, 2), today_, At(2023, 1, 2), today_};
        h_.SetPeriod(2);
    }
    // Every fed line must parse, and it is applied with today_ as the current date.
    void Feed(std::string_view line) {
        const auto parsed = ParseHistoryLine(line);
        ASSERT_TRUE(parsed) << line;
        h_.Apply(*parsed, today_);
    }
    double today_ = At(2024, 1, 10, 12);
    ChartHistories h_;
};

TEST_F(HistoriesTest, TickRequestWithoutDataUsesTheIntradayRange) {
    h_.SetPeriod(0);
    EXPECT_EQ(h_.PrepareRequest("11_ABC", false).value_or(""),
              "GRAF_TK 77|11_ABC|ALLTICK|20240102|20240110");
    // A code that contains '|' would add a field to the request, so it is refused.
    EXPECT_FALSE(h_.PrepareRequest("11_A|B", false)); // never a second field
}

TEST_F(HistoriesTest, AnswerMergesAndFollowUpAsksSinceTheLastBar) {
    ASSERT_TRUE(h_.PrepareRequest("11_A", false));
    h_.RequestSent("11_A", true);
    // A data line carries an absolute stamp followed by records that start with an offset in days.
    // 0.000694444 is one minute, so the first line holds the bars of 9:00 and 9:01.
    Feed("GRAF_DS-BEGIN 77|11_A|12E|VOL|1MIN");
    // Offsets in days from the line's own first time: 1/1440 = one minute.
    Feed("GRAF_DS: 77|11_A|20240110090000|10|100|10|11|9|10E|0.000694444|10E|200|10E|11|10|11");
    Feed("GRAF_DS: 77|11_A|20240110090200|11|300|11|12|11|12");
    Feed("GRAF_DS-END 77|11_A|1MIN|LAST");
    TMyDataSet& s = *h_.Main().FindSet("11_A");
    ASSERT_EQ(s.Count(), 3u);
    EXPECT_EQ(Stamp(s.X[1]), "20240110090100");
    EXPECT_EQ(Stamp(s.X[2]), "20240110090200");
    EXPECT_DOUBLE_EQ(s.C[2], 12);
    // RifPrec matches the third field of the BEGIN line, and the END line marks the set complete.
    EXPECT_DOUBLE_EQ(s.RifPrec, 12.5);
    EXPECT_TRUE(s.Complete);
    EXPECT_TRUE(h_.AllComplete());

    // The next request keeps the bars and asks from the last one.
    EXPECT_EQ(h_.PrepareRequest("11_A", false).value_or(""),
              "GRAF_DS 77|11_A|1MIN|20240110090200|20240110");
    // The follow-up asked from the last bar, 9:02, up to the end date, and the three held bars
    // stay until its answer arrives.
    EXPECT_EQ(s.Count(), 3u);
    h_.RequestSent("11_A", true);
    Feed("GRAF_DS-BEGIN 77|11_A|12E|VOL|1MIN");
    Feed("GRAF_DS: 77|11_A|20240110090200|11|900|11|13|10|13|0.000694444|13|5|13|13|13|13");
    Feed("GRAF_DS-END 77|11_A|1MIN|LAST");
    ASSERT_EQ(s.Count(), 4u); // the bar of 9:02 replaced, 9:03 added
    EXPECT_DOUBLE_EQ(s.V[2], 900);
    EXPECT_DOUBLE_EQ(s.H[2], 13);
    EXPECT_DOUBLE_EQ(s.HighestHigh, 13);
}

// An answer in a different period from the one requested is dropped, and PeriodsMatched turns
// false. An unknown code creates no set, another handle is not handled and a handle that is not a
// number does not parse.
TEST_F(HistoriesTest, ForeignPeriodUnknownCodeAndHandleAreIgnored) {
    ASSERT_TRUE(h_.PrepareRequest("11_A", false));
    Feed("GRAF_DS-BEGIN 77|11_A|1|VOL|5MIN");
    Feed("GRAF_DS: 77|11_A|20240110090000|10|100|10|11|9|10");
    Feed("GRAF_DS-END 77|11_A|5MIN|LAST");
    EXPECT_EQ(h_.Main().FindSet("11_A")->Count(), 0u);
    EXPECT_FALSE(h_.PeriodsMatched());

    Feed("GRAF_DS-BEGIN 77|11_ZZZ|1|VOL|1MIN");
    Feed("GRAF_DS: 77|11_ZZZ|20240110090000|10|100|10|11|9|10");
    Feed("GRAF_DS-END 77|11_ZZZ|1MIN|LAST");
    EXPECT_EQ(h_.Main().FindSet("11_ZZZ"), nullptr);
    EXPECT_EQ(h_.Main().Count(), 1u);

    const auto other = ParseHistoryLine("GRAF_DS-BEGIN 78|11_A|1|VOL|1MIN");
    EXPECT_FALSE(h_.Apply(*other, today_).handled);
    EXPECT_FALSE(ParseHistoryLine("GRAF_DS-BEGIN x|11_A"));
    EXPECT_FALSE(ParseHistoryLine("graf_ds: 77|11_A|1")); // data lines are case-sensitive
    // Only the data lines are case-sensitive: a lower-case END line still parses.
    EXPECT_TRUE(ParseHistoryLine("graf_ds-end 77|11_A|1MIN|LAST"));
}

TEST_F(HistoriesTest, TicksUseTheCompactNotationAndKeepEarlierTradesOfTheMinute) {
    h_.SetPeriod(0);
    ASSERT_TRUE(h_.PrepareRequest("11_A", false));
    Feed("GRAF_TK-BEGIN 77|11_A|10|VOL|ALLTICK");
    // 'Q'..'Z' stand for '|' and a digit: "10E" price, "S" = "|2" ...
    Feed("GRAF_TK: 77|11_A|20240110090010|10ES00|0.000115741|10FR5");
    Feed("GRAF_TK-END 77|11_A|ALLTICK|LAST");
    TMyDataSet& s = *h_.Main().FindSet("11_A");
    ASSERT_EQ(s.Count(), 2u);
    EXPECT_DOUBLE_EQ(s.C[0], 10.5);
    EXPECT_DOUBLE_EQ(s.V[0], 200);
    EXPECT_EQ(Stamp(s.X[1]), "20240110090020");
    EXPECT_DOUBLE_EQ(s.V[1], 15);

    // A later answer starting within the same minute replaces only what it resends.
    Feed("GRAF_TK-BEGIN 77|11_A|10|VOL|ALLTICK");
    // This answer resends 9:00:20 and adds one tick, so the earlier 9:00:10 tick stays, 9:00:20 is
    // replaced and there are three in all.
    Feed("GRAF_TK: 77|11_A|20240110090020|10FR5|0.000115741|11R1");
    Feed("GRAF_TK-END 77|11_A|ALLTICK|LAST");
    ASSERT_EQ(s.Count(), 3u);
    EXPECT_EQ(Stamp(s.X[0]), "20240110090010");
    EXPECT_DOUBLE_EQ(s.C[2], 11);
}

// The pending price, quantity and time make up one live trade; AppendPending merges it into the
// set only after the answer's END line has arrived.
TEST_F(HistoriesTest, LiveTradesExtendTheLastBarOnlyWhenComplete) {
    ASSERT_TRUE(h_.PrepareRequest("11_A", false));
    h_.RequestSent("11_A", true);
    Feed("GRAF_DS-BEGIN 77|11_A|10|VOL|1MIN");
    Feed("GRAF_DS: 77|11_A|20240110090000|10|100|10|11|9|10");
    h_.SetPendingPrice("11_A", 12);
    h_.SetPendingTime("11_A", At(2024, 1, 10, 9, 0, 30));
    EXPECT_FALSE(h_.AppendPending("11_A", today_)); // not complete yet
    Feed("GRAF_DS-END 77|11_A|1MIN|LAST");

    h_.SetPendingPrice("11_A", 12);
    h_.SetPendingQuantity("11_A", 40);
    // A time without a date is placed on today_, so 9:00:30 falls in the 9:00 bar, giving a high
    // of 12 and a volume of 100 + 40.
    h_.SetPendingTime("11_A", At(2024, 1, 10, 9, 0, 30) - At(2024, 1, 10)); // time of day only
    EXPECT_TRUE(h_.AppendPending("11_A", today_));
    TMyDataSet& s = *h_.Main().FindSet("11_A");
    ASSERT_EQ(s.Count(), 1u);
    EXPECT_DOUBLE_EQ(s.H[0], 12);
    EXPECT_DOUBLE_EQ(s.V[0], 140);
    // A record with a new price only: the previous quantity is not counted twice.
    h_.SetPendingPrice("11_A", 12.5);
    h_.SetPendingTime("11_A", At(2024, 1, 10, 9, 1, 5));
    EXPECT_TRUE(h_.AppendPending("11_A", today_));
    ASSERT_EQ(s.Count(), 2u);
    // 9:01:05 opens a new bar with volume 0, and the set is marked changed.
    EXPECT_DOUBLE_EQ(s.V[1], 0);
    EXPECT_TRUE(s.Changed);

    // A chart whose range ends before today takes no live trades.
    h_.ranges.intraday_to = At(2024, 1, 9);
    h_.SetPendingPrice("11_A", 13);
    h_.SetPendingTime("11_A", At(2024, 1, 10, 9, 1, 10));
    // With the intraday range ending on 9 January, before today_, the trade is refused.
    EXPECT_FALSE(h_.AppendPending("11_A", today_));
}

// Going from one minute to five reaggregates the two held bars into one without a request. Five to
// three minutes is not derived locally, so a request is prepared and the set is cleared. Back at
// five minutes, the request with true is a GRAF_DS one.
TEST_F(HistoriesTest, PeriodSwitchReaggregatesLocallyWhenItCan) {
    ASSERT_TRUE(h_.PrepareRequest("11_A", false));
    Feed("GRAF_DS-BEGIN 77|11_A|10|VOL|1MIN");
    Feed("GRAF_DS: 77|11_A|20240110090000|10|100|10|11|9|10|0.000694444|10|100|10|12|9|11");
    Feed("GRAF_DS-END 77|11_A|1MIN|LAST");
    h_.SetPeriod(10);
    EXPECT_FALSE(h_.PrepareRequest("11_A", false)); // 1 minute -> 5 minutes: no request
    EXPECT_EQ(h_.Main().FindSet("11_A")->Count(), 1u);
    h_.SetPeriod(6);
    ASSERT_TRUE(h_.PrepareRequest("11_A", false)); // 5 -> 3 minutes: from the service
    EXPECT_EQ(h_.Main().FindSet("11_A")->Count(), 0u);
    h_.SetPeriod(10);
    EXPECT_EQ(h_.PrepareRequest("11_A", true).value_or("").substr(0, 8), "GRAF_DS ");
}

// A date-only stamp means midnight, and a stamp too short for a date takes today's date. A year
// outside the accepted range keeps its time on today's date, and an invalid time keeps the date at
// midnight.
TEST(HistoryRecords, StampsFallBackAndZeroTimesAreSkipped) {
    const double today = At(2024, 3, 5, 10);
    EXPECT_EQ(Stamp(ParseStamp("20240110", today)), "20240110000000");
    EXPECT_EQ(Stamp(ParseStamp("2024", today)), "20240305000000");           // date of today
    EXPECT_EQ(Stamp(ParseStamp("19700101093000", today)), "20240305093000"); // out of range
    EXPECT_EQ(Stamp(ParseStamp("20240110250000", today)), "20240110000000"); // bad time
    int n = 0;
    // Each record is a time followed by six values, seven fields in all, so the 16 fields make two
    // records and a leftover of two.
    ReadHistoryRecords("20240110|1|2|3|4|5|6|junk|1|2|3|4|5|6|1|2", false, today,
                       [&](const HistoryRecord& r) {
                           ++n;
                           EXPECT_GT(r.time, 0);
                       });
    EXPECT_EQ(n, 2); // the trailing incomplete record is dropped; "junk" reads as offset 0
}

TEST(DataSet, BarByBarGrowthIsAmortised) {
    // A long history built one bar at a time must not copy everything every few bars.
    TMyDataSet set;
    std::size_t moves = 0;
    const double* where = nullptr;
    for (int i = 0; i < 300000; ++i) {
        ASSERT_TRUE(set.AppendBar(Bar{45000.0 + i, 1, 2, 0.5, 1.5, 10, 1.2}));
        if (set.X.data() != where) {
            where = set.X.data();
            ++moves;
        }
    }
    // There are at most 20 buffer moves over 300000 appends, and the capacity ends as a multiple
    // of kGrowStep.
    EXPECT_LE(moves, 20u);
    EXPECT_EQ(set.Count(), 300000u);
    EXPECT_EQ(set.X.capacity() % TMyDataSet::kGrowStep, 0u);
}

} // namespace
} // namespace velq
