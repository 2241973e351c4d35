// "VHF" (range of the last N + 1 values against the sum of their N moves), "CK" (rate of
// change of the averaged high-low range) and "MI" (sum of the ratios of a single and a
// double 9-point exponential average of the range).
#include "indicators/extremes.h"
#include "indicators/fifo.h"
#include "indicators/media_mobile.h"
#include "indicators/study_frame.h"
#include "indicators/study_params.h"

namespace velq::ind {
namespace {

struct Vhf {
    struct State {
        CommonState c;
        std::int32_t raw_period;
        std::int32_t period; // N
        double moves;        // A
        double moves_before; // A before the last point
        double hi, lo;
    };
    static constexpr std::uint32_t kTag = 0x56484631; // "VHF1"
    static constexpr const char* kLines[] = {"LineaVHF"};

    static void Reset(const HostApi& host, State& st) {
        st.raw_period = host.GetParamInteger("Periodo");
        st.period = AtLeast(st.raw_period, 2);
        st.moves = st.moves_before = st.hi = st.lo = 0;
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
    }
    static bool CheckReset(const HostApi& host, State& st) {
        return PeriodAtLeast(host, st.raw_period, 2, "Periodo");
    }
    static std::int32_t Lookback(const State& st) { return st.period + 1; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const std::int32_t n = st.period;
        const double v = p.V(i);
        auto at = [&p](std::int32_t j) { return p.V(j); };
        if (count == 1) {
            st.hi = st.lo = v;
        } else {
            const double prev = p.V(i - 1);
            if (p.recalc) {
                st.moves = st.moves_before;
                // An extreme the old value set is looked for again once the value falls
                // back: widened, it would outlive the point.
                const std::int32_t first = std::max(0, i - n);
                if (v >= st.hi)
                    st.hi = v;
                else if (p.old == st.hi)
                    st.hi = HighestScan(at, first, i, st.hi);
                if (v <= st.lo)
                    st.lo = v;
                else if (p.old == st.lo)
                    st.lo = LowestScan(at, first, i, st.lo);
            } else {
                if (count > n + 1) // the oldest move leaves the window
                    st.moves -= std::fabs(p.V(i - n) - p.V(i - n - 1));
                st.moves_before = st.moves;
                st.lo = std::min(st.lo, v);
                st.hi = std::max(st.hi, v);
            }
            st.moves += std::fabs(v - prev);
        }
        if (count < n + 1)
            return;
        if (!p.recalc && count > n + 1) {
            const double o = p.V(i - n - 1); // leaves the window i - N .. i
            if (o >= st.hi)
                st.hi = HighestScan(at, i - n, i, st.hi);
            if (o <= st.lo)
                st.lo = LowestScan(at, i - n, i, st.lo);
        }
        const double range = st.hi - st.lo;
        p.Write(0, p.X(i), range == 0 ? 0 : st.moves != 0 ? range / st.moves : 1);
    }

    static bool Finite(const State& st) {
        return std::isfinite(st.moves) && std::isfinite(st.hi) && std::isfinite(st.lo);
    }
};

struct ChaikinVolatility {
    struct State {
        CommonState c;
        std::int32_t raw_period, raw_lag;
        std::int32_t lag;    // R
        TMediaMobile now;    // average of the range at i
        TMediaMobile lagged; // the same average, R points behind
    };
    static constexpr std::uint32_t kTag = 0x434B3031; // "CK01"
    static constexpr const char* kLines[] = {"LineaCK"};
    static constexpr const char* kFields = "HL";
    static constexpr bool kNoReader = true;

    static void Reset(const HostApi& host, State& st) {
        st.raw_period = host.GetParamInteger("Periodo");
        st.raw_lag = host.GetParamInteger("RateOfChange");
        st.lag = AtLeast(st.raw_lag, 1);
        st.now.Configure(AtLeast(st.raw_period, 1), kMaExponential);
        st.lagged.Configure(AtLeast(st.raw_period, 1), kMaExponential);
        SetLetters(st.c.source, "HL");
    }
    static bool CheckReset(const HostApi& host, State& st) {
        return PeriodAtLeast(host, st.raw_period, 1, "Periodo") &&
               PeriodAtLeast(host, st.raw_lag, 1, "Rate-of-change");
    }
    static std::int32_t Lookback(const State& st) { return st.lag; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        auto range = [&p](std::int32_t j) { return p.F(0, j) - p.F(1, j); };
        const double e = p.recalc ? st.now.Recalc(i, range(i), p.old_field[0] - p.old_field[1])
                                  : st.now.Next(i, range(i), range);
        double f = 0;
        if (count > st.lag) {
            const std::int32_t j = i - st.lag;
            // A live tick does not move the lagged average: its point is in the past.
            f = p.recalc ? st.lagged.e : st.lagged.Next(j, range(j), range);
        }
        if (count < st.now.n + st.lag)
            return;
        p.Write(0, p.X(i), PercentChange(f, e));
    }

    static bool Finite(const State& st) { return st.now.Finite() && st.lagged.Finite(); }
};

struct MassIndex {
    struct State {
        CommonState c;
        std::int32_t raw_period;
        std::int32_t period; // N
        double e1, e2;
        double sum;                              // Q: the sum of the ratios in the queue
        double e1_before, e2_before, sum_before; // before the last point
        TFIFO* ratios;                           // owned: created by Init, freed by Finalize
    };
    static constexpr std::uint32_t kTag = 0x4D493031; // "MI01"
    static constexpr const char* kLines[] = {"LineaMI"};
    static constexpr const char* kFields = "HL";
    static constexpr bool kNoReader = true;
    static constexpr std::int32_t kEma = 9;

    static void Create(State& st) {
        if (st.ratios == nullptr)
            st.ratios = new TFIFO;
    }
    static void Destroy(State& st) {
        delete st.ratios;
        st.ratios = nullptr;
    }

    static void Reset(const HostApi& host, State& st) {
        st.raw_period = host.GetParamInteger("Periodo");
        st.period = AtLeast(st.raw_period, 1);
        st.e1 = st.e2 = st.sum = 0;
        st.e1_before = st.e2_before = st.sum_before = 0;
        Create(st);
        st.ratios->Clear();
        SetLetters(st.c.source, "HL");
    }
    static bool CheckReset(const HostApi& host, State& st) {
        return PeriodAtLeast(host, st.raw_period, 1, "Periodo");
    }
    static std::int32_t Lookback(const State&) { return 0; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const double d = p.F(0, i) - p.F(1, i);
        // A live tick starts again from the averages before the point.
        if (p.recalc) {
            st.e1 = st.e1_before;
            st.e2 = st.e2_before;
        } else {
            st.e1_before = st.e1;
            st.e2_before = st.e2;
        }
        st.e1 = count == 1 ? d : EmaNext(kEma, st.e1, d);
        if (count < kEma)
            return;
        st.e2 = count == kEma ? st.e1 : EmaNext(kEma, st.e2, st.e1);
        if (count < 2 * kEma - 1)
            return;
        // No range over the whole warm-up (an instrument that did not trade) leaves the
        // double average at zero: the ratio counts as 0 instead of dividing by zero.
        const double r = st.e2 == 0 ? 0 : st.e1 / st.e2;
        if (p.recalc) {
            st.sum = st.sum_before;
            st.ratios->ReplaceLast(r);
        } else {
            // Once the queue is full its oldest ratio leaves before the new one comes.
            if (count > st.period + 2 * kEma - 2)
                st.sum -= st.ratios->Pop();
            st.sum_before = st.sum;
            st.ratios->Push(r);
        }
        st.sum += r;
        if (count < st.period + 2 * kEma - 2)
            return;
        p.Write(0, p.X(i), st.sum);
    }

    static bool Finite(const State& st) {
        return std::isfinite(st.e1) && std::isfinite(st.e2) && std::isfinite(st.sum);
    }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(VHF, velq::ind::Vhf)
VELQ_STUDY_EXPORTS(CK, velq::ind::ChaikinVolatility)
VELQ_STUDY_EXPORTS(MassIndex, velq::ind::MassIndex)
