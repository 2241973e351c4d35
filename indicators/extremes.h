#pragma once
// Rescanning a window for its highest or lowest value after the extreme left it.
#include <cstdint>

namespace velq::ind {

// Walks value(last) down to value(first) and returns the extreme. The walk stops early
// once the running extreme equals previous (the old extreme is still inside the window).
// The running extreme starts at the newest value, so zero and negative values are
// ordinary values here, not "unset".
template <class At>
double HighestScan(const At& value, std::int32_t first, std::int32_t last, double previous) {
    if (last < first)
        return previous;
    double best = value(last);
    for (std::int32_t i = last; i >= first; --i) {
        const double v = value(i);
        if (v >= best)
            best = v;
        if (best == previous)
            break;
    }
    return best;
}

template <class At>
double LowestScan(const At& value, std::int32_t first, std::int32_t last, double previous) {
    if (last < first)
        return previous;
    double best = value(last);
    for (std::int32_t i = last; i >= first; --i) {
        const double v = value(i);
        if (v <= best)
            best = v;
        if (best == previous)
            break;
    }
    return best;
}

} // namespace velq::ind
