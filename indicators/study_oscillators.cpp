// "P_O" and "V_O": a short and a long average of one kind over the same input, compared
// in points (short - long) or in percent of the long one.
#include "indicators/batch_pass.h"
#include "indicators/media_mobile.h"
#include "indicators/study_frame.h"

namespace velq::ind {
namespace {

// kVolume picks the variant at compile time. The volume variant reads the volume source and
// rewrites its last point on every live tick. The price variant takes its source from the
// "BaseDati" parameter.
template <bool kVolume> struct Oscillator {
    struct State {
        CommonState c;
        std::int32_t short_period; // Q
        std::int32_t long_period;  // P
        std::int32_t method;       // 0 points, 1 percent
        std::int32_t kind;
        TMediaMobile short_ma;
        TMediaMobile long_ma;
    };
    // Each variant has its own tag and its own single output line, both chosen by kVolume.
    static constexpr std::uint32_t kTag = kVolume ? 0x565F4F31 : 0x505F4F31; // "V_O1" "P_O1"
    static constexpr const char* kLines[] = {kVolume ? "LineaVO" : "LineaPO"};

    static void Reset(const HostApi& host, State& st) {
        st.short_period = host.GetParamInteger("Periodo");
        st.long_period = host.GetParamInteger("Periodo2");
        st.method = host.GetParamInteger("Metodo");
        st.kind = host.GetParamInteger("TipoMediaMobile");
        if (kVolume) {
            st.c.source = SelectSource(VELQ_SOURCE_VOLUME);
            st.c.check_change = 0; // every live tick recomputes the last point
        } else {
            st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
        }
        // Both averages get the same kind, so the two differ only in their periods.
        st.short_ma.Configure(st.short_period, st.kind);
        st.long_ma.Configure(st.long_period, st.kind);
    }

    // The test is strict. Equal periods (for example 10 and 10) are refused with the message, just
    // as a short period above the long one is.
    static bool CheckReset(const HostApi& host, State& st) {
        if (st.short_period < st.long_period)
            return true;
        host.MsgBox("Lo Short-term deve essere impostato a un valore minore del Long-term.");
        return false;
    }

    // The longer of the two lookbacks, so values read back from any point cover what either
    // average needs.
    static std::int32_t Lookback(const State& st) {
        return std::max(st.short_ma.Lookback(), st.long_ma.Lookback());
    }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const double v = p.V(i);
        auto at = [&p](std::int32_t j) { return p.V(j); };
        // On a live recalc, each average swaps the old value of point i (p.old) for v. Otherwise
        // Next advances the average and reads earlier values through at.
        const double s = p.recalc ? st.short_ma.Recalc(i, v, p.old) : st.short_ma.Next(i, v, at);
        const double l = p.recalc ? st.long_ma.Recalc(i, v, p.old) : st.long_ma.Next(i, v, at);
        // Both averages are advanced even while nothing is written, so they are warmed up when the
        // first point appears. With a long n of 20, the 20th processed point is the first one
        // written.
        if (count < st.long_ma.n)
            return;
        // A method of 1 gives percent; any other value gives points. Both helpers take the long
        // average first.
        p.Write(0, p.X(i), st.method == 1 ? PercentChange(l, s) : PointChange(l, s));
    }

    // Once both averages are in their steady state and the line is written, the pass goes
    // in blocks: each average over the block, then their comparison. Step's arithmetic.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        const std::int32_t from_short = MaSteadyFrom(st.short_ma);
        const std::int32_t from_long = MaSteadyFrom(st.long_ma);
        // A negative start from either average turns down the block path by returning false before
        // any point is handled.
        if (from_short < 0 || from_long < 0)
            return false;
        // The first index where both averages are steady and the line is already being written.
        // long_ma.n - 1 is that index when counting starts at 0. Points before it go through Step
        // one at a time.
        const std::int32_t steady = std::max({from_short, from_long, st.long_ma.n - 1});
        std::int32_t i = first;
        for (; i < end && i < steady; ++i)
            Step(p, i);
        // If Step handled every point up to end, no block is left to run.
        if (i >= end)
            return true;
        // The buffer starts far enough back for either average's lookback, clamped to p.lo. at
        // turns an absolute index into an offset in that buffer.
        const std::int32_t base = std::max(p.lo, i - Lookback(st));
        const double* v = p.Vals(base);
        auto at = [v, base](std::int32_t j) { return v[j - base]; };
        // There are two scratch blocks of kBatchBlock doubles each, the short average's first and
        // the long one's right after it.
        double* shorter = BatchBlocks(2);
        double* longer = shorter + kBatchBlock;
        const bool percent = st.method == 1;
        while (i < end) {
            // Each block stops at the smaller of end and one block length. For example, with i =
            // 100, end = 1000 and a block of 256, stop is 356.
            const std::int32_t stop = std::min(end, i + kBatchBlock);
            MaSteady(st.short_ma, at, i, stop, shorter);
            MaSteady(st.long_ma, at, i, stop, longer);
            // The block's start is kept so the lambdas index the scratch arrays from 0.
            const std::int32_t block = i;
            if (percent)
                p.Bulk(0, i, stop, [&](std::int32_t a) {
                    return PercentChange(longer[a - block], shorter[a - block]);
                });
            else
                p.Bulk(0, i, stop, [&](std::int32_t a) {
                    return PointChange(longer[a - block], shorter[a - block]);
                });
            i = stop;
        }
        // Step's ++count is skipped inside the blocks, so the count is brought up to end here.
        st.c.count = end;
        return true;
    }

    // Finite is true only if both averages are finite.
    static bool Finite(const State& st) { return st.short_ma.Finite() && st.long_ma.Finite(); }
};

using PriceOscillator = Oscillator<false>;
using VolumeOscillator = Oscillator<true>;

} // namespace
} // namespace velq::ind

// Each variant gets its own set of study exports.
VELQ_STUDY_EXPORTS(PriceOsc, velq::ind::PriceOscillator)
VELQ_STUDY_EXPORTS(VolumeOsc, velq::ind::VolumeOscillator)
