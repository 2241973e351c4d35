#include "charts/studies/study_series.h"

#include "plugin-contract/velq_study_abi.h"

#include <cmath>
#include <cstdint>

namespace velq {

void HostSeries::Clear() {
    x.clear();
    y.clear();
    open.clear();
    high.clear();
    low.clear();
    columns_.clear();
}

void HostSeries::Reserve(std::size_t n) {
    x.reserve(n);
    y.reserve(n);
    if (kind_ == VELQ_LINE_CANDLE) {
        open.reserve(n);
        high.reserve(n);
        low.reserve(n);
    }
}

void HostSeries::Append(double px, double py) {
    x.push_back(px);
    y.push_back(py);
    if (kind_ == VELQ_LINE_CANDLE) {
        open.push_back(py);
        high.push_back(py);
        low.push_back(py);
    }
}

void HostSeries::AddColumn(double date, double price, std::int32_t boxes) {
    PointFigureColumn column;
    column.price = price;
    column.date = date;
    column.boxes = boxes;
    if (columns_.empty()) {
        column.falling = false;
        column.base = box_size > 0 ? std::trunc(price / box_size) * box_size : price;
    } else {
        // Opposite direction, one box beyond the last box of the previous column.
        const PointFigureColumn& prev = columns_.back();
        column.falling = !prev.falling;
        const double span = (static_cast<double>(prev.boxes) - 1) * box_size;
        column.base = prev.falling ? prev.base - span + box_size : prev.base + span - box_size;
    }
    columns_.push_back(column);
    x.push_back(column.date);
    y.push_back(column.base);
}

// Box counts come from a plug-in: kept inside what the count can hold.
static std::int32_t SaturatedSum(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > INT32_MAX)
        return INT32_MAX;
    if (sum < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(sum);
}

void HostSeries::AddBoxes(std::int32_t boxes) {
    if (!columns_.empty())
        columns_.back().boxes = SaturatedSum(columns_.back().boxes, boxes);
}

void HostSeries::RemoveBoxes(std::int32_t boxes) {
    if (columns_.empty())
        return;
    columns_.back().boxes =
        SaturatedSum(columns_.back().boxes, boxes == INT32_MIN ? INT32_MAX : -boxes);
    if (columns_.back().boxes <= 0) {
        columns_.pop_back();
        x.pop_back();
        y.pop_back();
    }
}

} // namespace velq
