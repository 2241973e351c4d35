#pragma once
// The horizontal line: one value across the pane, placed by a single click, or complete
// at creation when its value is given (the indicators' reference lines).
#include "drawtools/host.h"
#include "drawtools/tool_state.h"
#include "drawtools/two_point_tool.h"

namespace velq::draw {

// Row height of the 8-pixel label font: a label that would cross the pane's lower edge
// is moved up by it.
inline constexpr std::int32_t kLabelHeight = 11;

HorizontalState* HorizontalOf(const Host& host);
void InitHorizontal(const Host& host);
void ResetHorizontal(const Host& host, HorizontalState& s);
void MouseUpHorizontal(const Host& host, HorizontalState& s, std::int32_t x, std::int32_t y);
void DrawModifyHorizontal(const Host& host, HorizontalState& s, const Views& v, std::int32_t x,
                          std::int32_t y);
void DrawHorizontal(const Host& host, const HorizontalState& s, const Views& v);
double DistHorizontal(const HorizontalState& s, std::int32_t y, const Views& v);

} // namespace velq::draw
