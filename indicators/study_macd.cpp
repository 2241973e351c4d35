// "MAC": the difference of a short and a long exponential average, its signal average
// (of the chosen kind, over the MACD line's own points) and their difference.
#include "indicators/batch_pass.h"
#include "indicators/media_mobile.h"
#include "indicators/study_frame.h"

namespace velq::ind {
namespace {

struct Macd {
    struct State {
        CommonState c;
        std::int32_t long_period;   // P
        std::int32_t short_period;  // Q
        std::int32_t signal_period; // G
        std::int32_t signal_kind;
        double macd;   // M
        double signal; // s
        TMediaMobile long_ma;
        TMediaMobile short_ma;
        TMediaMobile signal_ma;
    };
    static constexpr std::uint32_t kTag = 0x4D414331; // "MAC1"
    static constexpr const char* kLines[] = {"MACD", "Trigger", "Differenza"};
    enum { kMacd = 0, kTrigger = 1, kDiff = 2 };

    static void Reset(const HostApi& host, State& st) {
        st.long_period = host.GetParamInteger("Periodo");
        st.short_period = host.GetParamInteger("Periodo2");
        st.signal_period = host.GetParamInteger("PeriodoSegnale");
        st.signal_kind = host.GetParamInteger("TipoMediaMobile");
        st.macd = st.signal = 0;
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
        // Only "Y" decides whether a live tick is recomputed.
        st.c.source.letters[0] = 'Y';
        st.c.source.letters[1] = 0;
        st.long_ma.Configure(st.long_period, kMaExponential);
        st.short_ma.Configure(st.short_period, kMaExponential);
        st.signal_ma.Configure(st.signal_period, st.signal_kind);
    }

    static bool CheckReset(const HostApi& host, State& st) {
        if (st.short_period < st.long_period)
            return true;
        host.MsgBox("Il periodo inferiore deve essere impostato a un valore minore del periodo "
                    "superiore.");
        return false;
    }

    static std::int32_t Lookback(const State&) { return 0; }

    // The signal average reads the MACD line's own points: the ones it may look back at
    // are fetched once per pass.
    static void Prepare(Pass<State>& p) {
        const State& st = p.st;
        p.extra.clear();
        const std::int32_t written = p.host.GetSeriesDataCount(st.c.out[kMacd]);
        if (written <= 0)
            return;
        const std::int32_t from = std::max(0, written - st.signal_ma.Lookback() - 1);
        if (!p.host.Values(st.c.out[kMacd], "Y", from, written - from, p.extra))
            p.extra.clear();
        else
            p.extra_lo = from;
    }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const double v = p.V(i);
        auto at = [&p](std::int32_t j) { return p.V(j); };
        const double s = p.recalc ? st.short_ma.Recalc(i, v, p.old) : st.short_ma.Next(i, v, at);
        const double l = p.recalc ? st.long_ma.Recalc(i, v, p.old) : st.long_ma.Next(i, v, at);
        st.macd = s - l;
        const std::int32_t first = st.long_ma.n;
        if (count < first)
            return;
        const double x = p.X(i);
        p.Write(kMacd, x, st.macd);
        const std::int32_t a = count - first; // index of the MACD point just written
        if (p.recalc) {
            const double old = p.host.GetOldLastValue(st.c.out[kMacd], "Y");
            st.signal = st.signal_ma.Recalc(a, st.macd, old);
        } else {
            if (p.extra.empty())
                p.extra_lo = a;
            p.extra.push_back(st.macd);
            st.signal = st.signal_ma.Next(a, st.macd, [&p](std::int32_t j) {
                return p.extra[static_cast<std::size_t>(j - p.extra_lo)];
            });
        }
        if (count < first + st.signal_ma.n)
            return;
        p.Write(kTrigger, x, st.signal);
        p.Write(kDiff, x, st.macd - st.signal);
    }

    // Once every line is written and both averages are seeded, the pass goes in blocks:
    // the block's MACD values (kept with the line's history the signal reads), the signal
    // over them, then the three lines. Step's arithmetic, so Step's results.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        const std::int32_t lead = st.long_ma.n; // MACD point a is input point a + lead - 1
        const std::int32_t signal_from = MaSteadyFrom(st.signal_ma);
        if (signal_from < 0 || st.short_ma.kind != kMaExponential ||
            st.long_ma.kind != kMaExponential)
            return false;
        const std::int64_t steady = std::max<std::int64_t>(
            {1, static_cast<std::int64_t>(lead) + st.signal_ma.n - 1,
             static_cast<std::int64_t>(lead) - 1 + signal_from});
        std::int32_t i = first;
        for (; i < end && i < steady; ++i)
            Step(p, i);
        if (i >= end)
            return true;
        std::vector<double>& history = p.extra; // MACD points extra_lo ..
        const std::int32_t a0 = i + 1 - lead;
        if (history.empty())
            p.extra_lo = a0;
        const std::int32_t reads_back =
            st.signal_ma.kind == kMaExponential ? 0 : st.signal_ma.Lookback();
        if (static_cast<std::int64_t>(history.size()) != a0 - p.extra_lo ||
            p.extra_lo > a0 - reads_back)
            return RestByStep(p, i, end); // the line's history is not the one expected
        // The signal reads back this far into the MACD line.
        const std::size_t keep = static_cast<std::size_t>(st.signal_ma.Lookback()) + 1;
        const double ks = EmaFactor(st.short_ma.n), kl = EmaFactor(st.long_ma.n);
        double s = st.short_ma.e, l = st.long_ma.e;
        double* signal = BatchBlocks(1);
        while (i < end) {
            const std::int32_t stop = std::min(end, i + kBatchBlock);
            const std::int32_t m = stop - i;
            const std::int32_t a = i + 1 - lead;
            const std::size_t at = history.size();
            history.resize(at + static_cast<std::size_t>(m));
            double* macd = history.data() + at;
            const double* v = p.Vals(i);
            for (std::int32_t j = 0; j < m; ++j) {
                s = v[j] * ks + (1 - ks) * s;
                l = v[j] * kl + (1 - kl) * l;
                macd[j] = s - l;
            }
            const double* h = history.data();
            const std::int32_t h_lo = p.extra_lo;
            MaSteady(
                st.signal_ma, [h, h_lo](std::int32_t b) { return h[b - h_lo]; }, a, a + m,
                signal);
            const std::int32_t block = i;
            p.Bulk(kMacd, i, stop, [&](std::int32_t b) { return macd[b - block]; });
            p.Bulk(kTrigger, i, stop, [&](std::int32_t b) { return signal[b - block]; });
            p.Bulk(kDiff, i, stop,
                   [&](std::int32_t b) { return macd[b - block] - signal[b - block]; });
            st.macd = macd[m - 1];
            st.signal = signal[m - 1];
            // Only the points the signal may still read stay.
            if (history.size() > keep) {
                const std::size_t drop = history.size() - keep;
                history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(drop));
                p.extra_lo += static_cast<std::int32_t>(drop);
            }
            i = stop;
        }
        st.short_ma.e = s;
        st.long_ma.e = l;
        st.c.count = end;
        return true;
    }

    static bool RestByStep(Pass<State>& p, std::int32_t i, std::int32_t end) {
        for (; i < end; ++i)
            Step(p, i);
        return true;
    }

    static bool Finite(const State& st) {
        return st.long_ma.Finite() && st.short_ma.Finite() && st.signal_ma.Finite();
    }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(MACD, velq::ind::Macd)
