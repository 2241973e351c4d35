// "ADX" (with +DI and -DI) and "ATR": Wilder's smoothed sums of the true range and of
// the directional movements.
#include "indicators/frame_math.h"
#include "indicators/study_frame.h"
#include "indicators/study_params.h"

namespace velq::ind {
namespace {

enum { kH = 0, kL = 1, kC = 2 };

// Equal moves count for neither side.
double PlusDm(double ph, double pl, double h, double l) {
    const double up = h - ph, down = pl - l;
    return up > down && up > 0 ? up : 0;
}
double MinusDm(double ph, double pl, double h, double l) {
    const double up = h - ph, down = pl - l;
    return down > up && down > 0 ? down : 0;
}

struct Adx {
    struct State {
        CommonState c;
        std::int32_t raw_period;
        std::int32_t period; // N
        double trs, ps, ms;  // smoothed true range and directional movements
        double plus_di, minus_di, dx;
        double x; // sum of the DX values (ADX = x / N)
        // The sums before the last point: a live tick starts again from them. Taking out
        // the old contribution instead loses the sums to the rounding of an absurd tick,
        // and correcting x by a DX of the reduced sums drifts with every tick.
        double trs_before, ps_before, ms_before, x_before;
    };
    static constexpr std::uint32_t kTag = 0x41445831; // "ADX1"
    static constexpr const char* kLines[] = {"ADX", "+DI", "-DI"};
    static constexpr const char* kFields = "HLC";
    static constexpr bool kNoReader = true;

    static void Reset(const HostApi& host, State& st) {
        st.raw_period = host.GetParamInteger("Periodo");
        st.period = AtLeast(st.raw_period, 2);
        st.trs = st.ps = st.ms = st.plus_di = st.minus_di = st.dx = st.x = 0;
        st.trs_before = st.ps_before = st.ms_before = st.x_before = 0;
        SetLetters(st.c.source, "HL");
    }
    static bool CheckReset(const HostApi& host, State& st) {
        return PeriodAtLeast(host, st.raw_period, 2, "Periodo");
    }
    static std::int32_t Lookback(const State&) { return 1; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const std::int32_t n = st.period;
        if (count <= 1)
            return;
        const double ph = p.F(kH, i - 1), pl = p.F(kL, i - 1), pc = p.F(kC, i - 1);
        if (p.recalc) {
            st.trs = st.trs_before;
            st.ps = st.ps_before;
            st.ms = st.ms_before;
            st.x = st.x_before;
        } else {
            if (i > n + 1) { // times 1/N: no division on the chain of sums
                const double inv = 1.0 / n;
                st.trs -= st.trs * inv;
                st.ps -= st.ps * inv;
                st.ms -= st.ms * inv;
            }
            st.trs_before = st.trs;
            st.ps_before = st.ps;
            st.ms_before = st.ms;
            st.x_before = st.x;
        }
        const double h = p.F(kH, i), l = p.F(kL, i);
        st.trs += TrueRange(pc, l, h);
        st.ps += PlusDm(ph, pl, h, l);
        st.ms += MinusDm(ph, pl, h, l);
        if (count < n + 1)
            return;
        st.plus_di = IsZero(st.ps) || IsZero(st.trs) ? 0 : st.ps / st.trs * 100;
        st.minus_di = IsZero(st.ms) || IsZero(st.trs) ? 0 : st.ms / st.trs * 100;
        const double sum = st.plus_di + st.minus_di;
        st.dx = IsZero(sum) ? 100 : std::fabs(st.plus_di - st.minus_di) / sum * 100;
        st.x += st.dx;
        const double x = p.X(i);
        p.Write(1, x, st.plus_di);
        p.Write(2, x, st.minus_di);
        if (count < 2 * n + 1)
            return;
        const double inv = 1.0 / n;
        if (count > 2 * n + 1)
            st.x -= st.x * inv;
        p.Write(0, x, st.x * inv);
    }

    static bool Finite(const State& st) {
        return std::isfinite(st.trs) && std::isfinite(st.ps) && std::isfinite(st.ms) &&
               std::isfinite(st.x) && std::isfinite(st.x_before);
    }
};

struct Atr {
    struct State {
        CommonState c;
        std::int32_t raw_period;
        std::int32_t period; // N
        double sum;          // T
        double before;       // T before the last point
    };
    static constexpr std::uint32_t kTag = 0x41545231; // "ATR1"
    static constexpr const char* kLines[] = {"LineaATR"};
    static constexpr const char* kFields = "HLC";
    static constexpr bool kNoReader = true;

    static void Reset(const HostApi& host, State& st) {
        st.raw_period = host.GetParamInteger("Periodo");
        st.period = AtLeast(st.raw_period, 1);
        st.sum = st.before = 0;
        SetLetters(st.c.source, "HL");
    }
    static bool CheckReset(const HostApi& host, State& st) {
        return PeriodAtLeast(host, st.raw_period, 1, "Periodo");
    }
    static std::int32_t Lookback(const State&) { return 1; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const std::int32_t n = st.period;
        if (count > 1) {
            const double pc = p.F(kC, i - 1);
            if (p.recalc) {
                st.sum = st.before;
            } else {
                if (count > n) // times 1/N: no division on the chain of sums
                    st.sum -= st.sum * (1.0 / n);
                st.before = st.sum;
            }
            st.sum += TrueRange(pc, p.F(kL, i), p.F(kH, i));
        }
        if (count < n)
            return;
        p.Write(0, p.X(i), st.sum * (1.0 / n));
    }

    // Once the sum decays at every point and the line is written: one loop with the sum in
    // a register, Step's arithmetic.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        const std::int32_t n = st.period;
        const std::int32_t steady = std::max(n, 1);
        std::int32_t i = first;
        for (; i < end && i < steady; ++i)
            Step(p, i);
        if (i >= end)
            return true;
        const std::int32_t base = i - 1;
        const double* hi = p.f_[kH] + (base - p.f_lo_[kH]);
        const double* lo = p.f_[kL] + (base - p.f_lo_[kL]);
        const double* cl = p.f_[kC] + (base - p.f_lo_[kC]);
        const double inv = 1.0 / n;
        double sum = st.sum, before = st.before;
        p.Bulk(0, i, end, [&](std::int32_t a) {
            sum -= sum * inv;
            before = sum;
            sum += TrueRange(cl[a - 1 - base], lo[a - base], hi[a - base]);
            return sum * inv;
        });
        st.sum = sum;
        st.before = before;
        st.c.count = end;
        return true;
    }

    static bool Finite(const State& st) { return std::isfinite(st.sum); }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(ADX, velq::ind::Adx)
VELQ_STUDY_EXPORTS(ATR, velq::ind::Atr)
