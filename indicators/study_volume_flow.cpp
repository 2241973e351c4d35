// Cumulative volume-flow lines: "OBV", "A_D", "WAD", "PVT", and the volume indexes "PVI"
// and "NVI". A live tick starts again from the total before the last point and adds the
// point's new contribution; nothing is summed again from the start. (Taking the old
// contribution out instead would leave the rounding of an absurd tick in the total.)
#include "indicators/study_frame.h"
#include "indicators/study_params.h"

namespace velq::ind {
namespace {

struct CumulativeState {
    CommonState c;
    double total;
    double before; // the total before the last point's contribution
};

// Recalc: back to the total before the point; normal: remember that total.
template <class State> void Restart(Pass<State>& p) {
    if (p.recalc)
        p.st.total = p.st.before;
    else
        p.st.before = p.st.total;
}

// Values of one column by point index (the pass's arrays may start after point 0).
struct Column {
    Column(const double* data, std::int32_t lo) : data_(data), lo_(lo) {}
    double operator[](std::int32_t i) const { return data_[i - lo_]; }
    const double* data_;
    std::int32_t lo_;
};

// Step's arithmetic for points first .. end - 1 with the running total in a register:
// points before `from` go through S::Step, then next(a, total) gives the total after
// point a (before is the total ahead of the last point, as Restart leaves it).
template <class S, class Next>
bool CumulativeBatch(Pass<CumulativeState>& p, std::int32_t first, std::int32_t end,
                     std::int32_t from, Next&& next) {
    std::int32_t i = first;
    for (; i < end && i < from; ++i)
        S::Step(p, i);
    if (i >= end)
        return true;
    double total = p.st.total, before = p.st.before;
    p.Bulk(0, i, end, [&](std::int32_t a) {
        before = total;
        total = next(a, total);
        return total;
    });
    p.st.total = total;
    p.st.before = before;
    p.st.c.count = end;
    return true;
}

struct Obv {
    using State = CumulativeState;
    static constexpr std::uint32_t kTag = 0x4F425631; // "OBV1"
    static constexpr const char* kLines[] = {"LineaOBV"};
    static constexpr const char* kFields = "V";

    static void Reset(const HostApi& host, State& st) {
        st.total = st.before = 0;
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
        PrefixVolume(st.c.source);
    }
    static std::int32_t Lookback(const State&) { return 1; }
    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        if (++st.c.count < 2)
            return;
        const double prev = p.V(i - 1);
        Restart(p);
        const double c = p.V(i), v = p.F(0, i);
        if (c > prev)
            st.total += v;
        else if (c < prev)
            st.total -= v;
        p.Write(0, p.X(i), st.total);
    }
    // Step's arithmetic over the points after the first, its total in a register.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        std::int32_t i = first;
        for (; i < end && i < 1; ++i)
            Step(p, i);
        if (i >= end)
            return true;
        const double* c = p.Vals(i - 1);
        const std::int32_t base = i - 1;
        const double* v = p.f_[0] + (i - p.f_lo_[0]);
        double total = st.total, before = st.before;
        p.Bulk(0, i, end, [&](std::int32_t a) {
            const double now = c[a - base], prev = c[a - base - 1], vol = v[a - i];
            before = total;
            if (now > prev)
                total += vol;
            else if (now < prev)
                total -= vol;
            return total;
        });
        st.total = total;
        st.before = before;
        st.c.count = end;
        return true;
    }
    static bool Finite(const State& st) { return std::isfinite(st.total); }
};

// The close's place in the bar's range times the volume; a bar with no range adds all of
// its volume unless the close sits exactly in the middle.
double AccDisShare(double h, double l, double c, double v) {
    const double n = (c - l) - (h - c);
    if (n == 0)
        return 0;
    return h - l != 0 ? n / (h - l) * v : v;
}

struct AccDis {
    using State = CumulativeState;
    static constexpr std::uint32_t kTag = 0x415F4431; // "A_D1"
    static constexpr const char* kLines[] = {"LineaAD"};
    static constexpr const char* kFields = "HLCV";
    static constexpr bool kNoReader = true;

    static void Reset(const HostApi&, State& st) {
        st.total = st.before = 0;
        SetLetters(st.c.source, "HLCV");
    }
    static std::int32_t Lookback(const State&) { return 0; }
    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        ++st.c.count;
        Restart(p);
        st.total += AccDisShare(p.F(0, i), p.F(1, i), p.F(2, i), p.F(3, i));
        p.Write(0, p.X(i), st.total);
    }
    // Step's arithmetic with the running total in a register.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        if (first >= end)
            return true;
        State& st = p.st;
        const double* col[4];
        for (int k = 0; k < 4; ++k)
            col[k] = p.f_[k] + (first - p.f_lo_[k]);
        double total = st.total, before = st.before;
        p.Bulk(0, first, end, [&](std::int32_t a) {
            const std::int32_t j = a - first;
            before = total;
            total += AccDisShare(col[0][j], col[1][j], col[2][j], col[3][j]);
            return total;
        });
        st.total = total;
        st.before = before;
        st.c.count = end;
        return true;
    }
    static bool Finite(const State& st) { return std::isfinite(st.total); }
};

double WilliamsShare(double prev, double h, double l, double c) {
    if (c > prev)
        return c - std::min(prev, l);
    if (c < prev)
        return c - std::max(prev, h);
    return 0;
}

struct WilliamsAD {
    using State = CumulativeState;
    static constexpr std::uint32_t kTag = 0x57414431; // "WAD1"
    static constexpr const char* kLines[] = {"LineaWAD"};
    static constexpr const char* kFields = "HLC";
    static constexpr bool kNoReader = true;

    static void Reset(const HostApi&, State& st) {
        st.total = st.before = 0;
        SetLetters(st.c.source, "HLC");
    }
    static std::int32_t Lookback(const State&) { return 1; }
    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        if (++st.c.count < 2)
            return;
        const double prev = p.F(2, i - 1);
        Restart(p);
        st.total += WilliamsShare(prev, p.F(0, i), p.F(1, i), p.F(2, i));
        p.Write(0, p.X(i), st.total);
    }
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        const Column h(p.f_[0], p.f_lo_[0]), l(p.f_[1], p.f_lo_[1]), c(p.f_[2], p.f_lo_[2]);
        return CumulativeBatch<WilliamsAD>(p, first, end, 1, [=](std::int32_t a, double total) {
            return total + WilliamsShare(c[a - 1], h[a], l[a], c[a]);
        });
    }
    static bool Finite(const State& st) { return std::isfinite(st.total); }
};

double PvtShare(double prev, double c, double v) {
    return prev != 0 ? (c - prev) / prev * v : v;
}

struct Pvt {
    using State = CumulativeState;
    static constexpr std::uint32_t kTag = 0x50565431; // "PVT1"
    static constexpr const char* kLines[] = {"LineaPVT"};
    static constexpr const char* kFields = "V";

    static void Reset(const HostApi& host, State& st) {
        st.total = st.before = 0;
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
        PrefixVolume(st.c.source);
    }
    static std::int32_t Lookback(const State&) { return 1; }
    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        if (++st.c.count < 2)
            return;
        const double prev = p.V(i - 1);
        Restart(p);
        st.total += PvtShare(prev, p.V(i), p.F(0, i));
        p.Write(0, p.X(i), st.total);
    }
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        const Column c(p.v_, p.v_lo_), v(p.f_[0], p.f_lo_[0]);
        return CumulativeBatch<Pvt>(p, first, end, 1, [=](std::int32_t a, double total) {
            return total + PvtShare(c[a - 1], c[a], v[a]);
        });
    }
    static bool Finite(const State& st) { return std::isfinite(st.total); }
};

// "PVI" follows the price on the points whose volume rose, "NVI" on those whose volume
// fell. (Taking a tick's change out with the changed index, rather than starting again
// from the index before the point, would leave an error that grows with every tick.)
template <bool kPositive> struct VolumeIndex {
    using State = CumulativeState;
    static constexpr std::uint32_t kTag = kPositive ? 0x50564931 : 0x4E564931; // "PVI1" "NVI1"
    static constexpr const char* kLines[] = {kPositive ? "LineaPVI" : "LineaNVI"};
    static constexpr const char* kFields = "V";

    static void Reset(const HostApi& host, State& st) {
        st.total = st.before = 1.0;
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
        PrefixVolume(st.c.source);
    }
    static std::int32_t Lookback(const State&) { return 1; }
    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        ++st.c.count;
        if (i > 0) {
            Restart(p);
            const double prev = p.V(i - 1), c = p.V(i);
            const double pv = p.F(0, i - 1), v = p.F(0, i);
            if (kPositive ? v > pv : v < pv)
                st.total += prev != 0 ? (c - prev) / prev * st.total : st.total;
        }
        p.Write(0, p.X(i), st.total);
    }
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        const Column c(p.v_, p.v_lo_), v(p.f_[0], p.f_lo_[0]);
        return CumulativeBatch<VolumeIndex>(p, first, end, 1, [=](std::int32_t a, double total) {
            const double prev = c[a - 1];
            if (kPositive ? v[a] > v[a - 1] : v[a] < v[a - 1])
                total += prev != 0 ? (c[a] - prev) / prev * total : total;
            return total;
        });
    }
    static bool Finite(const State& st) {
        return std::isfinite(st.total) && std::isfinite(st.before);
    }
};

using PositiveVolumeIndex = VolumeIndex<true>;
using NegativeVolumeIndex = VolumeIndex<false>;

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(OBV, velq::ind::Obv)
VELQ_STUDY_EXPORTS(_AccDis, velq::ind::AccDis)
VELQ_STUDY_EXPORTS(WilliamsAD, velq::ind::WilliamsAD)
VELQ_STUDY_EXPORTS(PVT, velq::ind::Pvt)
VELQ_STUDY_EXPORTS(PVI, velq::ind::PositiveVolumeIndex)
VELQ_STUDY_EXPORTS(NVI, velq::ind::NegativeVolumeIndex)
