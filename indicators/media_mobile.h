#pragma once
// TMediaMobile: one moving average (simple, exponential, triangular or weighted), fed one
// input point at a time. Plain data, so it lives inside a study's work area and survives
// the host moving that area. Earlier input values come from the caller's accessor.
#include "indicators/frame_math.h"

#include <cstdint>

namespace velq::ind {

enum MaKind : std::int32_t {
    kMaSimple = 0,
    kMaExponential = 1,
    kMaTriangular = 2,
    kMaWeighted = 3
};

struct TMediaMobile {
    std::int32_t n = 1;  // period N (at least 1)
    std::int32_t n1 = 1; // triangular: first-stage length
    std::int32_t n2 = 1; // triangular: second-stage length
    std::int32_t kind = kMaSimple;
    double s = 0; // running sum
    double e = 0; // exponential value
    double t = 0; // triangular: sum of first-stage averages in the window
    double r = 0; // triangular: n1 times the first-stage average leaving next
    double w = 0; // weighted numerator
    double d = 0; // weighted denominator

    // A kind above 3 computes nothing (ValueAt gives 0); a period below 1 counts as 1.
    void Configure(std::int32_t period, std::int32_t ma_kind);

    // How many points before a the normal form may read.
    std::int32_t Lookback() const { return kind == kMaTriangular ? n1 + n2 : n; }

    // The average at point a (0 while it does not exist yet), v being the value at a.
    // at(j) gives the value at an earlier point j.
    template <class At> double Next(std::int32_t a, double v, const At& at);
    // Point a again, its value changed from o to v (same a as the last Next call).
    double Recalc(std::int32_t a, double v, double o);

    bool Finite() const;

    // 1 / n: the simple and triangular averages multiply by it (one rounding, the same in
    // every path; a division per stage set the pace of a pass).
    static double Inverse(std::int32_t period) { return 1.0 / static_cast<double>(period); }
};

template <class At> double TMediaMobile::Next(std::int32_t a, double v, const At& at) {
    const std::int64_t g = static_cast<std::int64_t>(a) + 1;
    switch (kind) {
    case kMaSimple:
        s += v;
        if (g < n)
            return 0;
        if (g > n)
            s -= at(a - n);
        return s * Inverse(n);
    case kMaExponential:
        e = a == 0 ? v : EmaNext(n, e, v);
        return e;
    case kMaTriangular:
        s += v;
        if (g <= n1)
            r += v;
        if (g < n1)
            return 0;
        if (g > n1)
            s -= at(a - n1);
        t += s * Inverse(n1);
        if (g < n)
            return 0;
        if (g == n)
            return t * Inverse(n2);
        if (g > n + 1)
            r += at(a - n2) - at(a - n2 - n1);
        t -= r * Inverse(n1);
        return t * Inverse(n2);
    case kMaWeighted:
        if (g <= n) {
            d += static_cast<double>(g);
            s += v;
            w += static_cast<double>(g) * v;
            if (g < n)
                return 0;
            return w / d;
        }
        w = w - s + n * v;
        s = s + v - at(a - n);
        return w / d;
    default:
        return 0;
    }
}

} // namespace velq::ind
