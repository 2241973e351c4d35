// The chart's navigation maths (zoom, scroll window, vertical fit, panes, labels) and the
// headless model's pixel mapping and per-column reduction.
#include "base/ole_date.h"
#include "charts/model/chart_model.h"
#include "charts/model/chart_navigation.h"
#include "charts/model/range_extremes.h"
#include "charts/studies/studio_manager.h"
#include "charts/studies/study_series.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace velq {
namespace {

// Builds an OLE date from its parts. The result of EncodeOleDate is dereferenced unchecked, so
// only valid dates are passed.
double At(int y, int mo, int d, int h = 0, int mi = 0) {
    DateTimeParts p;
    p.year = y;
    p.month = mo;
    p.day = d;
    p.hour = h;
    p.minute = mi;
    return *EncodeOleDate(p);
}

// One pane takes the whole plot and two split 75/25. Three give the first pane half and the others
// a quarter each, while five are equal fifths. No panes give no extents.
TEST(ChartNavigation, PaneExtents) {
    using Extents = std::vector<std::pair<double, double>>;
    EXPECT_EQ(PaneExtents(1), (Extents{{0, 100}}));
    EXPECT_EQ(PaneExtents(2), (Extents{{0, 75}, {75, 100}}));
    EXPECT_EQ(PaneExtents(3), (Extents{{0, 50}, {50, 75}, {75, 100}}));
    EXPECT_EQ(PaneExtents(5), (Extents{{0, 20}, {20, 40}, {40, 60}, {60, 80}, {80, 100}}));
    EXPECT_TRUE(PaneExtents(0).empty());
}

// FitValues pads the range by 4 % of its span on each side, so 0..100 gives -4..104. A flat range
// is padded by 4 % of its value, so 10 gives 9.6..10.4. With the third argument true the lower end
// stays at the minimum. An inverted pair of extremes gives no fit.
TEST(ChartNavigation, VerticalFit) {
    auto r = FitValues(10, 10, false, false);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->min, 9.6);
    EXPECT_DOUBLE_EQ(r->max, 10.4);
    r = FitValues(10, 10, true, false);
    EXPECT_DOUBLE_EQ(r->min, 10);
    r = FitValues(0, 100, false, false);
    EXPECT_DOUBLE_EQ(r->min, -4);
    EXPECT_DOUBLE_EQ(r->max, 104);
    r = FitValues(0, 0, false, false); // would be an axis of zero height
    ASSERT_TRUE(r);
    EXPECT_GT(r->max, r->min);
    EXPECT_FALSE(FitValues(1.7e308, -1.7e308, false, false));
}

// For a 900 px plot the width in pixels stays within 2..7 for any bar count in these cases; zero
// bars give no width.
TEST(ChartNavigation, CandleWidthStaysWithinTwoAndSeven) {
    EXPECT_EQ(CandleWidth(900, 3), 7);
    EXPECT_EQ(CandleWidth(900, 100), 6);
    EXPECT_EQ(CandleWidth(900, 100000), 2);
    EXPECT_FALSE(CandleWidth(900, 0));
}

// Minutes count whole minutes between the ends, so one day and 1.5 hours is 1530. Bars and days
// take the whole number of the span: 10.2..50.9 gives 40 and 12.7 days give 12. A span with no
// whole unit, or one running to the left, gives nothing.
TEST(ChartNavigation, ZoomWidth) {
    const double t = At(2024, 1, 2, 9, 0);
    EXPECT_EQ(ZoomWidth(WindowUnit::Minutes, t, At(2024, 1, 3, 10, 30)), 1440 + 90);
    EXPECT_FALSE(ZoomWidth(WindowUnit::Minutes, t, t - 0.01)); // to the left: ignored
    EXPECT_FALSE(ZoomWidth(WindowUnit::Bars, 10.2, 10.9));     // no width: ignored
    EXPECT_EQ(ZoomWidth(WindowUnit::Bars, 10.2, 50.9), 40);
    EXPECT_EQ(ZoomWidth(WindowUnit::Days, t, t + 12.7), 12);
}

// 9:00 to 17:30 is 510 minutes. With a fixed 50-minute window the bar ranges from 50 to 510 and
// starts at 510, the right end. WindowAt ends the window that many minutes after the data's start:
// 510 gives 16:40..17:30 and 50 gives 9:00..9:50.
TEST(ChartNavigation, FixedWidthWindowOnAMinuteChart) {
    const double lo = At(2024, 1, 2, 9, 0), hi = At(2024, 1, 2, 17, 30);
    const ScrollSetup s =
        SetUpScrollBar(WindowUnit::Minutes, lo, hi, 50, true, false, std::nullopt, true);
    ASSERT_TRUE(s.enabled);
    EXPECT_EQ(s.maximum, 510);
    EXPECT_EQ(s.minimum, 50);
    EXPECT_EQ(s.position, 510);
    XWindow w = WindowAt(WindowUnit::Minutes, lo, s.position, 50);
    EXPECT_NEAR(w.hi, hi, 1e-9);
    EXPECT_NEAR(w.lo, At(2024, 1, 2, 16, 40), 1e-9);
    w = WindowAt(WindowUnit::Minutes, lo, s.minimum, 50); // the bar at its left end
    EXPECT_NEAR(w.lo, lo, 1e-9);
    EXPECT_NEAR(w.hi, At(2024, 1, 2, 9, 50), 1e-9);
    // Data narrower than the window: no scroll bar.
    EXPECT_FALSE(SetUpScrollBar(WindowUnit::Minutes, lo, lo + 30 / 1440.0, 50, true, false,
                                std::nullopt, true)
                     .enabled);
    // Neither fixed nor zoomed: no scroll bar.
    EXPECT_FALSE(
        SetUpScrollBar(WindowUnit::Minutes, lo, hi, 50, false, false, std::nullopt, true).enabled);
    // Compact axis: a zoom to bar 300 with 100 bars.
    const ScrollSetup c = SetUpScrollBar(WindowUnit::Bars, 0, 999, 100, false, true, 300.0, false);
    // The zoom target becomes the position, and the window ends at it: bars 200..300.
    EXPECT_EQ(c.position, 300);
    w = WindowAt(WindowUnit::Bars, 0, c.position, 100);
    EXPECT_EQ(w.lo, 200);
    EXPECT_EQ(w.hi, 300);
}

// Time labels print only what changed since the previous label. A first daily label gives the day,
// month name and year, the same month gives the day alone, and a new month adds the month.
// Intraday, the same hour gives the minutes, a new hour gives HH:MM, a new day adds dd/mm and a
// new year adds dd/mm/yy.
TEST(ChartNavigation, AxisLabels) {
    EXPECT_EQ(TimeAxisLabel(At(2024, 1, 2), std::nullopt, true), "02 gen\n2024");
    EXPECT_EQ(TimeAxisLabel(At(2024, 1, 9), At(2024, 1, 2), true), "09");
    EXPECT_EQ(TimeAxisLabel(At(2024, 2, 1), At(2024, 1, 30), true), "01 feb");
    EXPECT_EQ(TimeAxisLabel(At(2024, 1, 2, 9, 45), At(2024, 1, 2, 9, 30), false), "45");
    EXPECT_EQ(TimeAxisLabel(At(2024, 1, 2, 10, 0), At(2024, 1, 2, 9, 30), false), "10:00");
    EXPECT_EQ(TimeAxisLabel(At(2024, 1, 3, 9, 0), At(2024, 1, 2, 17, 0), false), "09:00\n03/01");
    EXPECT_EQ(TimeAxisLabel(At(2025, 1, 2, 9, 0), At(2024, 12, 31, 17, 0), false),
              "09:00\n02/01/25");
    // Volumes of a thousand and more are scaled to K or M, with a decimal only when one is needed
    // (2.5 M).
    EXPECT_EQ(VolumeAxisLabel(3000000), "3 M");
    EXPECT_EQ(VolumeAxisLabel(2500000), "2.5 M");
    EXPECT_EQ(VolumeAxisLabel(45000), "45 K");
    EXPECT_EQ(VolumeAxisLabel(450), "450");
}

// Random data is checked against std::min_element and std::max_element. Each round appends 3000
// values, rewrites the old last value to 500 and updates from that index, so the rewritten entry
// must be redone. Queries include both ends.
TEST(RangeExtremes, MatchesAPlainScanAfterAppendsAndTailEdits) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-100, 100);
    std::vector<double> v;
    RangeExtremes ex;
    for (int round = 0; round < 4; ++round) {
        const std::size_t before = v.size();
        for (int i = 0; i < 3000; ++i)
            v.push_back(value(rng));
        if (before > 0)
            v[before - 1] = 500; // the live bar changed
        ex.Update(v, before > 0 ? before - 1 : 0);
        std::uniform_int_distribution<std::size_t> index(0, v.size() - 1);
        for (int q = 0; q < 300; ++q) {
            std::size_t a = index(rng), b = index(rng);
            if (a > b)
                std::swap(a, b);
            const auto r = ex.Query(v, a, b);
            ASSERT_TRUE(r.any);
            EXPECT_EQ(r.min, *std::min_element(v.begin() + a, v.begin() + b + 1));
            EXPECT_EQ(r.max, *std::max_element(v.begin() + a, v.begin() + b + 1));
        }
    }
    v.resize(100); // a shorter column after a reload
    // Updating from 0 rebuilds for the shorter column; a query that runs past its end reports no
    // values.
    ex.Update(v, 0);
    EXPECT_EQ(ex.Query(v, 0, 99).max, *std::max_element(v.begin(), v.end()));
    EXPECT_FALSE(ex.Query(v, 5, 200).any);
}

// The plot is 1000 x 400 at (10, 20). The price pane covers 0..75 % of it (rows 20..320) and the
// volume pane 75..100 % (rows 320..420).
class ModelTest : public ::testing::Test {
protected:
    ModelTest() : series_("SEC1_Candle_1", 1) {
        model_.SetPlot({10, 20, 1000, 400});
        price_ = model_.AddAxis({"AxisSEC1", 0, 75});
        volume_ = model_.AddAxis({"AxisVOL1", 75, 100});
    }
    // Fills n bars with x equal to the index, with highs and lows spread by i % 13 and i % 11 so
    // the extremes differ from bar to bar. n must be at least 1 for the x range that ends at n -
    // 1.
    void Fill(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const double c =
                100 + 10 * std::sin(static_cast<double>(i) * 0.001) + static_cast<double>(i % 7);
            series_.x.push_back(static_cast<double>(i));
            series_.y.push_back(c);
            series_.open.push_back(c - 1);
            series_.high.push_back(c + 2 + static_cast<double>(i % 13));
            series_.low.push_back(c - 2 - static_cast<double>(i % 11));
        }
        ChartSeries s;
        s.kind = SeriesKind::Candle;
        s.source = &series_;
        s.axis = price_;
        candle_ = model_.AddSeries(s);
        model_.SetXRange(0, static_cast<double>(n - 1));
    }
    ChartModel model_;
    HostSeries series_;
    int price_ = 0, volume_ = 0, candle_ = 0;
};

TEST_F(ModelTest, PixelMappingOfPanes) {
    model_.Axis(price_).min = 0;
    model_.Axis(price_).max = 100;
    EXPECT_DOUBLE_EQ(model_.AxisTop(price_), 20);
    EXPECT_DOUBLE_EQ(model_.AxisBottom(price_), 320);
    EXPECT_DOUBLE_EQ(model_.ValueToPixel(price_, 0), 320);
    EXPECT_DOUBLE_EQ(model_.ValueToPixel(price_, 100), 20);
    // Row 170 is halfway between rows 320 and 20, which is value 50.
    EXPECT_DOUBLE_EQ(model_.PixelToValue(price_, 170), 50);
    // Row 350 lies in the volume pane, and row 500 is below the plot.
    EXPECT_EQ(model_.AxisAtPixelY(350, {price_, volume_}), volume_);
    EXPECT_EQ(model_.AxisAtPixelY(500, {price_, volume_}), -1);
    // A pane of no height or an axis of no range maps to the middle, never to NaN.
    model_.Axis(volume_).start_pct = 100;
    // A volume pane that starts at 100 % has no height, so every value maps to its row, 420.
    EXPECT_DOUBLE_EQ(model_.ValueToPixel(volume_, 5), 420);
    model_.Axis(price_).max = 0;
    // A price axis of 0..0 maps to the pane's middle row, 170.
    EXPECT_DOUBLE_EQ(model_.ValueToPixel(price_, 5), 170);
    model_.SetXRange(5, 5);
    EXPECT_TRUE(std::isfinite(model_.XToPixel(7)));
}

// A million bars over a 1000 px plot reduce to about one column per pixel. Each sampled column
// must carry the highest high, the lowest low, the first bar's open and the last bar's close over
// its index range. Every bar must fall in exactly one column, and the columns must move strictly
// to the right.
TEST_F(ModelTest, ReducesAMillionBarsToOneSetPerPixelColumn) {
    Fill(1'000'000);
    const auto cols = model_.Decimate(candle_);
    ASSERT_LE(cols.size(), 1001u);
    ASSERT_GE(cols.size(), 999u);
    std::size_t covered = 0;
    for (std::size_t c = 0; c < cols.size(); c += 97) {
        const PixelColumn& col = cols[c];
        const auto b = series_.high.begin();
        const auto l = series_.low.begin();
        EXPECT_EQ(col.max, *std::max_element(b + col.first_index, b + col.last_index + 1));
        EXPECT_EQ(col.min, *std::min_element(l + col.first_index, l + col.last_index + 1));
        EXPECT_EQ(col.first, series_.open[col.first_index]);
        EXPECT_EQ(col.last, series_.y[col.last_index]);
    }
    for (const PixelColumn& col : cols)
        covered += col.last_index - col.first_index + 1;
    EXPECT_EQ(covered, 1'000'000u);
    for (std::size_t c = 1; c < cols.size(); ++c)
        EXPECT_GT(cols[c].px, cols[c - 1].px);

    // The window moved to 200 bars: one column per bar, with the bars either side of it
    // (lines run to the plot edges).
    model_.SetXRange(1000, 1199);
    const auto few = model_.Decimate(candle_);
    // 200 bars in view give 202 columns: one per bar plus the bars at 999 and 1200 beside the
    // window.
    EXPECT_EQ(few.size(), 202u);
    EXPECT_EQ(few.front().first_index, 999u);

    // The fit over the window also covers the two bars beside it, and its top lies above their
    // highest high by less than 10 %.
    model_.FitVertical(1000, 1199);
    double hi = -1e300;
    for (std::size_t i = 999; i <= 1200; ++i)
        hi = std::max(hi, series_.high[i]);
    EXPECT_GT(model_.Axis(price_).max, hi);
    EXPECT_LT(model_.Axis(price_).max, hi * 1.1);
}

} // namespace
} // namespace velq
