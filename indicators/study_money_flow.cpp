// "MFI" (the share of the rising typical price's money flow over the last N moves) and
// "TVI" (volume accumulated in the direction of the last move larger than a minimum
// tick).
#include "indicators/fifo.h"
#include "indicators/study_frame.h"
#include "indicators/study_params.h"

namespace velq::ind {
namespace {

struct MoneyFlow {
    struct State {
        CommonState c;
        std::int32_t raw_period;
        std::int32_t period;           // N
        double pos, neg;               // P and M: the flows in the queues
        double pos_before, neg_before; // before the last point's flows
        TFIFO* pos_flows;              // owned: created by Init, freed by Finalize
        TFIFO* neg_flows;
    };
    static constexpr std::uint32_t kTag = 0x4D464931; // "MFI1"
    static constexpr const char* kLines[] = {"LineaMFI"};
    static constexpr const char* kFields = "HLCV";
    static constexpr bool kNoReader = true;

    static void Create(State& st) {
        if (st.pos_flows == nullptr)
            st.pos_flows = new TFIFO;
        if (st.neg_flows == nullptr)
            st.neg_flows = new TFIFO;
    }
    static void Destroy(State& st) {
        delete st.pos_flows;
        delete st.neg_flows;
        st.pos_flows = st.neg_flows = nullptr;
    }

    static void Reset(const HostApi& host, State& st) {
        st.raw_period = host.GetParamInteger("Periodo");
        st.period = AtLeast(st.raw_period, 2);
        st.pos = st.neg = st.pos_before = st.neg_before = 0;
        Create(st);
        st.pos_flows->Clear();
        st.neg_flows->Clear();
        st.c.check_change = 0; // every live tick recomputes the last point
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
        auto typical = [&p](std::int32_t j) { return (p.F(0, j) + p.F(1, j) + p.F(2, j)) / 3; };
        const double q = typical(i - 1), t = typical(i);
        const double flow = t * p.F(3, i);
        const double pos = t > q ? flow : 0;
        const double neg = t < q ? flow : 0;
        if (p.recalc) {
            st.pos = st.pos_before;
            st.neg = st.neg_before;
            st.pos_flows->ReplaceLast(pos);
            st.neg_flows->ReplaceLast(neg);
        } else {
            // Once the queues hold N flows the oldest leave before the new ones come.
            if (count > st.period + 1) {
                st.pos -= st.pos_flows->Pop();
                st.neg -= st.neg_flows->Pop();
            }
            st.pos_before = st.pos;
            st.neg_before = st.neg;
            st.pos_flows->Push(pos);
            st.neg_flows->Push(neg);
        }
        st.pos += pos;
        st.neg += neg;
        if (count < st.period + 1)
            return;
        double mfi = 0;
        if (!IsZero(st.pos))
            mfi = IsZero(st.neg) ? 100 : 100 - 100 / (st.pos / st.neg + 1);
        p.Write(0, p.X(i), mfi);
    }

    static bool Finite(const State& st) { return std::isfinite(st.pos) && std::isfinite(st.neg); }
};

struct TradeVolume {
    struct State {
        CommonState c;
        double tick; // t
        double index;
        double index_before;     // the index before the last point
        std::int32_t direction;  // 0 none, 1 up, 2 down
        std::int32_t dir_before; // the direction before the last point
    };
    static constexpr std::uint32_t kTag = 0x54564931; // "TVI1"
    static constexpr const char* kLines[] = {"LineaTVI"};
    static constexpr const char* kFields = "V";

    static void Reset(const HostApi& host, State& st) {
        st.tick = host.GetParamDouble("MTV");
        st.index = st.index_before = 0;
        st.direction = st.dir_before = 0;
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
        st.c.check_change = 0; // every live tick recomputes the last point
    }
    static bool CheckReset(const HostApi& host, State& st) {
        if (st.tick >= 0.0001 && st.tick <= 100)
            return true;
        host.MsgBox("Per il minimum tick inserire un valore compreso tra 0.0005 e 100!");
        return false;
    }
    static std::int32_t Lookback(const State&) { return 1; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        if (++st.c.count < 2)
            return;
        // A live tick starts again from the index and direction before the point: a flat
        // move continues the direction of the points before, not the one this point had on
        // its previous pass.
        if (p.recalc) {
            st.index = st.index_before;
            st.direction = st.dir_before;
        } else {
            st.index_before = st.index;
            st.dir_before = st.direction;
        }
        const double v = p.F(0, i);
        const double m = p.V(i) - p.V(i - 1);
        if (m > st.tick)
            st.direction = 1;
        else if (m < -st.tick)
            st.direction = 2;
        if (st.direction == 1)
            st.index += v;
        else if (st.direction == 2)
            st.index -= v;
        p.Write(0, p.X(i), st.index);
    }

    static bool Finite(const State& st) { return std::isfinite(st.index); }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(MFI, velq::ind::MoneyFlow)
VELQ_STUDY_EXPORTS(TVI, velq::ind::TradeVolume)
