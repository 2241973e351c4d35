// "LRL": the least-squares line through every point of the input, drawn as two points
// from the first to the last input point and moved as data arrive.
//
// The sums are kept with x measured from the first point's x: with dates as x (about
// 45000 days) the plain sums lose every significant digit of an intraday slope.
#include "indicators/study_frame.h"

#include <cmath>

namespace velq::ind {
namespace {

struct LinearRegression {
    struct State {
        CommonState c;
        double x0; // x of the first point: the origin of the sums
        double sx, sy, sxy, sxx;
    };
    static constexpr std::uint32_t kTag = 0x4C524C31; // "LRL1"
    static constexpr const char* kLines[] = {"Linea"};

    static void Reset(const HostApi&, State& st) {
        st.x0 = st.sx = st.sy = st.sxy = st.sxx = 0;
        st.c.source = SelectSource(VELQ_SOURCE_AVERAGE); // "X" and "Y" as they are
    }

    static std::int32_t Lookback(const State&) { return 0; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        if (i == 0 && !p.recalc)
            st.x0 = p.X(0);
        const double x = p.X(i) - st.x0;
        const double y = p.V(i);
        if (p.recalc) {
            st.sy -= p.old;
            st.sxy -= x * p.old;
        } else {
            st.sx += x;
            st.sxx += x * x;
        }
        st.sy += y;
        st.sxy += x * y;
        if (count != p.End())
            return;
        const double n = count;
        const double den = n * st.sxx - st.sx * st.sx;
        double a = st.sy / n; // no slope without two distinct x: the mean, level
        double b = 0;
        if (den > 0 && std::isfinite(den)) {
            b = (n * st.sxy - st.sx * st.sy) / den;
            a = (st.sy * st.sxx - st.sx * st.sxy) / den;
        }
        const double x_first = st.x0;
        const double x_last = p.X(i);
        const double y_first = a;
        const double y_last = a + b * x;
        if (!std::isfinite(y_first) || !std::isfinite(y_last))
            p.finite = false;
        const std::int32_t out = st.c.out[0];
        if (p.host.GetSeriesDataCount(out) < 2) {
            p.host.AddXYValue(out, x_first, y_first);
            p.host.AddXYValue(out, x_last, y_last);
        } else {
            p.host.SetXYValue(out, x_first, y_first, 0);
            p.host.SetXYValue(out, x_last, y_last, 1);
        }
    }

    static bool Finite(const State& st) {
        return std::isfinite(st.sx) && std::isfinite(st.sy) && std::isfinite(st.sxy) &&
               std::isfinite(st.sxx);
    }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(Ten, velq::ind::LinearRegression)
