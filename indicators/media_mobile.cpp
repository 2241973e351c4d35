/*
 * Sets up a moving average and redoes its newest point after that input changes, swapping the old
 * value's share for the new one's.
 */
#include "indicators/media_mobile.h"

#include <cmath>

namespace velq::ind {

void TMediaMobile::Configure(std::int32_t period, std::int32_t ma_kind) {
    *this = TMediaMobile{};
    n = period < 1 ? 1 : period;
    kind = ma_kind;
    // n1 + n2 is always n + 1: a period of 5 splits as 3 and 3, and 6 as 3 and 4.
    if (n % 2 != 0) {
        n1 = n2 = (n + 1) / 2;
    } else {
        n1 = n / 2;
        n2 = n / 2 + 1;
    }
}

double TMediaMobile::Recalc(std::int32_t a, double v, double o) {
    const std::int64_t g = static_cast<std::int64_t>(a) + 1;
    switch (kind) {
    case kMaSimple:
        s += v - o;
        return g < n ? 0 : s * Inverse(n);
    case kMaExponential:
        // The first point seeds the average with its own value.
        e = a == 0 ? v : EmaNext(n, EmaUndo(n, e, o), v);
        return e;
    case kMaTriangular: {
        const double old_s = s;
        s += v - o;
        if (g <= n1)
            r += v - o;
        // Before the first stage exists this point contributed nothing to t.
        if (g >= n1)
            t += s * Inverse(n1) - old_s * Inverse(n1);
        return g < n ? 0 : t * Inverse(n2);
    }
    case kMaWeighted:
        s += v - o;
        // Point a's weight is g, capped at n once the window is full.
        w += (g > n ? static_cast<double>(n) : static_cast<double>(g)) * (v - o);
        return g < n ? 0 : w / d;
    default:
        return 0;
    }
}

bool TMediaMobile::Finite() const {
    return std::isfinite(s) && std::isfinite(e) && std::isfinite(t) && std::isfinite(r) &&
           std::isfinite(w) && std::isfinite(d);
}

} // namespace velq::ind
