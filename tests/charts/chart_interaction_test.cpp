// What the pointer meets on a chart: picking distances to lines, candles and
// point-and-figure columns, the values hint text, the point-and-figure column maths and
// the limits of a pane border drag.
#include "charts/history/dropped_rows.h"
#include "charts/model/chart_model.h"
#include "charts/model/pane_resize.h"
#include "charts/model/point_figure_series.h"
#include "charts/model/series_picking.h"
#include "charts/model/values_hint.h"
#include "charts/studies/study_series.h"
#include "plugin-contract/velq_study_abi.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velq {
namespace {

// Plot 100 x 100 pixels at (10, 10); x 0..10 -> pixels 10..110, values 0..100 -> 110..10.
struct Fixture {
    // In this fixture one value unit is one pixel and one x unit is ten pixels.
    Fixture() {
        m.SetPlot(PlotRect{10, 10, 100, 100});
        VerticalAxis a;
        a.min = 0;
        a.max = 100;
        m.AddAxis(a);
        m.SetXRange(0, 10);
    }
    // The model keeps only a pointer to the series, so each HostSeries must outlive its use by the
    // fixture. The returned index is what picking reports.
    int Add(const HostSeries& s, SeriesKind kind) {
        ChartSeries c;
        c.name = s.Name();
        c.kind = kind;
        c.source = &s;
        return m.AddSeries(c);
    }
    ChartModel m;
};

// The distance from p to the nearest point of segment ab. The foot of the perpendicular is used
// when it falls inside the segment, otherwise the nearer end, as the 3-4-5 cases show. A
// zero-length segment measures to its single point.
TEST(SeriesPicking, DistanceToSegment) {
    struct Case {
        const char* name;
        PixelPoint p, a, b;
        double want;
    } cases[] = {
        {"foot inside the segment", {5, 3}, {0, 0}, {10, 0}, 3},
        {"beyond the far end", {13, 4}, {0, 0}, {10, 0}, 5},
        {"before the near end", {-3, -4}, {0, 0}, {10, 0}, 5},
        {"on the segment", {4, 4}, {0, 0}, {8, 8}, 0},
        {"degenerate segment", {3, 4}, {0, 0}, {0, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(DistanceToSegment(c.p, c.a, c.b), c.want, 1e-9);
    }
}

// CandleDistance is 0 anywhere in the body or on its edges. Otherwise it is the distance to the
// body or to the wick on the centre column: (55, 50) is 2 from the body edge at 53, (51, 30) is 1
// from the wick, and (50, 16) is 4 above the wick top at 20.
TEST(SeriesPicking, CandleBodyEdgesAndWick) {
    // Body from row 40 (open) to 60 (close), 3 px either side of column 50; wick 20..80.
    const CandleShape candle{50, 3, 40, 20, 80, 60};
    struct Case {
        const char* name;
        PixelPoint p;
        double want;
    } cases[] = {
        {"inside the body", {51, 50}, 0},      {"on the open edge", {49, 40}, 0},
        {"beside the body", {55, 50}, 2},      {"above the body near the wick", {51, 30}, 1},
        {"above the wick's top", {50, 16}, 4}, {"below the wick", {50, 83}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(CandleDistance(c.p, candle), c.want, 1e-9);
    }
    // Segments starting at non-positive pixels are not measured.
    EXPECT_EQ(CandleDistance({50, 200}, CandleShape{-10, 3, -40, -20, -80, -60}), -1);
}

// Each series spans x 0..10. The flat line at value 50 sits on row 60, and the rising line meets
// it at x 5 (pixel 60). The candles span rows 75 (high 35) to 95 (low 15), with the body between
// rows 80 and 90. The tolerance is 4 pixels, and a distance of exactly 4 is not picked.
TEST(SeriesPicking, PicksTheNearestSeriesWithinTolerance) {
    Fixture f;
    HostSeries flat("FLAT_Line_1", VELQ_LINE_FAST), rising("UP_Line_1", VELQ_LINE_FAST);
    for (int i = 0; i <= 10; ++i) {
        flat.Append(i, 50);         // row 60
        rising.Append(i, i * 10.0); // from row 110 to row 10
    }
    HostSeries candles("SEC1_Candle_1", VELQ_LINE_CANDLE);
    for (int i = 0; i <= 10; ++i) {
        candles.Append(i, 20); // close 20 (row 90)
        candles.open.Set(candles.open.size() - 1, 30);
        candles.high.Set(candles.high.size() - 1, 35);
        candles.low.Set(candles.low.size() - 1, 15);
    }
    const int a = f.Add(flat, SeriesKind::Line);
    const int b = f.Add(rising, SeriesKind::Line);
    const int c = f.Add(candles, SeriesKind::Candle);
    struct Case {
        const char* name;
        PixelPoint p;
        int want;
    } cases[] = {
        {"on the flat line", {33, 60}, a},
        {"two rows under the flat line", {33, 62}, a},
        {"four rows away: not below the tolerance", {33, 64}, -1},
        {"where the lines cross: the first in order", {60, 60}, a},
        {"on the rising line only", {80, 40}, b},
        {"inside a candle body", {30, 85}, c},
        {"on a wick end", {50, 75}, c},
        {"empty plot", {95, 100}, -1},
        {"outside the plot's panes", {50, 150}, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(PickSeries(f.m, k.p, 4), k.want);
    }
    // SeriesDistance reports the measured 2 pixels; a hidden series gives -1 and is not picked.
    EXPECT_NEAR(SeriesDistance(f.m, a, {33, 62}, 4), 2, 1e-9);
    f.m.Series(a).visible = false;
    EXPECT_EQ(SeriesDistance(f.m, a, {33, 60}, 4), -1);
    EXPECT_EQ(PickSeries(f.m, {33, 60}, 4), -1);
}

// With box size 10 and one value unit per pixel, each box is 10 px. The first column's boxes run
// 20..50 and the second's 40..20, each measured at its own column pixel on the second x range.
TEST(SeriesPicking, PointFigureColumnsMeasureThemselves) {
    Fixture f;
    HostSeries pf("SEC1_PointFigure_1", VELQ_LINE_POINT_FIGURE);
    pf.box_size = 10;
    pf.AddColumn(1, 20, 4); // rising 20..50
    pf.AddColumn(2, 0, 3);  // falling 40..20
    const int i = f.Add(pf, SeriesKind::PointFigure);
    f.m.SetSecondXRange(0, 3); // column n at pixel 10 + n * 100 / 3
    const double col1 = 10 + 100.0 / 3, col2 = 10 + 200.0 / 3;
    EXPECT_EQ(SeriesDistance(f.m, i, {col1, 110 - 35}, 4), 0);
    EXPECT_EQ(SeriesDistance(f.m, i, {col2, 110 - 30}, 4), 0);
    // Box 10 = 10 px: symbols 5 px high, 5 px wide (half of 33 px is more).
    EXPECT_NEAR(SeriesDistance(f.m, i, {col1, 110 - 60}, 4), 5, 1e-9);
    // Halfway between the columns is about 17 px from each, well beyond a 5 px wide symbol plus
    // the 4 px tolerance.
    EXPECT_EQ(PickSeries(f.m, {col2, 110 - 30}, 4), i);
    EXPECT_EQ(PickSeries(f.m, {(col1 + col2) / 2, 110 - 30}, 4), -1);
}

// With box 0.5 and reversal 3, the first rising column at 10.3 with three boxes starts at its box
// floor 10.0 and tops at 11.0. The price passed for a later column does not place it; the previous
// column does, as 10.2 giving a top of 10.5 shows.
TEST(PointFigure, ColumnMaths) {
    HostSeries s("SEC1_PointFigure_1", VELQ_LINE_POINT_FIGURE);
    s.box_size = 0.5;
    s.reversal = 3;
    const TMyPointFigureSeries pf(s);
    // Before any column there are no extents and the column date is 0.
    EXPECT_FALSE(pf.AxisExtents());
    EXPECT_EQ(pf.ColumnDate(0), 0);

    s.AddColumn(45000, 10.3, 3);
    ASSERT_EQ(pf.ColumnCount(), 1u);
    EXPECT_FALSE(s.Columns()[0].falling);
    EXPECT_DOUBLE_EQ(s.Columns()[0].base, 10.0);
    EXPECT_DOUBLE_EQ(pf.ColumnTop(0), 11.0);
    EXPECT_TRUE(pf.Drawable());

    // A falling column starts one box below the rising column's top.
    s.AddColumn(45001, 10.2, 2);
    EXPECT_TRUE(s.Columns()[1].falling);
    EXPECT_DOUBLE_EQ(pf.ColumnTop(1), 10.5);
    EXPECT_DOUBLE_EQ(pf.ColumnBottom(1), 10.0);
    // AddBoxes extends the last, falling column downward: two more boxes take its bottom from 10.0
    // to 9.0.
    s.AddBoxes(2);
    EXPECT_DOUBLE_EQ(pf.ColumnBottom(1), 9.0);
    // A rising column after it starts one box above its bottom.
    s.AddColumn(45002, 9.6, 1);
    EXPECT_FALSE(s.Columns()[2].falling);
    EXPECT_DOUBLE_EQ(pf.ColumnBottom(2), 9.5);

    // Extents pad one box beyond the lowest and highest boxes and one column on each side. Columns
    // 1..3 give x 0..4, and boxes 9.0..11.0 give y 8.5..11.5; the third column alone, one box at
    // 9.5, gives 9.0..10.0.
    EXPECT_DOUBLE_EQ(pf.LowestBox(), 9.0);
    EXPECT_DOUBLE_EQ(pf.HighestBox(), 11.0);
    const auto ext = pf.AxisExtents();
    ASSERT_TRUE(ext);
    EXPECT_EQ(ext->x_min, 0);
    EXPECT_EQ(ext->x_max, 4);
    EXPECT_DOUBLE_EQ(ext->y_min, 8.5);
    EXPECT_DOUBLE_EQ(ext->y_max, 11.5);
    const auto part = pf.RangeExtents(2.5, 3.5); // the third column alone
    ASSERT_TRUE(part);
    EXPECT_DOUBLE_EQ(part->y_min, 9.0);
    EXPECT_DOUBLE_EQ(part->y_max, 10.0);
    // A range that holds no column index has no extents.
    EXPECT_FALSE(pf.RangeExtents(3.2, 3.8));

    // A date matches a column only within a small tolerance, and an index past the end clamps to
    // the last column's date.
    EXPECT_EQ(pf.ColumnOfDate(45001.00005), 1);
    EXPECT_EQ(pf.ColumnOfDate(45001.5), -1);
    EXPECT_EQ(pf.ColumnDate(99), 45002);
    EXPECT_EQ(pf.HintLine(), "( Point and Figure [Box Size: 0.5000; Reversal Amount: 3]  ");

    // Removing every box of the last column removes it; emptied, the next column rises.
    s.RemoveBoxes(1);
    // The last column held one box, so removing one box removed the column and its x entry.
    EXPECT_EQ(pf.ColumnCount(), 2u);
    EXPECT_EQ(s.x.size(), 2u);
    // The falling column had 2 + 2 = 4 boxes and the first column had 3, so both go and the series
    // is empty.
    s.RemoveBoxes(4);
    s.RemoveBoxes(3);
    EXPECT_EQ(pf.ColumnCount(), 0u);
    EXPECT_TRUE(s.x.empty());
    s.AddColumn(45003, 12.2, 1);
    EXPECT_FALSE(s.Columns()[0].falling);
    EXPECT_DOUBLE_EQ(s.Columns()[0].base, 12.0);
    EXPECT_FALSE(pf.Drawable()); // a single column of one box
}

// Each row gives the box height in pixels, the axis unit in pixels and the expected symbol width
// and height. In these rows the height is half the box's pixel size, raised to 1 when smaller, and
// a negative box is taken by its size (-12 gives 6). Zero sizes give a 1 x 1 symbol.
TEST(PointFigure, SymbolSize) {
    struct Case {
        double box_px, unit_px, width, height;
    } cases[] = {
        {10, 100, 25, 5}, {10, 20, 10, 5}, {1, 100, 5, 1}, {0, 0, 1, 1}, {-12, 40, 20, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box_px);
        const auto s = TMyPointFigureSeries::SymbolSize(c.box_px, c.unit_px);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}

// By default thousands are grouped with '.' and the decimal mark is ','. At most four decimals are
// kept after rounding (0.12346 gives 0,1235), trailing zeros are dropped, and a value that rounds
// to zero prints as 0 without a sign. The pair argument gives the thousands mark first, then the
// decimal mark.
TEST(ValuesHint, ValueFormat) {
    struct Case {
        double v;
        const char* want;
    } cases[] = {
        {1234.5, "1.234,5"},
        {2.0, "2"},
        {0.12346, "0,1235"},
        {1234567.891, "1.234.567,891"},
        {-5.5, "-5,5"},
        {-0.00001, "0"},
        {999, "999"},
        {1000, "1.000"},
        {-1234567, "-1.234.567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(FormatHintValue(c.v), c.want);
    }
    EXPECT_EQ(FormatHintValue(1234.5, {',', '.'}), "1,234.5");
}

// Three candles sit at x 0..2 and the average has points at x 1 and 2. A hint starts with the time
// text, then has one block for each study with a point at or left of the pointer: the study name
// and one line per series. Blocks after the first are set off by an empty line, and with
// proportional set an empty line also follows the time text.
TEST(ValuesHint, Texts) {
    HostSeries candles("SEC1_Candle_1", VELQ_LINE_CANDLE), line("MMO1_Line_1", VELQ_LINE_FAST);
    for (int i = 0; i < 3; ++i) {
        candles.Append(i, 10 + i);
        candles.open.Set(candles.open.size() - 1, 9.5 + i);
        candles.high.Set(candles.high.size() - 1, 11 + i);
        candles.low.Set(candles.low.size() - 1, 9 + i);
    }
    line.Append(1, 1234.25);
    line.Append(2, 1300);
    const std::vector<HintStudy> studies = {
        {"ENI", {{"Candele o Barre", SeriesKind::Candle, &candles}}},
        {"Media Mobile (1) ENI", {{"Media", SeriesKind::Line, &line}}},
    };
    struct Case {
        const char* name;
        double x;
        bool proportional;
        const char* want;
    } cases[] = {
        {"left of every point", -0.5, false, ""},
        {"on the first bar: the average has no point yet", 0.2, false,
         "T \r\nENI\r\nCandele o Barre: O 9,5 H 11 L 9 C 10\r\n"},
        {"between bars: the one drawn left of the pointer", 1.7, false,
         "T \r\nENI\r\nCandele o Barre: O 10,5 H 12 L 10 C 11\r\n"
         "\r\nMedia Mobile (1) ENI\r\nMedia: 1.234,25\r\n"},
        {"right of every point: the last", 9, true,
         "T \r\n\r\nENI\r\nCandele o Barre: O 11,5 H 13 L 11 C 12\r\n"
         "\r\nMedia Mobile (1) ENI\r\nMedia: 1.300\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildValuesHint(studies, c.x, 0, "T ", c.proportional), c.want);
    }
    // The time format depends on the period: 32 gives dates only, 0 gives times only and 2 gives
    // both.
    EXPECT_STREQ(HintTimeFormat(32), "ddd d/mm/yy ");
    EXPECT_STREQ(HintTimeFormat(0), "h:mm:ss ");
    EXPECT_STREQ(HintTimeFormat(2), "ddd d/mm/yy h:mm:ss ");
}

// The column study is listed after the line study although it comes first in the list. The second
// x position 2.2 selects the second, falling column, which runs from 11 down to 10 after the
// rising 10..12 column; the hint shows its bottom, top and box count.
TEST(ValuesHint, PointFigureColumnsComeLast) {
    HostSeries pf("SEC1_PointFigure_1", VELQ_LINE_POINT_FIGURE), line("MMO1_Line_1", 0);
    pf.box_size = 1;
    pf.AddColumn(45000, 10, 3);
    pf.AddColumn(45001, 0, 2);
    line.Append(0, 7);
    const std::vector<HintStudy> studies = {
        {"ENI", {{"Point and Figure", SeriesKind::PointFigure, &pf}}},
        {"MM", {{"Media", SeriesKind::Line, &line}}},
    };
    EXPECT_EQ(BuildValuesHint(studies, 0, 2.2, "T ", false),
              "T \r\nMM\r\nMedia: 7\r\n\r\nENI\r\nPoint and Figure: O 10.0000 - 11.0000 (2)\r\n");
    EXPECT_EQ(BuildValuesHint(studies, -1, 3.6, "T ", false), ""); // past the last column
}

// A border is gripped within 3 pixels of it (103 is, 103.5 is not). The last border is the plot's
// bottom and is not gripped.
TEST(PaneResize, BorderGripAndLimits) {
    // Pane borders at rows 100, 250 and 400 (the last is the plot's bottom).
    const std::vector<double> ends = {100, 250, 400};
    struct Grip {
        double y;
        int want;
    } grips[] = {{97, 0}, {103, 0}, {103.5, -1}, {252, 1}, {400, -1}, {50, -1}};
    for (const Grip& g : grips) {
        SCOPED_TRACE(g.y);
        EXPECT_EQ(PaneBorderNear(ends, g.y), g.want);
    }
    // Plot 500 px high from row 0: five pixels are 1 %.
    struct Drag {
        const char* name;
        double y, start, next_end;
        std::optional<double> want;
    } drags[] = {
        {"inside", 200, 0, 75, 40},
        {"four pixels under the pane's start", 4, 0, 75, std::nullopt},
        {"six pixels under the pane's start", 6, 0, 75, 1.2},
        {"five pixels above the next pane's end", 370, 0, 75, std::nullopt},
        {"six pixels above the next pane's end", 369, 0, 75, 73.8},
        {"below the next pane's end", 450, 50, 75, std::nullopt},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        // Arguments are the pointer row, the plot's top and height, the pane's start and the next
        // pane's end in percent; the result is the new end in percent, so row 200 of 500 gives 40.
        // The end must stay more than 5 px from the pane's start and from the next pane's end at
        // row 375. Rows 6 and 369 give 1.2 and 73.8, while gaps of 4 or 5 px are refused.
        const auto got = DraggedPaneEnd(d.y, 0, 500, d.start, d.next_end);
        ASSERT_EQ(got.has_value(), d.want.has_value());
        if (got)
            EXPECT_NEAR(*got, *d.want, 1e-9);
    }
    EXPECT_FALSE(DraggedPaneEnd(10, 0, 0, 0, 100)); // a plot without height
}

// A live tick rewrites the last point without adding one: the fit and the columns must
// see the new value even though the count did not change.
TEST(ChartModelLive, RewrittenLastPointReachesTheFitAndTheColumns) {
    Fixture f;
    HostSeries line("SEC1_Line_1", VELQ_LINE_FAST);
    for (int i = 0; i < 8; ++i) // whole blocks of the extremes pyramid
        line.Append(i, 50);
    const int i = f.Add(line, SeriesKind::Line);
    // Eight equal values fit like a flat range: 4 % of 50 added above gives 52.
    f.m.FitVertical(0, 10);
    EXPECT_NEAR(f.m.Axis(0).max, 52, 1e-9); // 50 + 4 % of 50
    // Set rewrites the last value in place, so the count stays at 8, and the fit must still pick
    // up 80.
    line.y.Set(line.y.size() - 1, 80);
    f.m.FitVertical(0, 10);
    EXPECT_GT(f.m.Axis(0).max, 80);
    // The last pixel column of the reduction reports the rewritten 80 as well.
    const auto cols = f.m.Decimate(i);
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols.back().max, 80);
}

// A payload is a first line followed by tab-separated rows of index, code and description. Only a
// payload with exactly one row, a non-empty code and a description field, even an empty one,
// yields an instrument. The final line break is optional.
TEST(DroppedRows, OnlyOneWellFormedRowIsAnInstrument) {
    struct Case {
        const char* name;
        std::string_view payload;
        const char* code; // nullptr: refused
        const char* description;
    } cases[] = {
        {"one row", "140234\n3\t11_ENI\tENI SPA\n", "11_ENI", "ENI SPA"},
        {"one row without the last line break", "1\n0\t11_A\tA", "11_A", "A"},
        {"an empty description", "1\n0\t11_A\t\n", "11_A", ""},
        {"two rows", "1\n0\tA\ta\n1\tB\tb\n", nullptr, nullptr},
        {"no row", "1\n", nullptr, nullptr},
        {"nothing", "", nullptr, nullptr},
        {"an empty code", "1\n0\t\tx\n", nullptr, nullptr},
        {"a row without description field", "1\n0\t11_A\n", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = SingleDroppedRow(c.payload);
        ASSERT_EQ(row.has_value(), c.code != nullptr);
        if (row) {
            EXPECT_EQ(row->code, c.code);
            EXPECT_EQ(row->description, c.description);
        }
    }
    // A long payload with no line break is refused.
    EXPECT_FALSE(SingleDroppedRow(std::string(70000, 'x')));
}

} // namespace
} // namespace velq
