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

    static bool Finite(const State& st) { return st.ma.Finite(); }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(MediaMobile, velq::ind::MovingAverage)
