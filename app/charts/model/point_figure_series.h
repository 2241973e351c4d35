#pragma once
// TMyPointFigureSeries: the geometry of a point-and-figure series over the columns that
// the security study writes (AddColumn, AddBoxes, RemoveBoxes on HostSeries): box
// extremes, column dates, axis extents, symbol sizes, the hit test and the hint texts.
// Column n (1-based) sits at x = n on the series' own horizontal axis. No Qt.
#include "charts/studies/study_series.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace velq {

class TMyPointFigureSeries {
public:
    explicit TMyPointFigureSeries(const HostSeries& series) : s_(series) {}

    std::size_t ColumnCount() const { return s_.Columns().size(); }
    double BoxSize() const { return s_.box_size; }
    int ReversalAmount() const { return s_.reversal; }

    // Highest and lowest box price of column i (0-based; i must exist).
    double ColumnTop(std::size_t i) const;
    double ColumnBottom(std::size_t i) const;
    // Over all columns; 0 when there is none.
    double LowestBox() const;
    double HighestBox() const;
    // Date of column i; an index past the end gives the last column; 0 without columns.
    double ColumnDate(std::size_t i) const;
    // The column whose date is within 0.0001 of date (dates ascend), -1 for none.
    int ColumnOfDate(double date) const;

    struct Extents {
        double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    };
    // Axis extents: x from 0 to columns + 1, y one box beyond the extreme boxes.
    std::optional<Extents> AxisExtents() const;
    // Vertical extent of the columns whose x (1-based) lies within lo..hi, one box beyond.
    std::optional<Extents> RangeExtents(double lo, double hi) const;

    // Symbol size from the pixel height of one box and the pixel width of one x unit.
    struct Symbol {
        double width = 1, height = 1;
    };
    static Symbol SymbolSize(double box_pixels, double unit_pixels);
    // Nothing is drawn for a single column of at most one box.
    bool Drawable() const;

    // Hit test in value space mapped by the caller: column n centred at pixel cx(n), box
    // prices at pixel rows py(price). Distance in pixels (0 on a hit), -1 without columns.
    template <typename XFn, typename YFn>
    double Distance(double px, double py, const Symbol& sym, XFn cx, YFn yp) const;

    // The study's hint line: "( Point and Figure [Box Size: ...; Reversal Amount: ...]  ".
    std::string HintLine() const;
    // One column as the values hint describes it (0-based i).
    std::string ColumnDescription(std::size_t i, const std::string& caption) const;

private:
    const HostSeries& s_;
};

template <typename XFn, typename YFn>
double TMyPointFigureSeries::Distance(double px, double py, const Symbol& sym, XFn cx,
                                      YFn yp) const {
    double best = -1;
    for (std::size_t i = 0; i < ColumnCount(); ++i) {
        const double x = cx(static_cast<double>(i + 1));
        const double left = x - sym.width / 2, right = x + sym.width / 2;
        double top = yp(ColumnTop(i)), bottom = yp(ColumnBottom(i));
        if (top > bottom)
            std::swap(top, bottom);
        top -= sym.height;
        bottom += sym.height;
        const double dx = px < left ? left - px : px > right ? px - right : 0;
        const double dy = py < top ? top - py : py > bottom ? py - bottom : 0;
        const double d = dx == 0 ? dy : dy == 0 ? dx : std::hypot(dx, dy);
        if (best < 0 || d < best)
            best = d;
        if (best == 0)
            break;
    }
    return best;
}

} // namespace velq
