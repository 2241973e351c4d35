// The chart's data list over the real study manager: the subjects in study order, columns
// by subject kind and period, value texts with the user's separators, rows of indicators
// on the compact axis, and the rule that keeps a user watching the end on the last row.
#include "charts/export/data_list.h"
#include "export_fixture.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

using test::FixedChart;

std::vector<std::string> Captions(const DataList& list) {
    std::vector<std::string> out;
    for (const ListColumn& c : list.Columns())
        out.push_back(c.caption);
    return out;
}

std::vector<int> Widths(const DataList& list) {
    std::vector<int> out;
    for (const ListColumn& c : list.Columns())
        out.push_back(c.width);
    return out;
}

TEST(DataList, SubjectsInStudyOrderAndTheChoiceSurvivesARefill) {
    FixedChart chart(kPeriodDay);
    DataList list(*chart.manager, chart.histories);
    EXPECT_EQ(list.Chosen(), -1);
    EXPECT_TRUE(list.Refill());
    ASSERT_GE(list.Entries().size(), 3u);
    EXPECT_EQ(list.Entries()[0].text, "TAAL & NORD <SpA>"); // the price security's title
    EXPECT_EQ(list.Entries()[1].text, "VOL1-11_TAALN");
    const std::string average_entry = list.Entries()[2].text;
    EXPECT_EQ(average_entry.rfind(chart.manager->ShortTitle(*chart.average, true) + "-", 0), 0u);
    EXPECT_EQ(average_entry, chart.manager->ShortTitle(*chart.average, true) + "-" +
                                 chart.average->Lines[0].Caption);
    EXPECT_EQ(list.Chosen(), 0); // nothing chosen: the first entry

    // The study menu's command picks a study; a refill keeps it.
    ASSERT_TRUE(list.ChooseStudy(*chart.average));
    EXPECT_EQ(list.Subject(), chart.average);
    TStudio* rsi = chart.manager->AddStudy("RSI");
    chart.manager->LinkInput(*rsi, "BaseDati", "SEC1_Line_1", 1);
    EXPECT_FALSE(list.Refill());
    EXPECT_EQ(list.Subject(), chart.average);
    EXPECT_EQ(list.Entries().back().study, "RSI1");
    // The same subject in an intraday period has other columns: the view must reset.
    chart.histories.SetPeriod(10);
    EXPECT_TRUE(list.Refill());
    EXPECT_EQ(list.Columns()[0].caption, "Data e ora");
    EXPECT_EQ(list.Subject(), chart.average);

    // Removing the subject: the list is empty until the refill picks the first entry.
    chart.manager->RemoveStudy(chart.average);
    EXPECT_EQ(list.Subject(), nullptr);
    EXPECT_EQ(list.RowCount(), 0u);
    EXPECT_EQ(list.Cell(0, 0), "");
    EXPECT_TRUE(list.Refill());
    EXPECT_EQ(list.Subject(), chart.sec);
}

TEST(DataList, ColumnsAndRowsOfThePriceSecurityByPeriod) {
    struct Case {
        int period;
        std::vector<std::string> captions;
        std::vector<int> widths;
        std::vector<std::string> first_row;
    };
    const std::vector<Case> cases = {
        {kPeriodTick,
         {"Data e ora", "Prezzo", "Q.t\xE0"},
         {100, 60, 70},
         {"01/03/24 09:00:01", "1.234,5", "1.500"}},
        {10,
         {"Data e ora", "Pr. medio", "Q.t\xE0", "Apert.", "Max", "Min", "Chius."},
         {70, 70, 70, 60, 60, 60, 60},
         {"01/03/24 09:00", "1.234,4", "1.500", "1.231,125", "1.236,75", "1.230", "1.234,5"}},
        {kPeriodDay,
         {"Data", "Apert.", "Max", "Min", "Chius.", "Q.t\xE0"},
         {70, 60, 60, 60, 60, 70},
         {"28/02/24", "1.231,125", "1.236,75", "1.230", "1.234,5", "1.500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        FixedChart chart(c.period);
        DataList list(*chart.manager, chart.histories);
        list.Refill();
        EXPECT_EQ(Captions(list), c.captions);
        EXPECT_EQ(Widths(list), c.widths);
        EXPECT_EQ(list.Columns()[0].align, ColumnAlign::Left);
        EXPECT_EQ(list.Columns()[1].align, ColumnAlign::Right);
        EXPECT_EQ(list.RowCount(), chart.Set().Count());
        EXPECT_EQ(list.Row(0), c.first_row);
        EXPECT_TRUE(list.Row(list.RowCount()).empty());
    }
}

TEST(DataList, ValueTexts) {
    FixedChart chart(kPeriodDay);
    DataList list(*chart.manager, chart.histories);
    struct Case {
        double value;
        const char* security;
        const char* series;
    };
    const Case cases[] = {
        {1234567.891, "1.234.567,891", "1234567,8910"},
        {0.98766, "0,9877", "0,9877"}, // four decimals at most, rounded
        {1000.0001, "1.000,0001", "1000,0001"},
        {1000.00001, "1.000", "1000,0000"}, // trailing zeros and separator dropped
        {-12.5, "-12,5", "-12,5000"},
        {0, "0", "0,0000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.SecurityValue(c.value), c.security) << c.value;
        EXPECT_EQ(list.SeriesValue(c.value), c.series) << c.value;
    }
    // The user's separators are parameters.
    list.SetSeparators({'.', ','});
    EXPECT_EQ(list.SecurityValue(1234567.891), "1,234,567.891");
    EXPECT_EQ(list.SeriesValue(0.5), "0.5000");
}

TEST(DataList, IndicatorAndVolumeRowsCarryTheBarTimes) {
    FixedChart chart(10);
    DataList list(*chart.manager, chart.histories);
    list.Refill();
    ASSERT_TRUE(list.ChooseStudy(*chart.vol));
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"Data e ora", "Valore"}));
    EXPECT_EQ(Widths(list), (std::vector<int>{100, 60}));
    ASSERT_EQ(list.RowCount(), 4u);
    EXPECT_EQ(list.Row(2), (std::vector<std::string>{"01/03/24 09:10", "2.500.000"}));

    ASSERT_TRUE(list.ChooseStudy(*chart.average));
    const HostSeries& s = *chart.average->Lines[0].Series;
    ASSERT_GT(s.Count(), 0u);
    ASSERT_EQ(list.RowCount(), s.Count());
    // The series' x is a bar index on this axis; the list shows that bar's time.
    const std::size_t last = s.Count() - 1;
    const auto bar = static_cast<std::size_t>(s.x[last]);
    EXPECT_EQ(list.Cell(last, 0), FormatOleDate(chart.Set().X[bar], "dd/mm/yy hh:nn"));
    EXPECT_EQ(list.Cell(last, 1), list.SeriesValue(s.y[last]));
    EXPECT_EQ(list.Cell(last, 1).size() - list.Cell(last, 1).find(',') - 1, 4u);

    // Daily periods: "Data", 70 pixels.
    FixedChart daily(kPeriodDay);
    DataList daily_list(*daily.manager, daily.histories);
    daily_list.Refill();
    ASSERT_TRUE(daily_list.ChooseStudy(*daily.average));
    EXPECT_EQ(Captions(daily_list), (std::vector<std::string>{"Data", "Valore"}));
    EXPECT_EQ(Widths(daily_list), (std::vector<int>{70, 60}));
}

TEST(DataList, FollowingTheLastRow) {
    struct Case {
        std::optional<std::size_t> selected;
        std::size_t old_count, new_count;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {9, 10, 11, 10},                      // watching the end: follow the new bar
        {9, 10, 13, 12},                      // several new bars at once
        {10, 10, 11, std::nullopt},           // already the last row
        {3, 10, 11, std::nullopt},            // looking elsewhere
        {std::nullopt, 10, 11, std::nullopt}, // nothing selected
        {9, 10, 10, std::nullopt},            // last bar updated in place
        {0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FollowLastRow(c.selected, c.old_count, c.new_count), c.expected)
            << c.old_count << "->" << c.new_count;
}

} // namespace
} // namespace velq
