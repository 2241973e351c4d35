#pragma once
// Dragging the border between two panes: which border lies under the pointer, and the new
// end of the upper pane for a pointer row, kept five pixels inside its own start and the
// lower pane's end. Pixels and percent of the plot height; no Qt.
#include <optional>
#include <vector>

namespace velq {

// Pointer rows within this distance of a pane's lower border show the pane-split cursor.
inline constexpr double kPaneBorderGrip = 3;
// A dragged border stays this far from the borders around it.
inline constexpr double kPaneMinPixels = 5;

// Index of the last pane (top to bottom) whose lower border lies within the grip of y;
// the last pane's border is the plot's bottom and does not move. -1 for none.
int PaneBorderNear(const std::vector<double>& pane_end_pixels, double y);

// The upper pane's new end (percent) for pointer row y, or nullopt when y is not strictly
// between start + 5 px and the next pane's end - 5 px (or the plot has no height).
std::optional<double> DraggedPaneEnd(double y, double plot_top, double plot_height,
                                     double pane_start_pct, double next_end_pct);

} // namespace velq
