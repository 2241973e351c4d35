/*
 * Keeps a chart series consistent while a plug-in study writes into it. A write window cuts the
 * series at `from`, saves the points it cut, and hands out raw cells followed by guard cells. A
 * commit checks the generation, the count, the guards and that values are finite, then keeps the
 * written prefix; any failure, and any other change, restores the saved points. Every mutation
 * first calls BeforeChange, which drops an open window and moves the generation on, so views and
 * windows carrying an older generation become stale. Point-and-figure columns keep exactly one
 * chart point each in x and y.
 */
#include "charts/studies/study_series.h"

#include "plugin-contract/velq_study_abi.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace velq {

// The generation is bumped before the drop, and Restore bumps it again, so no generation handed
// out before this call still matches.
bool HostSeries::BeforeChange() {
    ++generation_;
    return DropWindow();
}

namespace {

// A NaN with a payload of its own: no arithmetic produces it, so a changed guard cell
// means a study wrote past its window.
constexpr std::uint64_t kGuardBits = 0x7FF4'5645'4C51'4755ull;

// memcpy keeps the exact bit pattern without reading the constant through a pointer of another
// type.
double GuardValue() {
    double v;
    std::memcpy(&v, &kGuardBits, sizeof v);
    return v;
}

// Compares bits, not values, because a NaN never compares equal to itself, so == on doubles could
// never find the guard.
bool IsGuard(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == kGuardBits;
}

// True when every value is finite: v - v is 0 for a finite v and NaN otherwise, and a NaN
// stays in a sum. Eight independent lanes of doubles, which the compiler packs into vector
// registers without any 64-bit integer compare, so the pass streams at memory speed.
bool AllFinite(const double* v, std::size_t n) {
    double acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            acc[k] += v[i + k] - v[i + k];
    for (; i < n; ++i)
        acc[0] += v[i] - v[i];
    double all = 0;
    for (double a : acc)
        all += a;
    // Example: for {1, inf}, 1 - 1 is 0 and inf - inf is NaN, so the sum is NaN and NaN == 0 is
    // false. For n = 0 every lane stays 0 and the result is true.
    return all == 0;
}

} // namespace

// BeforeChange runs before the bounds check, so even a refused request drops any open window and
// moves the generation on. from may equal x.size(), which gives an append-only window, and to -
// from is capped at kMaxWindow.
std::optional<HostSeries::Window> HostSeries::BeginWindow(std::size_t from, std::size_t to) {
    BeforeChange();
    if (from > x.size() || to < from || to - from > kMaxWindow)
        return std::nullopt;
    Window w;
    w.from = from;
    w.to = to;
    w.generation = generation_;
    // The saved points run from `from` to the old end, not just to `to`, so Restore also brings
    // back any tail beyond the window.
    w.saved_x.assign(x.begin() + from, x.end());
    w.saved_y.assign(y.begin() + from, y.end());
    x.Truncate(from);
    y.Truncate(from);
    return w;
}

bool HostSeries::OpenWindow(std::size_t from, std::size_t to, double*& wx, double*& wy) {
    std::optional<Window> begun = BeginWindow(from, to);
    if (!begun)
        return false;
    Window& w = *begun;
    // The window's cells are the study's to write: no zero-fill, only the guards.
    if (x.empty() || x.IsFollower() || !x.IsShared()) {
        wx = x.GrowUninitialized(to + kWindowGuard);
    } else {
        w.scratch_x.resize(to - from + kWindowGuard);
        wx = w.scratch_x.data();
    }
    wy = y.GrowUninitialized(to + kWindowGuard);
    // The guards sit at window offsets to - from up to to - from + kWindowGuard - 1. For example,
    // from 10 and to 20 put the guards at offsets 10..13.
    for (std::size_t i = to - from; i < to - from + kWindowGuard; ++i)
        wx[i] = wy[i] = GuardValue();
    w.wx = wx;
    w.wy = wy;
    window_ = std::move(w);
    return true;
}

WindowFault HostSeries::CheckWindow(std::uint32_t generation, std::int64_t count,
                                    bool check_x) const {
    // Precondition: a window is open; both commit paths check window_ before calling this.
    const Window& w = *window_;
    if (generation != w.generation)
        return WindowFault::kStale;
    // count comes from the plug-in, so a negative count or one above the window length is refused
    // before it is used as a size.
    if (count < 0 || static_cast<std::size_t>(count) > w.to - w.from)
        return WindowFault::kBadCount;
    const std::size_t span = w.to - w.from;
    for (std::size_t i = span; i < span + kWindowGuard; ++i)
        if ((check_x && !IsGuard(w.wx[i])) || !IsGuard(w.wy[i]))
            return WindowFault::kOverrun;
    const auto n = static_cast<std::size_t>(count);
    // Only the first count cells must be finite; the cells between count and the guards are
    // discarded at the commit.
    if ((check_x && !AllFinite(w.wx, n)) || !AllFinite(w.wy, n))
        return WindowFault::kNotFinite;
    return WindowFault::kNone;
}

WindowFault HostSeries::CommitWindow(std::uint32_t generation, std::int64_t count) {
    if (!window_)
        return WindowFault::kNoWindow;
    const WindowFault fault =
        window_->aligned ? WindowFault::kStale : CheckWindow(generation, count, true);
    if (fault != WindowFault::kNone) {
        Restore();
        return fault;
    }
    // Example: from 10 and count 6 keep points 10..15; truncating to 16 drops the unused cells and
    // the guards.
    const std::size_t end = window_->from + static_cast<std::size_t>(count);
    // With scratch_x, x still stands at `from`, so appending count values brings it to from +
    // count, the same length as y.
    if (window_->scratch_x.empty())
        x.Truncate(end);
    else
        x.Append(window_->scratch_x.data(), static_cast<std::size_t>(count));
    y.Truncate(end);
    window_.reset();
    ++generation_;
    return WindowFault::kNone;
}

bool HostSeries::OpenLineWindow(std::size_t from, std::size_t to, double*& wy,
                                std::uint32_t input_generation, std::size_t input_first,
                                std::int32_t input_slot) {
    std::optional<Window> begun = BeginWindow(from, to);
    if (!begun)
        return false;
    Window& w = *begun;
    w.aligned = true;
    w.input_generation = input_generation;
    w.input_first = input_first;
    w.input_slot = input_slot;
    // x waits for the commit, which takes the input's column (shared, not copied).
    wy = y.GrowUninitialized(to + kWindowGuard);
    for (std::size_t i = to - from; i < to - from + kWindowGuard; ++i)
        wy[i] = GuardValue();
    w.wy = wy;
    window_ = std::move(w);
    return true;
}

WindowFault HostSeries::CommitLineWindow(std::uint32_t generation, std::int64_t count,
                                         const SharedColumn* input_x, std::size_t input_count,
                                         std::uint32_t input_generation) {
    if (!window_)
        return WindowFault::kNoWindow;
    const Window& w = *window_;
    WindowFault fault = WindowFault::kNone;
    // The window is stale when it is not a line window, when the input's generation has changed
    // since it was opened, or when no input column is given.
    if (!w.aligned || input_generation != w.input_generation || input_x == nullptr)
        fault = WindowFault::kStale;
    else
        fault = CheckWindow(generation, count, false);
    // The clamp only keeps the cast from wrapping; a negative count has already failed CheckWindow
    // whenever this point is reached without a fault.
    const auto n = static_cast<std::size_t>(count < 0 ? 0 : count);
    // input_first <= input_count is checked first so the subtraction cannot wrap. Example:
    // input_first 5 and input_count 8 allow n up to 3.
    if (fault == WindowFault::kNone && (w.input_first > input_count || n > input_count - w.input_first))
        fault = WindowFault::kStale; // the input is shorter than when the window was opened
    if (fault != WindowFault::kNone) {
        Restore();
        return fault;
    }
    // x has stood at `from` since BeginWindow, so taking n input values brings it to from + n. y
    // is then cut to the same length, which drops its unused cells and guards.
    x.AppendFrom(*input_x, w.input_first, n);
    y.Truncate(x.size());
    window_.reset();
    ++generation_;
    return WindowFault::kNone;
}

bool HostSeries::DropWindow() {
    if (!window_)
        return false;
    Restore();
    return true;
}

// Precondition: a window is open. Truncating to `from` first removes the window cells and guards
// before the saved tail is appended back.
void HostSeries::Restore() {
    Window& w = *window_;
    x.Truncate(w.from);
    y.Truncate(w.from);
    x.Append(w.saved_x);
    y.Append(w.saved_y);
    window_.reset();
    ++generation_;
}

void HostSeries::Clear() {
    // An open window is restored before everything is cleared, so no saved points can come back
    // afterwards.
    BeforeChange();
    x.clear();
    y.clear();
    open.clear();
    high.clear();
    low.clear();
    columns_.clear();
}

void HostSeries::Reserve(std::size_t n) {
    BeforeChange(); // may move the storage
    x.reserve(n);
    y.reserve(n);
    // Only candle series carry open, high and low; for other kinds these columns stay empty.
    if (kind_ == VELQ_LINE_CANDLE) {
        open.reserve(n);
        high.reserve(n);
        low.reserve(n);
    }
}

void HostSeries::Append(double px, double py) {
    BeforeChange();
    x.push_back(px);
    y.push_back(py);
    if (kind_ == VELQ_LINE_CANDLE) {
        open.push_back(py);
        high.push_back(py);
        low.push_back(py);
    }
}

void HostSeries::AddColumn(double date, double price, std::int32_t boxes) {
    BeforeChange();
    PointFigureColumn column;
    column.price = price;
    column.date = date;
    column.boxes = boxes;
    // Example: box_size 2 and price 101 give trunc(50.5) * 2 = 100. When box_size is 0 or less,
    // the base is the price itself.
    if (columns_.empty()) {
        column.falling = false;
        column.base = box_size > 0 ? std::trunc(price / box_size) * box_size : price;
    } else {
        // Opposite direction, one box beyond the last box of the previous column.
        const PointFigureColumn& prev = columns_.back();
        column.falling = !prev.falling;
        // Example: a rising column with base 100 and 5 boxes has span 8 and top box 108, so the
        // new falling column starts at 106. A falling column with base 106 and 3 boxes has lowest
        // box 102, so the next rising column starts at 104.
        const double span = (static_cast<double>(prev.boxes) - 1) * box_size;
        column.base = prev.falling ? prev.base - span + box_size : prev.base + span - box_size;
    }
    columns_.push_back(column);
    x.push_back(column.date);
    y.push_back(column.base);
}

// Box counts come from a plug-in: kept inside what the count can hold.
static std::int32_t SaturatedSum(std::int32_t a, std::int32_t b) {
    // The sum is taken in 64 bits so two int32 values cannot overflow before clamping; INT32_MAX +
    // 1 gives INT32_MAX.
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > INT32_MAX)
        return INT32_MAX;
    if (sum < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(sum);
}

void HostSeries::AddBoxes(std::int32_t boxes) {
    BeforeChange();
    // Before the first column exists, added boxes are ignored.
    if (!columns_.empty())
        columns_.back().boxes = SaturatedSum(columns_.back().boxes, boxes);
}

void HostSeries::RemoveBoxes(std::int32_t boxes) {
    BeforeChange();
    if (columns_.empty())
        return;
    // -INT32_MIN does not fit in an int32, so its negation is taken as INT32_MAX, the value it
    // would saturate to.
    columns_.back().boxes =
        SaturatedSum(columns_.back().boxes, boxes == INT32_MIN ? INT32_MAX : -boxes);
    // A column that runs out of boxes is removed together with its chart point, which keeps x and
    // y at one point per column.
    if (columns_.back().boxes <= 0) {
        columns_.pop_back();
        x.pop_back();
        y.pop_back();
    }
}

} // namespace velq
