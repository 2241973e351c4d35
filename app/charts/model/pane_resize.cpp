/*
 * Maps pointer rows to pane borders and to a dragged border's new position, using the grip and
 * minimum distances from the header; both functions keep no state.
 */
#include "charts/model/pane_resize.h"

#include <cmath>

namespace velq {

int PaneBorderNear(const std::vector<double>& pane_end_pixels, double y) {
    int found = -1;
    // The last end is the plot's bottom and is skipped; a later border within the grip replaces an
    // earlier one.
    for (std::size_t i = 0; i + 1 < pane_end_pixels.size(); ++i)
        if (std::fabs(pane_end_pixels[i] - y) <= kPaneBorderGrip)
            found = static_cast<int>(i);
    return found;
}

std::optional<double> DraggedPaneEnd(double y, double plot_top, double plot_height,
                                     double pane_start_pct, double next_end_pct) {
    if (!(plot_height > 0) || !std::isfinite(y))
        return std::nullopt;
    // For example, top 100, height 500 and row 350 give 50%; 5 px is 1%, so with start 20 and next
    // end 80 the result is accepted.
    const double a = (y - plot_top) * 100 / plot_height;
    const double b = kPaneMinPixels * 100 / plot_height;
    if (a > pane_start_pct + b && a < next_end_pct - b)
        return a;
    return std::nullopt;
}

} // namespace velq
