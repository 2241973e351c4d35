// "STO" (%K with slowing as a ratio of sums, and its %D average) and "WR" (Williams' %R):
// the close placed within the range of the last points.
//
// When a live tick lowers the high (or raises the low) that made the window's extreme,
// the extreme is scanned again: left widened, it would outlive the point that set it.
#include "indicators/extremes.h"
#include "indicators/media_mobile.h"
#include "indicators/reference_lines.h"
#include "indicators/study_frame.h"
#include "indicators/study_params.h"

namespace velq::ind {
namespace {

// Indexes into "HLC", the order given by kFields.
enum { kH = 0, kL = 1, kC = 2 };

// The extremes of points first .. i after point i was given new values (h, l), where
// its previous values (oh, ol) may have set them.
template <class State>
void RecalcExtremes(const Pass<State>& p, std::int32_t first, std::int32_t i, double& hh,
                    double& ll) {
    // A new value at or past the extreme is taken directly. A rescan over first..i happens only
    // when the old value equalled the extreme. For example, if hh is 50, set by point i, and a
    // tick lowers it to 48, the range first..i is scanned again.
    const double h = p.F(kH, i);
    const double l = p.F(kL, i);
    if (h >= hh)
        hh = h;
    else if (p.old_field[kH] == hh)
        hh = HighestScan([&p](std::int32_t j) { return p.F(kH, j); }, first, i, hh);
    if (l <= ll)
        ll = l;
    else if (p.old_field[kL] == ll)
        ll = LowestScan([&p](std::int32_t j) { return p.F(kL, j); }, first, i, ll);
}

struct Stochastic {
    struct State {
        CommonState c;
        // The raw values are kept for CheckReset's messages. The working periods are clamped to at
        // least 1.
        std::int32_t raw_k, raw_s, raw_g;
        std::int32_t k;              // %K period
        std::int32_t slow;           // S
        std::int32_t g;              // %D period
        double sn, sd;               // numerator and denominator sums over the slowing window
        double hh, ll;               // extremes of the current %K window
        double sn_before, sd_before; // before the last point's share
        double signal;
        TMediaMobile d_ma;
    };
    static constexpr std::uint32_t kTag = 0x53544F31; // "STO1"
    static constexpr const char* kLines[] = {"Linea", "Segnale"};
    static constexpr const char* kFields = "HLC";
    static constexpr bool kNoReader = true;

    static void Reset(const HostApi& host, State& st) {
        st.raw_k = host.GetParamInteger("Periodo");
        st.raw_s = host.GetParamInteger("Lentezza");
        st.raw_g = host.GetParamInteger("PeriodoSegnale");
        st.k = AtLeast(st.raw_k, 1);
        st.slow = AtLeast(st.raw_s, 1);
        st.g = AtLeast(st.raw_g, 1);
        st.sn = st.sd = st.hh = st.ll = st.sn_before = st.sd_before = st.signal = 0;
        st.d_ma.Configure(st.g, host.GetParamInteger("TipoMediaMobile"));
        // The change letters are "LHC".
        SetLetters(st.c.source, "LHC");
        AddReferenceLinesOnce(host, st.c.full, {80, "$0050D050", "STO top-line"},
                              {20, "$005050FF", "STO bottom-line"});
    }
    static bool CheckReset(const HostApi& host, State& st) {
        return PeriodAtLeast(host, st.raw_k, 1, "Periodo %K") &&
               PeriodAtLeast(host, st.raw_s, 1, "Lentezza %K") &&
               PeriodAtLeast(host, st.raw_g, 1, "Periodo %D");
    }
    // The slowing rebuild reads back to i - S - k + 1, which is within k + S points.
    static std::int32_t Lookback(const State& st) { return st.k + st.slow; }

    // %D reads the %K line's own points: those it may look back at, once per pass.
    static void Prepare(Pass<State>& p) {
        // Reads the tail of the %K line already written: the %D lookback plus one point. For
        // example, 30 written with a lookback of 5 reads from 24. extra_lo maps a %K index into
        // extra.
        const State& st = p.st;
        p.extra.clear();
        const std::int32_t written = p.host.GetSeriesDataCount(st.c.out[0]);
        if (written <= 0)
            return;
        const std::int32_t from = std::max(0, written - st.d_ma.Lookback() - 1);
        if (!p.host.Values(st.c.out[0], "Y", from, written - from, p.extra))
            p.extra.clear();
        else
            p.extra_lo = from;
    }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const std::int32_t k = st.k;
        const double h = p.F(kH, i);
        const double l = p.F(kL, i);
        if (count == 1) {
            st.hh = h;
            st.ll = l;
        } else if (p.recalc) {
            // The recalc window starts at i - k + 1, clamped at 0.
            RecalcExtremes(p, std::max(0, i - k + 1), i, st.hh, st.ll);
        } else {
            if (h >= st.hh)
                st.hh = h;
            if (l <= st.ll)
                st.ll = l;
            // The point leaving the window forces a rescan of j + 1..i only if it held an extreme
            // that point i did not renew. For example, k = 5 and i = 9 rescan 5..9.
            if (count > k) {
                const std::int32_t j = i - k; // leaves the window
                if (p.F(kH, j) == st.hh && h != st.hh)
                    st.hh =
                        HighestScan([&p](std::int32_t m) { return p.F(kH, m); }, j + 1, i, st.hh);
                if (p.F(kL, j) == st.ll && l != st.ll)
                    st.ll =
                        LowestScan([&p](std::int32_t m) { return p.F(kL, m); }, j + 1, i, st.ll);
            }
        }
        if (count < k)
            return;
        // A recalc restores the sums as they were before point i's share was added.
        if (p.recalc) {
            st.sn = st.sn_before;
            st.sd = st.sd_before;
        } else {
            // The leaving share is rebuilt from its own %K window, j - k + 1..j. With k = 5 and S
            // = 3, the share added at count 5 is removed at count 8.
            if (st.slow > 1 && count > st.slow + k - 1) {
                // Point i - S leaves the slowing window: its share is rebuilt from the data.
                const std::int32_t j = i - st.slow;
                double hi = p.F(kH, j), lo = p.F(kL, j);
                for (std::int32_t m = j - k + 1; m < j; ++m) {
                    hi = std::max(hi, p.F(kH, m));
                    lo = std::min(lo, p.F(kL, m));
                }
                st.sn -= p.F(kC, j) - lo;
                st.sd -= hi - lo;
            }
            // The sums are saved before point i's share, so a live tick can restore them.
            st.sn_before = st.sn;
            st.sd_before = st.sd;
        }
        // With S = 1 the sums hold only the current point's share.
        if (st.slow == 1)
            st.sn = st.sd = 0;
        st.sn += p.F(kC, i) - st.ll;
        st.sd += st.hh - st.ll;
        // The first %K is written at count k + S - 1, for example 16 with k = 14 and S = 3.
        if (count < st.slow + k - 1)
            return;
        double pk = 0;
        // A zero numerator gives 0, even with a zero range. A zero range with a nonzero numerator
        // gives 100. A negative ratio is clamped to 0.
        if (!IsZero(st.sn))
            pk = IsZero(st.sd) ? 100 : std::max(0.0, 100 * st.sn / st.sd);
        const double x = p.X(i);
        p.Write(0, x, pk);
        // a is 0 for the first %K point written.
        const std::int32_t a = count - (k + st.slow - 1); // index of the %K point written
        if (p.recalc) {
            // The host's previous last %K value is the one %D swaps out for pk.
            const double old = p.host.GetOldLastValue(st.c.out[0], "Y");
            st.signal = st.d_ma.Recalc(a, pk, old);
        } else {
            // With nothing read by Prepare (the first pass or a failed read), extra starts at this
            // %K point.
            if (p.extra.empty())
                p.extra_lo = a;
            p.extra.push_back(pk);
            st.signal = st.d_ma.Next(a, pk, [&p](std::int32_t j) {
                return p.extra[static_cast<std::size_t>(j - p.extra_lo)];
            });
        }
        // %D appears once g %K points exist, at count k + g + S - 1.
        if (count < k + st.g + st.slow - 1)
            return;
        p.Write(1, x, st.signal);
    }

    static bool Finite(const State& st) {
        return std::isfinite(st.sn) && std::isfinite(st.sd) && std::isfinite(st.hh) &&
               std::isfinite(st.ll) && st.d_ma.Finite();
    }
};

struct WilliamsR {
    struct State {
        CommonState c;
        std::int32_t raw_period;
        std::int32_t period; // N
        double hh, ll;
    };
    static constexpr std::uint32_t kTag = 0x57523031; // "WR01"
    static constexpr const char* kLines[] = {"LineaWR"};
    static constexpr const char* kFields = "HLC";
    static constexpr bool kNoReader = true;

    static void Reset(const HostApi& host, State& st) {
        st.raw_period = host.GetParamInteger("Periodo");
        st.period = AtLeast(st.raw_period, 1);
        st.hh = st.ll = 0;
        SetLetters(st.c.source, "HLC");
        AddReferenceLinesOnce(host, st.c.full, {-20, "$0050D050", "WILL %R top-line"},
                              {-80, "$005050FF", "WILL %R bottom-line"});
    }
    static bool CheckReset(const HostApi& host, State& st) {
        return PeriodAtLeast(host, st.raw_period, 1, "Periodo");
    }
    static std::int32_t Lookback(const State& st) { return st.period; }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const std::int32_t n = st.period;
        const double h = p.F(kH, i);
        const double l = p.F(kL, i);
        if (count == 1) {
            st.hh = h;
            st.ll = l;
        } else if (p.recalc) {
            RecalcExtremes(p, std::max(0, i - n + 1), i, st.hh, st.ll);
        } else {
            st.ll = std::min(st.ll, l);
            st.hh = std::max(st.hh, h);
        }
        if (count < n)
            return;
        // The point leaving the window (j = i - n) triggers a rescan of j + 1..i only if it sat at
        // or beyond the current extreme.
        if (!p.recalc && count > n) {
            const std::int32_t j = i - n; // leaves the window
            if (p.F(kH, j) >= st.hh)
                st.hh = HighestScan([&p](std::int32_t m) { return p.F(kH, m); }, j + 1, i, st.hh);
            if (p.F(kL, j) <= st.ll)
                st.ll = LowestScan([&p](std::int32_t m) { return p.F(kL, m); }, j + 1, i, st.ll);
        }
        // r is how far the close is below the high. A close at the high gives 0, and a flat range
        // gives -100. For example, hh 110, ll 100 and a close of 104 give -60.
        const double r = st.hh - p.F(kC, i);
        double wr = 0;
        if (r != 0)
            wr = st.hh != st.ll ? r / (st.hh - st.ll) * -100 : -100;
        p.Write(0, p.X(i), wr);
    }

    // Finite is true only if both extremes are finite.
    static bool Finite(const State& st) { return std::isfinite(st.hh) && std::isfinite(st.ll); }
};

} // namespace
} // namespace velq::ind

// Each study gets its own set of exports.
VELQ_STUDY_EXPORTS(STO, velq::ind::Stochastic)
VELQ_STUDY_EXPORTS(WR, velq::ind::WilliamsR)
