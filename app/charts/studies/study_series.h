#pragma once
// The in-memory chart series that a study line writes into (headless: values only).
#include <cstddef>
#include <cstdint>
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

class HostSeries {
public:
    HostSeries(std::string name, int kind) : name_(std::move(name)), kind_(kind) {}

    const std::string& Name() const { return name_; }
    int Kind() const { return kind_; }
    std::size_t Count() const { return x.size(); }
    bool Empty() const { return x.empty(); }
    void Clear();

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

    // Values: y is the close for a candle series.
    std::vector<double> x, y, open, high, low;
    double origin = 0;
    std::uint32_t color = 0;
    bool dotted = false;

private:
    std::string name_;
    int kind_;
    std::vector<PointFigureColumn> columns_;
};

} // namespace velq
