// "VHF" (range of the last N + 1 values against the sum of their N moves), "CK" (rate of
// change of the averaged high-low range) and "MI" (sum of the ratios of a single and a
// double 9-point exponential average of the range).
#include "indicators/batch_pass.h"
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

    // Once both averages are seeded and the line is written, each point moves the two
    // averages one step: one loop with them in registers, Step's arithmetic.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        if (st.now.kind != kMaExponential || st.lagged.kind != kMaExponential)
            return false;
        const std::int32_t lag = st.lag;
        const std::int64_t steady = std::max<std::int64_t>(
            static_cast<std::int64_t>(st.now.n) + lag - 1, static_cast<std::int64_t>(lag) + 1);
        std::int32_t i = first;
        for (; i < end && i < steady; ++i)
            Step(p, i);
        if (i >= end)
            return true;
        const std::int32_t base = i - lag;
        const double* hi = p.f_[0] + (base - p.f_lo_[0]);
        const double* lo = p.f_[1] + (base - p.f_lo_[1]);
        const double k = EmaFactor(st.now.n), kl = EmaFactor(st.lagged.n);
        double e = st.now.e, f = st.lagged.e;
        p.Bulk(0, i, end, [&](std::int32_t a) {
            e = (hi[a - base] - lo[a - base]) * k + (1 - k) * e;
            f = (hi[a - lag - base] - lo[a - lag - base]) * kl + (1 - kl) * f;
            return PercentChange(f, e);
        });
        st.now.e = e;
        st.lagged.e = f;
        st.c.count = end;
        return true;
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

    // Once the queue of ratios is full each point takes out the ratio of `period` points
    // earlier and puts its own in: the queue goes into a ring for the pass and back at its
    // end, the averages and the sum stay in registers. Step's arithmetic.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        const std::int32_t n = st.period;
        const std::int64_t steady = static_cast<std::int64_t>(n) + 2 * kEma - 2;
        std::int32_t i = first;
        for (; i < end && i < steady; ++i)
            Step(p, i);
        if (i >= end)
            return true;
        // Here the queue holds exactly the last `period` ratios, oldest first.
        std::vector<double>& ring = p.extra;
        ring.resize(static_cast<std::size_t>(n));
        for (double& r : ring)
            r = st.ratios->Pop();
        double* q = ring.data();
        std::int32_t at = 0; // the oldest ratio
        const double* hi = p.f_[0] + (i - p.f_lo_[0]);
        const double* lo = p.f_[1] + (i - p.f_lo_[1]);
        const std::int32_t base = i;
        const double k = EmaFactor(kEma);
        double e1 = st.e1, e2 = st.e2, sum = st.sum;
        double e1_before = st.e1_before, e2_before = st.e2_before, sum_before = st.sum_before;
        p.Bulk(0, i, end, [&](std::int32_t a) {
            const double d = hi[a - base] - lo[a - base];
            e1_before = e1;
            e2_before = e2;
            e1 = d * k + (1 - k) * e1;
            e2 = e1 * k + (1 - k) * e2;
            const double r = e2 == 0 ? 0 : e1 / e2;
            sum -= q[at];
            sum_before = sum;
            q[at] = r;
            if (++at == n)
                at = 0;
            sum += r;
            return sum;
        });
        for (std::int32_t j = 0; j < n; ++j)
            st.ratios->Push(q[(at + j) % n]);
        st.e1 = e1;
        st.e2 = e2;
        st.sum = sum;
        st.e1_before = e1_before;
        st.e2_before = e2_before;
        st.sum_before = sum_before;
        st.c.count = end;
        return true;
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
