// "DPO": the value N div 2 points back minus the simple average of the last N values,
// drawn under the point it is compared with.
#include "indicators/batch_pass.h"
#include "indicators/study_frame.h"

#include <cmath>

namespace velq::ind {
namespace {

struct Dpo {
    struct State {
        CommonState c;
        std::int32_t period; // N
        std::int32_t shift;  // H
        double sum;          // S: the last N values (all of them while fewer)
    };
    static constexpr std::uint32_t kTag = 0x44504F31; // "DPO1"
    static constexpr const char* kLines[] = {"LineaDPO"};

    static void Reset(const HostApi& host, State& st) {
        const std::int32_t n = host.GetParamInteger("Periodo");
        st.period = n < 1 ? 1 : n;
        st.shift = st.period / 2;
        st.sum = 0;
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
    }

    static std::int32_t Lookback(const State& st) { return st.period; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const double v = p.V(i);
        if (p.recalc) {
            st.sum += v - p.old;
            if (count < st.period)
                return;
        } else {
            st.sum += v;
            if (count < st.period)
                return;
            if (count > st.period)
                st.sum -= p.V(i - st.period);
        }
        const double d = p.V(i - st.shift) - st.sum / st.period;
        p.Write(0, p.X(i - st.shift), d);
    }

    // Once the window is full every point drops the one leaving it and is written: one
    // loop with the sum in a register, Step's arithmetic.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        const std::int32_t n = st.period;
        std::int32_t i = first;
        for (; i < end && i < n; ++i)
            Step(p, i);
        if (i >= end)
            return true;
        const std::int32_t base = i - n;
        const double* v = p.Vals(base);
        const std::int32_t shift = st.shift;
        double sum = st.sum;
        BulkShifted(p, 0, i, end, shift, [&](std::int32_t a) {
            sum += v[a - base];
            sum -= v[a - n - base];
            return v[a - shift - base] - sum / n;
        });
        st.sum = sum;
        st.c.count = end;
        return true;
    }

    static bool Finite(const State& st) { return std::isfinite(st.sum); }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(DPO, velq::ind::Dpo)
