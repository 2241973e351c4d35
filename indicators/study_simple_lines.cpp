// "SL" redraws one field of a security as a line; "TD" counts one unit at the close price
// of every processed point and of every live tick that changed it.
#include "indicators/study_frame.h"

namespace velq::ind {
namespace {

struct SimpleLine {
    struct State {
        CommonState c;
    };
    static constexpr std::uint32_t kTag = 0x534C3031; // "SL01"
    static constexpr const char* kLines[] = {"LineaSecLine"};

    static void Reset(const HostApi& host, State& st) {
        st.c.source.reader = SelectReader(host.GetDataSourceValue("BaseDati"));
        st.c.check_change = 0; // every live tick rewrites the last point
    }
    static std::int32_t Lookback(const State&) { return 0; }
    static void Step(Pass<State>& p, std::int32_t i) {
        ++p.st.c.count;
        p.Write(0, p.X(i), p.V(i));
    }
    static bool Finite(const State&) { return true; }
};

struct TickDistribution {
    struct State {
        CommonState c;
    };
    static constexpr std::uint32_t kTag = 0x54443031; // "TD01"
    static constexpr const char* kLines[] = {"HorizBarTD"};

    static void Reset(const HostApi&, State& st) {
        st.c.source = SelectSource(VELQ_SOURCE_CLOSE);
        st.c.source.letters[0] = 'H';
        st.c.source.letters[1] = 'L';
        st.c.source.letters[2] = 'C';
        st.c.source.letters[3] = 0;
    }
    static std::int32_t Lookback(const State&) { return 0; }
    static void Step(Pass<State>& p, std::int32_t i) {
        ++p.st.c.count;
        // A changed tick adds a unit as a new point does: the line only ever grows.
        if (p.recalc)
            p.host.AddXYValue(p.st.c.out[0], p.V(i), 1.0);
        else
            p.Write(0, p.V(i), 1.0);
    }
    static bool Finite(const State&) { return true; }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(SecLine, velq::ind::SimpleLine)
VELQ_STUDY_EXPORTS(TickDistribution, velq::ind::TickDistribution)

extern "C" VELQ_EXPORT void LastRecalcSecLine(const TStudioCallbacks* t, VelqStudyHandle h) {
    LastReCalcSecLine(t, h);
}
