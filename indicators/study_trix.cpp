// "TRI": the one-point rate of change, in percent, of a triple exponential average.
#include "indicators/frame_math.h"
#include "indicators/study_frame.h"

#include <cmath>

namespace velq::ind {
namespace {

struct Trix {
    struct State {
        CommonState c;
        // Reset clamps this to at least 1, so the seeding counts in Step stay positive.
        std::int32_t period; // N
        double e1, e2, e3;
        // Kept so that a live tick can take this point's earlier feed back out of e1 before it
        // feeds the new value.
        double last_fed; // the value last fed to e1
    };
    static constexpr std::uint32_t kTag = 0x54524931; // "TRI1"
    static constexpr const char* kLines[] = {"LineaTRIX"};

    static void Reset(const HostApi& host, State& st) {
        const std::int32_t n = host.GetParamInteger("Periodo");
        st.period = n < 1 ? 1 : n;
        st.e1 = st.e2 = st.e3 = st.last_fed = 0;
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
    }

    static std::int32_t Lookback(const State&) { return 0; }

    // e1 is seeded with the first value, e2 with e1 once e1 has seen N values, and e3 with e2 at
    // count 2N - 1. The line starts at count 3N - 1, once the previous e3 has taken its own steps.
    // With N = 3 the seeds fall at counts 1, 3 and 5, and the first value is written at count 8.
    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t n = st.period;
        const std::int32_t c = st.c.count;
        const std::int32_t count = ++st.c.count;
        const double v = p.V(i);
        // When the same point is recalculated, e1 before this step is the value e2 was last fed,
        // so it is what EmaUndo takes back out of e2.
        const double e1_old = st.e1;
        if (c == 0) {
            st.e1 = v;
        } else {
            if (p.recalc)
                st.e1 = EmaUndo(n, st.e1, st.last_fed);
            st.e1 = EmaNext(n, st.e1, v);
        }
        st.last_fed = v;
        if (count < n)
            return;
        const double e2_old = st.e2;
        if (count == n) {
            st.e2 = st.e1;
        } else {
            if (p.recalc)
                st.e2 = EmaUndo(n, st.e2, e1_old);
            st.e2 = EmaNext(n, st.e2, st.e1);
        }
        const std::int64_t seed3 = 2ll * n - 1;
        if (count < seed3)
            return;
        // prev is e3 before this point. On a live tick the last step is undone with the e2 it was
        // fed, which Step saved as e2_old.
        const double prev = p.recalc ? EmaUndo(n, st.e3, e2_old) : st.e3;
        st.e3 = count == seed3 ? st.e2 : EmaNext(n, prev, st.e2);
        if (count < 3ll * n - 1)
            return;
        // When the previous average is zero, 0 is written instead of dividing.
        p.Write(0, p.X(i), IsZero(prev) ? 0.0 : (st.e3 / prev - 1) * 100);
    }

    // Once all three averages are seeded and the line is written, each point is three
    // exponential steps and a ratio: one loop with the averages in registers, Step's
    // arithmetic.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        const std::int32_t n = st.period;
        // Points whose count after the step would be below 3N - 1 still seed, so they go through
        // Step. The floor of 1 sends index 0 through Step when N = 1, so e1 gets its seed.
        const std::int64_t steady = std::max<std::int64_t>(3ll * n - 2, 1);
        std::int32_t i = first;
        for (; i < end && i < steady; ++i)
            Step(p, i);
        if (i >= end)
            return true;
        const double k = EmaFactor(n);
        const double* v = p.Vals(i);
        const std::int32_t base = i;
        double e1 = st.e1, e2 = st.e2, e3 = st.e3;
        p.Bulk(0, i, end, [&](std::int32_t a) {
            e1 = v[a - base] * k + (1 - k) * e1;
            e2 = e1 * k + (1 - k) * e2;
            const double prev = e3;
            e3 = e2 * k + (1 - k) * prev;
            return IsZero(prev) ? 0.0 : (e3 / prev - 1) * 100;
        });
        st.e1 = e1;
        st.e2 = e2;
        st.e3 = e3;
        // Only the last value fed is kept, so a later live tick can undo it just as Step does.
        st.last_fed = v[end - 1 - base];
        st.c.count = end;
        return true;
    }

    static bool Finite(const State& st) {
        return std::isfinite(st.e1) && std::isfinite(st.e2) && std::isfinite(st.e3) &&
               std::isfinite(st.last_fed);
    }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(TRIX, velq::ind::Trix)
