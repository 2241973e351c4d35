#pragma once
// The headless chart: a plot rectangle, panes given as percentages of its height, one
// vertical axis per series, a horizontal axis of dates or bar indexes, and the series to
// draw (columns owned elsewhere). It converts values to pixels and reduces the visible
// part of a series to one value set per pixel column, so a frame costs about the plot's
// width, not the number of bars. No Qt.
#include "charts/model/chart_navigation.h"
#include "charts/model/range_extremes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velq {

class HostSeries;

struct PlotRect {
    double left = 0, top = 0, width = 0, height = 0;
    double Right() const { return left + width; }
    double Bottom() const { return top + height; }
};

enum class SeriesKind { Line, Candle, OhlcBar, Histogram, Area, PointFigure, HorizBar };

struct VerticalAxis {
    std::string title;
    double start_pct = 0, end_pct = 100; // of the plot height, from the top
    double min = 0, max = 1;
    bool automatic = true;
    bool labels = true;
    bool fixed_min = false, fixed_max = false;
    bool volume = false; // labels in K and M
};

struct ChartSeries {
    std::string name;
    std::string caption;
    SeriesKind kind = SeriesKind::Line;
    const HostSeries* source = nullptr;
    int axis = 0;
    std::uint32_t color = 0x00FF0000; // 0x00BBGGRR
    bool visible = true;
    double origin = 0; // histograms and areas are drawn from here
    int pen_width = 1;
};

// One pixel column of a series: the points whose x falls in it.
struct PixelColumn {
    int px = 0;
    double first = 0, last = 0; // y of the first and last point (open and close of candles)
    double min = 0, max = 0;    // lowest low and highest high for candles
    std::size_t first_index = 0, last_index = 0;
};

class ChartModel {
public:
    ChartModel();
    ~ChartModel();

    void SetPlot(const PlotRect& plot) { plot_ = plot; }
    const PlotRect& Plot() const { return plot_; }

    int AddAxis(VerticalAxis axis);
    VerticalAxis& Axis(int i) { return axes_[static_cast<std::size_t>(i)]; }
    const VerticalAxis& Axis(int i) const { return axes_[static_cast<std::size_t>(i)]; }
    std::size_t AxisCount() const { return axes_.size(); }

    int AddSeries(ChartSeries series);
    ChartSeries& Series(int i) { return series_[static_cast<std::size_t>(i)].spec; }
    const ChartSeries& Series(int i) const { return series_[static_cast<std::size_t>(i)].spec; }
    std::size_t SeriesCount() const { return series_.size(); }
    void Clear();
    // The columns of every series may have changed anywhere (a full recompute).
    void InvalidateCaches();

    // Horizontal window.
    void SetXRange(double lo, double hi);
    double XMin() const { return x_min_; }
    double XMax() const { return x_max_; }
    // Extent of the x values of the visible series; false when they hold no point.
    bool DataXRange(double& lo, double& hi) const;

    double XToPixel(double x) const;
    double PixelToX(double px) const;

    // The second horizontal axis: point-and-figure and horizontal-bar series count their
    // own x (column numbers, bar lengths) over the same plot width.
    static bool OwnXAxis(SeriesKind kind) {
        return kind == SeriesKind::PointFigure || kind == SeriesKind::HorizBar;
    }
    void SetSecondXRange(double lo, double hi);
    double X2Min() const { return x2_min_; }
    double X2Max() const { return x2_max_; }
    // Extent of the second axis's visible series; false when they hold nothing.
    bool SecondDataXRange(double& lo, double& hi) const;
    double SecondXToPixel(double x) const;
    double PixelToSecondX(double px) const;
    // x of series i to a pixel column on the axis it uses.
    double SeriesXToPixel(int i, double x) const;
    // Pixel rows of an axis's pane: top and bottom (bottom > top unless the plot is empty).
    double AxisTop(int axis) const;
    double AxisBottom(int axis) const;
    // Values <-> pixels; an axis without height or range maps to its pane's middle.
    double ValueToPixel(int axis, double value) const;
    double PixelToValue(int axis, double py) const;
    // The axis whose pane holds pixel row py (the first in order), -1 for none.
    int AxisAtPixelY(double py, const std::vector<int>& candidates) const;

    // Fits every automatic axis to the points of its visible series between lo and hi.
    void FitVertical(double lo, double hi);

    // The visible points of series i reduced to pixel columns.
    std::vector<PixelColumn> Decimate(int i) const;
    // Number of points of series i with x within the window (binary search).
    IndexRange Visible(int i) const;

private:
    struct Entry {
        ChartSeries spec;
        // Extremes (and block ends) of y, and of open, high and low for candles; refreshed
        // lazily.
        mutable RangeExtremes y, open, high, low;
        mutable std::size_t seen = 0;
        // x of point k is x[0] + k (the compact axis): columns are found by arithmetic.
        mutable bool uniform = false;
    };
    void Refresh(const Entry& e) const;
    RangeExtremes::Result RangeMinMax(const Entry& e, std::size_t first, std::size_t last) const;

    PlotRect plot_;
    std::vector<VerticalAxis> axes_;
    std::vector<Entry> series_;
    double x_min_ = 0, x_max_ = 1;
    double x2_min_ = 0, x2_max_ = 1;
};

} // namespace velq
