// Point-by-point comparisons with an earlier value, which keep no running sums: "MOM"
// (a ratio in percent), "ROC" and "VOC" (rates of change), "PER" (change since the first
// point) and "CLV" (where the close lies in the bar's range).
#include "indicators/study_frame.h"
#include "indicators/study_params.h"

namespace velq::ind {
namespace {

// Momentum: each point's value as a percentage of the value `period` points earlier. `last` and
// `before` are kept so that a live recalc of the last point can fall back on the momentum written
// before it.
struct Momentum {
    struct State {
        CommonState c;
        // The parameter as entered, which CheckReset checks; Step and Batch use `period`, which
        // comes from AtLeast(raw_period, 1).
        std::int32_t raw_period;
        std::int32_t period;
        double last;   // the value written for the last point
        double before; // the value written for the point before it
    };
    static constexpr std::uint32_t kTag = 0x4D4F4D31; // "MOM1"
    static constexpr const char* kLines[] = {"LineaMom"};

    static void Reset(const HostApi& host, State& st) {
        st.raw_period = host.GetParamInteger("Periodo");
        st.period = AtLeast(st.raw_period, 1);
        st.last = st.before = 0;
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
    }
    static bool CheckReset(const HostApi& host, State& st) {
        return PeriodAtLeast(host, st.raw_period, 1, "Periodo");
    }
    static std::int32_t Lookback(const State& st) { return st.period; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        // count is i + 1, so with period 10 points 0 to 9 write nothing and point 10 is the first
        // written, compared with point 0.
        if (count < st.period + 1)
            return;
        // On a recalc `before` keeps the value it got on the point's first pass, so repeated ticks
        // fall back on the same previous momentum. The first written point has no earlier
        // momentum, hence 0.
        if (!p.recalc)
            st.before = count == st.period + 1 ? 0 : st.last;
        const double v = p.V(i);
        const double w = p.V(i - st.period);
        // A zero base repeats the previous momentum rather than dividing by zero.
        st.last = v == 0 ? 0 : w == 0 ? st.before : v / w * 100;
        p.Write(0, p.X(i), st.last);
    }
    // Step's formula with the two last values in registers.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        const std::int32_t period = st.period;
        std::int32_t i = first;
        // Step also handles i == period, the first written point, where it sets `before` to 0; the
        // bulk loop then starts one point after it.
        for (; i < end && i <= period; ++i) // up to the first value written
            Step(p, i);
        if (i >= end)
            return true;
        // `v` starts at point `base`, so v[a - base] is point a and v[a - period - base] is point
        // a - period. For example, with i = 12 and period 10, base is 2 and a = 12 reads v[10] and
        // v[0].
        const double* v = p.Vals(i - period);
        const std::int32_t base = i - period;
        double last = st.last;
        double before = st.before;
        p.Bulk(0, i, end, [&](std::int32_t a) {
            // Same shift as Step's non-recalc path: the previous result becomes the fallback for a
            // zero base.
            before = last;
            const double now = v[a - base];
            const double then = v[a - period - base];
            last = now == 0 ? 0 : then == 0 ? before : now / then * 100;
            return last;
        });
        st.last = last;
        st.before = before;
        // Batch leaves count equal to end, as if Step had run for every point.
        st.c.count = end;
        return true;
    }
    static bool Finite(const State&) { return true; }
};

// One template for both studies: kVolume fixes the source to volume and makes every live tick
// recompute the last point; otherwise the source comes from "BaseDati".
template <bool kVolume> struct RateOfChange {
    struct State {
        CommonState c;
        std::int32_t raw_period;
        std::int32_t period;
        std::int32_t method; // 0 points, 1 percent
    };
    static constexpr std::uint32_t kTag = kVolume ? 0x564F4331 : 0x524F4331; // "VOC1" "ROC1"
    static constexpr const char* kLines[] = {kVolume ? "LineaVROC" : "LineaROC"};

    static void Reset(const HostApi& host, State& st) {
        st.raw_period = host.GetParamInteger("Periodo");
        st.period = AtLeast(st.raw_period, 1);
        st.method = host.GetParamInteger("Metodo");
        if (kVolume) {
            st.c.source = SelectSource(VELQ_SOURCE_VOLUME);
            st.c.check_change = 0; // every live tick recomputes the last point
        } else {
            st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
        }
    }
    static bool CheckReset(const HostApi& host, State& st) {
        return PeriodAtLeast(host, st.raw_period, 1, "Periodo");
    }
    static std::int32_t Lookback(const State& st) { return st.period; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        if (count < st.period + 1)
            return;
        const double o = p.V(i - st.period);
        const double v = p.V(i);
        // Any method other than 1 gives the change in points.
        p.Write(0, p.X(i), st.method == 1 ? PercentChange(o, v) : PointChange(o, v));
    }
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        const std::int32_t period = st.period;
        std::int32_t i = first;
        // Points before `period` are only counted. The bulk loop starts at i == period, which Step
        // would have written first.
        for (; i < end && i < period; ++i) // warm-up: nothing written
            Step(p, i);
        if (i >= end)
            return true;
        const double* v = p.Vals(i - period);
        const std::int32_t base = i - period;
        if (st.method == 1)
            p.Bulk(0, i, end, [&](std::int32_t a) {
                return PercentChange(v[a - period - base], v[a - base]);
            });
        else
            p.Bulk(0, i, end, [&](std::int32_t a) {
                return PointChange(v[a - period - base], v[a - base]);
            });
        st.c.count = end;
        return true;
    }
    static bool Finite(const State&) { return true; }
};

// Performance: every point as a percent change from the input's first point.
struct Performance {
    struct State {
        CommonState c;
        double base; // the first point's value, read again every pass
    };
    static constexpr std::uint32_t kTag = 0x50455231; // "PER1"
    static constexpr const char* kLines[] = {"LineaPerf"};

    static void Reset(const HostApi& host, State& st) {
        st.base = 0;
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
    }
    static std::int32_t Lookback(const State&) { return 0; }
    // Reads point 0 again on each pass through the source's reader, so every pass measures from
    // the input's current first value.
    static void Prepare(Pass<State>& p) {
        p.st.base = ValueAt(p.host, p.st.c.input_slot, p.st.c.source.reader, 0);
    }
    static void Step(Pass<State>& p, std::int32_t i) {
        ++p.st.c.count;
        p.Write(0, p.X(i), PercentChange(p.st.base, p.V(i)));
    }
    static bool Finite(const State&) { return true; }
};

// Close location: ((c - l) - (h - c)) / (h - l), which lies between -1 and 1 while the close lies
// inside the bar's range.
struct CloseLocation {
    struct State {
        CommonState c;
    };
    static constexpr std::uint32_t kTag = 0x434C5631; // "CLV1"
    static constexpr const char* kLines[] = {"LineaCLV"};
    static constexpr const char* kFields = "HLC";
    static constexpr bool kNoReader = true;

    static void Reset(const HostApi&, State& st) { SetLetters(st.c.source, "HLC"); }
    static std::int32_t Lookback(const State&) { return 0; }
    static void Step(Pass<State>& p, std::int32_t i) {
        ++p.st.c.count;
        const double h = p.F(0, i), l = p.F(1, i), c = p.F(2, i);
        const double n = (c - l) - (h - c);
        double clv;
        // For example, h = 10, l = 6, c = 9 gives n = 3 - 1 = 2 and clv = 0.5. A bar with no
        // positive range gets only the sign of n, or 0 when IsZero(n).
        if (h - l > 0)
            clv = n / (h - l);
        else
            clv = IsZero(n) ? 0 : n > 0 ? 1 : -1;
        p.Write(0, p.X(i), clv);
    }
    static bool Finite(const State&) { return true; }
};

using PriceRateOfChange = RateOfChange<false>;
using VolumeRateOfChange = RateOfChange<true>;

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(Momentum, velq::ind::Momentum)
VELQ_STUDY_EXPORTS(ROC, velq::ind::PriceRateOfChange)
VELQ_STUDY_EXPORTS(VROC, velq::ind::VolumeRateOfChange)
VELQ_STUDY_EXPORTS(Perf, velq::ind::Performance)
VELQ_STUDY_EXPORTS(CLV, velq::ind::CloseLocation)
