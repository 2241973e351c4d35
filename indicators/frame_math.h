#pragma once
// Small numeric routines shared by the indicators.
#include <cmath>
#include <cstdint>

namespace velq::ind {

inline bool IsZero(double x) {
    return std::fabs(x) < 0.000001;
}
inline bool SameValue(double a, double b) {
    return std::fabs(b - a) < 0.000001;
}

inline double PointChange(double old_value, double new_value) {
    return new_value - old_value;
}

inline double PercentChange(double old_value, double new_value) {
    if (IsZero(new_value - old_value))
        return 0;
    if (IsZero(old_value))
        return 100;
    return (new_value - old_value) / old_value * 100;
}

inline double TrueRange(double previous_close, double low, double high) {
    return std::fmax(high - low,
                     std::fmax(std::fabs(high - previous_close), std::fabs(low - previous_close)));
}

// Smoothing factor of an exponential average of period n (2 / (n + 1)).
inline double EmaFactor(std::int32_t n) {
    return 2.0 / (static_cast<double>(n) + 1.0);
}

inline double EmaNext(std::int32_t n, double average, double value) {
    const double k = EmaFactor(n);
    return value * k + (1 - k) * average;
}

// The average before value was fed to it. With a period of 1 (or less) the average is the
// last value alone and what came before cannot be recovered; the previous value is then
// irrelevant to EmaNext, and value itself is returned instead of dividing by zero.
inline double EmaUndo(std::int32_t n, double average, double value) {
    const double k = EmaFactor(n);
    if (n <= 1)
        return value;
    return (average - value * k) / (1 - k);
}

} // namespace velq::ind
