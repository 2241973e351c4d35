// "MMO": one moving average of the chosen kind over the chosen field of the input.
#include "indicators/media_mobile.h"
#include "indicators/study_frame.h"

namespace velq::ind {
namespace {

struct MovingAverage {
    struct State {
        CommonState c;
        std::int32_t period;
        std::int32_t kind;
        double last;
        TMediaMobile ma;
    };
    static constexpr std::uint32_t kTag = 0x4D4D4F31; // "MMO1"
    static constexpr const char* kLines[] = {"LineaMA"};

    static void Reset(const HostApi& host, State& st) {
        st.period = host.GetParamInteger("Periodo");
        st.kind = host.GetParamInteger("TipoMediaMobile");
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
        st.ma.Configure(st.period, st.kind);
        st.last = 0;
    }

    static std::int32_t Lookback(const State& st) { return st.ma.Lookback(); }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const double v = p.V(i);
        const double a = p.recalc ? st.ma.Recalc(i, v, p.old)
                                  : st.ma.Next(i, v, [&p](std::int32_t j) { return p.V(j); });
        st.last = a;
        if (count < st.ma.n)
            return;
        p.Write(0, p.X(i), a);
    }

    // The warm-up through Step, then the steady state in one loop per kind with its
    // sums in registers; the arithmetic is Step's, so are the results.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        TMediaMobile& ma = st.ma;
        if (ma.kind != kMaSimple && ma.kind != kMaWeighted && ma.kind != kMaExponential &&
            ma.kind != kMaTriangular)
            return false;
        // From point n on every point is written and the windowed kinds drop the point
        // leaving the window; the triangular kind also moves its second window from n + 1.
        const std::int32_t steady = ma.kind == kMaTriangular ? ma.n + 1 : ma.n;
        std::int32_t i = first;
        for (; i < end && i < steady; ++i)
            Step(p, i);
        if (i >= end)
            return true;
        // The earliest point the loop reads: the one leaving the window (not for the
        // exponential kind, which keeps no window).
        const std::int32_t base = ma.kind == kMaExponential ? i
                                  : ma.kind == kMaTriangular ? i - ma.n1 - ma.n2
                                                             : i - ma.n;
        const double* v = p.Vals(base);
        auto at = [v, base](std::int32_t j) { return v[j - base]; };
        double last = st.last;
        if (ma.kind == kMaSimple) {
            double sum = ma.s;
            const std::int32_t n = ma.n;
            const double inv = TMediaMobile::Inverse(n);
            p.Bulk(0, i, end, [&](std::int32_t a) {
                sum += at(a);
                sum -= at(a - n);
                return last = sum * inv;
            });
            ma.s = sum;
        } else if (ma.kind == kMaWeighted) {
            double sum = ma.s;
            double weighted = ma.w;
            const double n = ma.n;
            const double d = ma.d;
            const std::int32_t len = ma.n;
            p.Bulk(0, i, end, [&](std::int32_t a) {
                const double x = at(a);
                weighted = weighted - sum + n * x;
                sum = sum + x - at(a - len);
                return last = weighted / d;
            });
            ma.s = sum;
            ma.w = weighted;
        } else if (ma.kind == kMaTriangular) {
            double sum = ma.s, t = ma.t, r = ma.r;
            const std::int32_t n1 = ma.n1, n2 = ma.n2;
            const double inv1 = TMediaMobile::Inverse(n1), inv2 = TMediaMobile::Inverse(n2);
            p.Bulk(0, i, end, [&](std::int32_t a) {
                sum += at(a);
                sum -= at(a - n1);
                t += sum * inv1;
                r += at(a - n2) - at(a - n2 - n1);
                t -= r * inv1;
                return last = t * inv2;
            });
            ma.s = sum;
            ma.t = t;
            ma.r = r;
        } else {
            double e = ma.e;
            const double k = EmaFactor(ma.n);
            p.Bulk(0, i, end, [&](std::int32_t a) {
                e = at(a) * k + (1 - k) * e;
                return last = e;
            });
            ma.e = e;
        }
        st.last = last;
        st.c.count = end;
        return true;
    }

    static bool Finite(const State& st) { return st.ma.Finite(); }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(MediaMobile, velq::ind::MovingAverage)
