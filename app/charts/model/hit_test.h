#pragma once
// Choosing the drawing under the pointer from the distances its tools report.
#include <cmath>
#include <cstddef>
#include <span>

namespace velq {

// Index of the smallest distance, or -1 when nothing was hit. A tool answers -1 (any
// negative or non-finite value) for "not near me"; such answers never win the pick.
inline int PickNearestDrawing(std::span<const double> distances) {
    int best = -1;
    for (std::size_t i = 0; i < distances.size(); ++i) {
        const double d = distances[i];
        if (!std::isfinite(d) || d < 0)
            continue;
        if (best < 0 || d < distances[static_cast<std::size_t>(best)])
            best = static_cast<int>(i);
    }
    return best;
}

} // namespace velq
