#pragma once
// Rows dragged out of a watchlist grid onto a chart: the payload is a first line naming the
// source grid, then one "row<TAB>code<TAB>description" line per row. A chart accepts a
// drag of exactly one row. Plain C++: the payload comes from outside the window.
#include <optional>
#include <string>
#include <string_view>

namespace velq {

// The grid model's mime type for dragged rows.
inline constexpr const char* kGridRowsMime = "application/x-velquote-rows";

struct DroppedInstrument {
    std::string code, description;
};

// The instrument of a payload holding exactly one well-formed row with a non-empty code
// (at most 64 KiB of payload); nullopt otherwise.
std::optional<DroppedInstrument> SingleDroppedRow(std::string_view payload);

} // namespace velq
