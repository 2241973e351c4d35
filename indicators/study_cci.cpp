// "CCI": the typical price's distance from its simple average, in units of 0.015 mean
// deviations over the last N points.
#include "indicators/media_mobile.h"
#include "indicators/reference_lines.h"
#include "indicators/study_frame.h"
#include "indicators/study_params.h"

namespace velq::ind {
namespace {

// Deviations below this share of the average are rounding, not price moves.
constexpr double kFlat = 1e-9;

struct Cci {
    struct State {
        CommonState c;
        std::int32_t raw_period;
        double factor; // 0.015
        double average;
        double deviation;
        TMediaMobile ma;
    };
    static constexpr std::uint32_t kTag = 0x43434931; // "CCI1"
    static constexpr const char* kLines[] = {"LineaCCI"};

    static void Reset(const HostApi& host, State& st) {
        st.raw_period = host.GetParamInteger("Periodo");
        st.factor = 0.015;
        st.average = st.deviation = 0;
        st.ma.Configure(AtLeast(st.raw_period, 2), kMaSimple);
        // The typical price, and "HLC" as change letters.
        st.c.source = SelectSource(VELQ_SOURCE_TYPICAL);
        AddReferenceLinesOnce(host, st.c.full, {100, "$0050D050", "CCI top-line"},
                              {-100, "$005050FF", "CCI bottom-line"});
    }
    static bool CheckReset(const HostApi& host, State& st) {
        return PeriodAtLeast(host, st.raw_period, 2, "Periodo");
    }
    static std::int32_t Lookback(const State& st) { return st.ma.n; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const std::int32_t n = st.ma.n;
        const double t = p.V(i);
        st.average = p.recalc ? st.ma.Recalc(i, t, p.old)
                              : st.ma.Next(i, t, [&p](std::int32_t j) { return p.V(j); });
        if (count < n)
            return;
        const double a = st.average;
        double sum = 0;
        for (std::int32_t j = i - n + 1; j <= i; ++j)
            sum += std::fabs(p.V(j) - a);
        st.deviation = sum / n;
        // A flat window leaves only the running sum's rounding in the deviation: that is
        // no deviation, or a flat market would read +-66.7.
        double cci;
        if (st.deviation > kFlat * std::fabs(a))
            cci = (t - a) / (st.factor * st.deviation);
        else
            cci = IsZero(t - a) ? 0 : 100;
        p.Write(0, p.X(i), cci);
    }

    static bool Finite(const State& st) { return st.ma.Finite(); }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(CCI, velq::ind::Cci)
