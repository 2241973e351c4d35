// "RSI": Wilder's averages of the up and down moves.
#include "indicators/reference_lines.h"
#include "indicators/study_frame.h"
#include "indicators/study_params.h"

namespace velq::ind {
namespace {

struct Rsi {
    struct State {
        CommonState c;
        std::int32_t raw_period;
        std::int32_t period;           // N
        double up;                     // U
        double down;                   // W
        double up_before, down_before; // U and W before the last point
    };
    static constexpr std::uint32_t kTag = 0x52534931; // "RSI1"
    static constexpr const char* kLines[] = {"LineaRSI"};

    static void Reset(const HostApi& host, State& st) {
        st.raw_period = host.GetParamInteger("Periodo");
        st.period = AtLeast(st.raw_period, 2);
        st.up = st.down = st.up_before = st.down_before = 0;
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
        AddReferenceLinesOnce(host, st.c.full, {70, "$0050D050", "RSI top-line"},
                              {30, "$005050FF", "RSI bottom-line"});
    }
    static bool CheckReset(const HostApi& host, State& st) {
        return PeriodAtLeast(host, st.raw_period, 2, "Periodo");
    }
    static std::int32_t Lookback(const State&) { return 1; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        if (count < 2)
            return;
        const double n = st.period;
        const double prev = p.V(i - 1);
        // A live tick starts again from the averages before the point: subtracting the old
        // move instead would leave the rounding of an absurd tick in them for good.
        if (p.recalc) {
            st.up = st.up_before;
            st.down = st.down_before;
        } else {
            st.up_before = st.up;
            st.down_before = st.down;
        }
        const double v = p.V(i);
        const double u = v >= prev ? v - prev : 0;
        const double d = v >= prev ? 0 : prev - v;
        if (count < st.period) {
            st.up += u;
            st.down += d;
            return;
        }
        if (count == st.period) {
            st.up = (st.up + u) / (n - 1);
            st.down = (st.down + d) / (n - 1);
        } else {
            // Times 1/N rather than divided by N: a division on the chain of averages would
            // set the pace of the whole pass.
            const double inv = 1 / n;
            st.up = ((n - 1) * st.up + u) * inv;
            st.down = ((n - 1) * st.down + d) * inv;
        }
        double rsi = 0;
        if (!IsZero(st.up)) // 100 - 100 / (U / W + 1), with one division
            rsi = IsZero(st.down) ? 100 : 100 * st.up / (st.up + st.down);
        p.Write(0, p.X(i), rsi);
    }

    static bool Finite(const State& st) { return std::isfinite(st.up) && std::isfinite(st.down); }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(RSI, velq::ind::Rsi)
