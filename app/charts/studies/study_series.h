#pragma once
// The in-memory chart series that a study line writes into (headless: values only).
#include "charts/history/shared_column.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velq {

// One point-and-figure column. Base: price of the first box (lowest box of a rising
// column, highest of a falling one).
struct PointFigureColumn {
    double base = 0;
    double price = 0;
    double date = 0;
    bool falling = false;
    std::int32_t boxes = 0;
};

// Why a study's write window was refused (or dropped) and the series left as it was.
enum class WindowFault { kNone, kNoWindow, kStale, kBadCount, kNotFinite, kOverrun };

class HostSeries {
public:
    HostSeries(std::string name, int kind) : name_(std::move(name)), kind_(kind) {}

    const std::string& Name() const { return name_; }
    int Kind() const { return kind_; }
    // While a write window is open the series reads as it was before the window.
    std::size_t Count() const { return window_ ? window_->from : x.size(); }
    bool Empty() const { return Count() == 0; }
    void Clear();

    // Changes whenever the points do; views and windows handed to a study carry it.
    std::uint32_t Generation() const { return generation_; }
    // Every change of the points goes through here first: an open window is dropped
    // (true when there was one) and the generation moves on.
    bool BeforeChange();

    // A study's writable storage for points from .. to - 1 (from <= Count()); the
    // replaced points are kept until the commit. False when from or to is out of range.
    bool OpenWindow(std::size_t from, std::size_t to, double*& wx, double*& wy);
    // Keeps the first count points of the window, after the checks.
    WindowFault CommitWindow(std::uint32_t generation, std::int64_t count);
    // A window of y only: point from + k takes the x of point input_first + k of an input
    // column, filled in at the commit. The input's generation is kept to be compared then.
    bool OpenLineWindow(std::size_t from, std::size_t to, double*& wy,
                        std::uint32_t input_generation, std::size_t input_first,
                        std::int32_t input_slot);
    // input_x: the input's x column as it is now (null: none), its first input_count
    // points and generation - a window whose input changed since it was opened is stale.
    // The committed points share the input's x column instead of copying it.
    WindowFault CommitLineWindow(std::uint32_t generation, std::int64_t count,
                                 const SharedColumn* input_x, std::size_t input_count,
                                 std::uint32_t input_generation);
    // True while the open window is one of y only (OpenLineWindow).
    bool HasLineWindow() const { return window_ && window_->aligned; }
    // The slot the open line window takes its x from.
    std::int32_t LineWindowInput() const { return window_ ? window_->input_slot : 0; }
    bool HasWindow() const { return window_.has_value(); }
    // Puts the series back as it was before the window; false when none was open.
    bool DropWindow();
    // Cells just past a window that a study must leave alone.
    static constexpr std::size_t kWindowGuard = 4;
    // Upper bound on a window's length: a hostile count cannot grow memory without limit.
    static constexpr std::size_t kMaxWindow = std::size_t{1} << 24;

    // Appends a point; a candle gets open = high = low = close = y.
    void Append(double px, double py);
    void Reserve(std::size_t n);

    // Point-and-figure operations (kind 4); one chart point (date, base) per column.
    void AddColumn(double date, double price, std::int32_t boxes);
    void AddBoxes(std::int32_t boxes);
    void RemoveBoxes(std::int32_t boxes);
    const std::vector<PointFigureColumn>& Columns() const { return columns_; }
    double box_size = 0;
    std::int32_t reversal = 0;

    // Values: y is the close for a candle series. A column may share its storage with the
    // column it was taken from (a line's x with its input's, a drawn price series with the
    // security's history): readers see the same numbers as with a copy of their own.
    SharedColumn x, y, open, high, low;
    double origin = 0;
    std::uint32_t color = 0;
    bool dotted = false;

private:
    struct Window {
        std::size_t from = 0, to = 0;
        std::uint32_t generation = 0;
        std::vector<double> saved_x, saved_y; // the points from .. old count - 1
        double* wx = nullptr;                 // the window's cells (x null: line window)
        double* wy = nullptr;
        // x shared with another column: the study writes x here and the commit appends
        // it, joining the shared cells where the values are the same.
        std::vector<double> scratch_x;
        bool aligned = false;                 // y only: x comes from the input
        std::uint32_t input_generation = 0;
        std::size_t input_first = 0;
        std::int32_t input_slot = 0;
    };
    // A window over points from .. to - 1 (an open one dropped first, as by any change):
    // the points from `from` on saved and cut off; nothing for bounds the series cannot give.
    std::optional<Window> BeginWindow(std::size_t from, std::size_t to);
    // The window's fault, when its guard cells or counts are not as they must be.
    WindowFault CheckWindow(std::uint32_t generation, std::int64_t count, bool check_x) const;
    void Restore();

    std::string name_;
    int kind_;
    std::uint32_t generation_ = 1;
    std::optional<Window> window_;
    std::vector<PointFigureColumn> columns_;
};

} // namespace velq
