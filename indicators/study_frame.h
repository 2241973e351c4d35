#pragma once
// The life cycle every indicator shares: Init, Reset, CalcMany / Calc / LastReCalc driving
// one Step routine, Finalize. A study type S supplies its state record and Step; the frame
// turns the host callbacks into arrays so that a pass over a long history costs a few
// bulk calls, not several calls per point.
//
// A study type S provides:
//   struct State { CommonState c; ... };     plain data (it lives in the work area)
//   static constexpr std::uint32_t kTag;     identifies State in a work area
//   static constexpr const char* kLines[];   its line names, the first one linked to input
//   static void Reset(const HostApi&, State&);     parameters, sums back to their start
//   static std::int32_t Lookback(const State&);   earlier points a Step may read
//   static void Step(Pass<State>&, std::int32_t i);
//   static bool Finite(const State&);
//   optionally: static bool CheckReset(const HostApi&, State&);
//               static void Prepare(Pass<State>&);   before the first Step of a pass
//               static constexpr const char* kFields = "HLC";  letters read directly
//                   (up to 4): Pass::F(k, i) and, in recalc, Pass::old_field[k]
//               static constexpr bool kNoReader = true;  the data-source reader is unused
//               static void Create(State&);   Init: the objects owned outside the area
//               static void Destroy(State&);  Finalize: frees them
#include "indicators/host_api.h"
#include "indicators/scratch.h"
#include "indicators/source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velq::ind {

constexpr int kMaxFrameLines = kScratchLines;

struct CommonState {
    std::uint32_t tag;
    std::int32_t count;      // points processed = index of the next point
    std::int32_t input_slot; // 0 until Reset
    std::int32_t out[kMaxFrameLines];
    Source source;             // reader and change letters
    std::uint8_t full;         // the last Init was a full one
    std::uint8_t rebuild;      // a fault or a non-finite value: recompute everything next pass
    std::uint8_t reported;     // the fault was shown once
    std::uint8_t check_change; // LastReCalc tests the change letters first
};

template <class State> struct Pass {
    Pass(const HostApi& h, State& s, Scratch& scratch)
        : host(h), st(s), val(scratch.val), xs(scratch.xs), tmp(scratch.tmp), extra(scratch.extra),
          field(scratch.field), out_x(scratch.out_x), out_y(scratch.out_y) {}
    const HostApi& host;
    State& st;
    bool recalc = false;
    std::int32_t lo = 0;      // first point held in val and xs
    std::vector<double>& val; // reader values of points lo .. n - 1
    std::vector<double>& xs;  // "X" of points lo .. n - 1
    std::vector<double>& tmp;
    std::vector<double>& extra; // study's own scratch (for example a line's own history)
    std::vector<double>* field; // the study's fixed letters, points lo .. n - 1
    std::vector<double>* out_x; // normal mode: points collected per line
    std::vector<double>* out_y;
    double old = 0; // recalc: the reader's value of the point in the last pass
    double old_field[kScratchFields] = {}; // recalc: the letters' values in the last pass
    std::int32_t end = 0;                  // one past the last index of this pass
    bool finite = true;
    std::size_t written[kMaxFrameLines] = {}; // normal mode: points collected per line
    std::int32_t extra_lo = 0;

    double V(std::int32_t i) const { return val[static_cast<std::size_t>(i - lo)]; }
    double X(std::int32_t i) const { return xs[static_cast<std::size_t>(i - lo)]; }
    double F(int k, std::int32_t i) const { return field[k][static_cast<std::size_t>(i - lo)]; }
    // Number of input points in this pass (one past the last index).
    std::int32_t End() const { return end; }

    // Normal mode: a new point (x, y) on the line; recalc: y replaces the last point.
    void Write(int line, double x, double y) {
        if (!std::isfinite(y))
            finite = false;
        if (recalc) {
            host.SetLastYValue(st.c.out[line], y);
        } else {
            const std::size_t k = written[line]++;
            if (k < out_x[line].size()) {
                out_x[line][k] = x;
                out_y[line][k] = y;
            } else {
                out_x[line].push_back(x);
                out_y[line].push_back(y);
            }
        }
    }
};

template <class S> struct StudyFrame {
    using State = typename S::State;
    static constexpr int kLineCount = static_cast<int>(sizeof(S::kLines) / sizeof(S::kLines[0]));
    static_assert(kLineCount <= kMaxFrameLines);

    static State* Fetch(const HostApi& host) {
        auto* st = static_cast<State*>(host.GetWorkArea());
        if (st == nullptr || st->c.tag != S::kTag)
            return nullptr;
        return st;
    }

    static void Init(const HostApi& host, bool full) {
        auto* st = static_cast<State*>(host.DimWorkArea(static_cast<std::int32_t>(sizeof(State))));
        if (st == nullptr)
            return;
        if (st->c.tag != S::kTag) {
            std::memset(static_cast<void*>(st), 0, sizeof(State));
            st->c.tag = S::kTag;
        }
        host.SetDataSourceLink(S::kLines[0], "BaseDati");
        for (int k = 0; k < kLineCount; ++k)
            st->c.out[k] = host.GetSeriesData(S::kLines[k]);
        st->c.full = full ? 1 : 0;
        if constexpr (requires { S::Create(*st); })
            S::Create(*st); // keeps objects an earlier Init created
    }

    static void ResetState(const HostApi& host, State& st) {
        st.c.input_slot = host.GetDataSource(S::kLines[0]);
        st.c.count = 0;
        st.c.rebuild = 0;
        st.c.check_change = 1;
        for (int k = 0; k < kLineCount; ++k)
            host.SeriesDataClear(S::kLines[k]);
        S::Reset(host, st);
    }

    static void Reset(const HostApi& host) {
        if (State* st = Fetch(host))
            ResetState(host, *st);
    }

    static bool CheckReset(const HostApi& host) {
        State* st = Fetch(host);
        if (st == nullptr)
            return false;
        if constexpr (requires { S::CheckReset(host, *st); })
            return S::CheckReset(host, *st);
        return true;
    }

    // Steps over points first .. n - 1 in normal mode, or the last point in recalc mode.
    static void Run(const HostApi& host, State& st, std::int32_t first, std::int32_t n,
                    bool recalc) {
        ScratchLease lease;
        Pass<State> pass(host, st, lease.Get());
        pass.recalc = recalc;
        const std::int64_t back = static_cast<std::int64_t>(first) - S::Lookback(st);
        pass.lo = back < 0 ? 0 : static_cast<std::int32_t>(back);
        pass.end = n;
        constexpr bool kReader = !requires {
            S::kNoReader;
        };
        if constexpr (kReader) {
            if (!LoadValues(host, st.c.input_slot, st.c.source.reader, pass.lo, n, pass.val,
                            pass.tmp))
                return;
        }
        if (!host.Values(st.c.input_slot, "X", pass.lo, n - pass.lo, pass.xs))
            return;
        if constexpr (requires { S::kFields; }) {
            for (int k = 0; k < kScratchFields && S::kFields[k] != 0; ++k) {
                const char letter[2] = {S::kFields[k], 0};
                if (!host.Values(st.c.input_slot, letter, pass.lo, n - pass.lo, pass.field[k]))
                    return;
                if (recalc)
                    pass.old_field[k] = host.GetOldLastValue(st.c.input_slot, letter);
            }
        }
        if (recalc && kReader)
            pass.old = OldValue(host, st.c.input_slot, st.c.source.reader);
        if constexpr (requires { S::Prepare(pass); })
            S::Prepare(pass);
        for (int k = 0; k < kLineCount; ++k) {
            pass.out_x[k].resize(static_cast<std::size_t>(n - first));
            pass.out_y[k].resize(static_cast<std::size_t>(n - first));
        }
        for (std::int32_t i = first; i < n; ++i)
            S::Step(pass, i);
        for (int k = 0; k < kLineCount; ++k)
            host.AppendXY(st.c.out[k], pass.out_x[k].data(), pass.out_y[k].data(),
                          static_cast<std::int32_t>(pass.written[k]));
        // A value that is not finite must not live on in the running sums: the next pass
        // starts again from the first point.
        if (!pass.finite || !S::Finite(st))
            st.c.rebuild = 1;
    }

    static bool Ready(const State& st) { return st.c.input_slot != 0 && st.c.out[0] != 0; }

    // Recomputes everything from the first point after a fault or a non-finite value.
    static bool RebuildIfNeeded(const HostApi& host, State& st) {
        if (!st.c.rebuild)
            return false;
        ResetState(host, st);
        const std::int32_t n = host.GetSeriesDataCount(st.c.input_slot);
        if (n > 0)
            Run(host, st, 0, n, false);
        return true;
    }

    static void CalcMany(const HostApi& host) {
        State* st = Fetch(host);
        if (st == nullptr || !Ready(*st) || RebuildIfNeeded(host, *st))
            return;
        const std::int32_t n = host.GetSeriesDataCount(st->c.input_slot);
        if (n - 1 < st->c.count)
            return;
        Run(host, *st, st->c.count, n, false);
    }

    static void Calc(const HostApi& host) {
        State* st = Fetch(host);
        if (st == nullptr || !Ready(*st) || RebuildIfNeeded(host, *st))
            return;
        const std::int32_t n = host.GetSeriesDataCount(st->c.input_slot);
        if (st->c.count >= n)
            return;
        Run(host, *st, st->c.count, st->c.count + 1, false);
    }

    static void LastReCalc(const HostApi& host) {
        State* st = Fetch(host);
        if (st == nullptr || !Ready(*st) || RebuildIfNeeded(host, *st))
            return;
        const std::int32_t p = st->c.count - 1;
        if (p < 0 || p >= host.GetSeriesDataCount(st->c.input_slot))
            return;
        if (st->c.check_change &&
            !LastValueChanged(host, st->c.source.letters, st->c.input_slot, p))
            return;
        st->c.count = p;
        Run(host, *st, p, p + 1, true);
        if (st->c.count != p + 1) // Step did not run (host error): keep the count
            st->c.count = p + 1;
    }

    static void Finalize(const HostApi& host) {
        // Free what the study owns outside the work area, then forget the state so a stale
        // call does nothing.
        if (State* st = Fetch(host)) {
            if constexpr (requires { S::Destroy(*st); })
                S::Destroy(*st);
            st->c.tag = 0;
        }
    }

    // A fault inside an entry point: the state may be half-updated, so start again from
    // the first point next time, and tell the user once.
    static void Fault(const HostApi& host) {
        if (State* st = Fetch(host)) {
            st->c.rebuild = 1;
            if (!st->c.reported) {
                st->c.reported = 1;
                host.MsgBox("Errore interno nel calcolo dello studio: il calcolo sara' ripetuto.");
            }
        }
    }
};

// Runs body, turning any exception into a fault of the study; nothing leaves the library.
template <class S, class Body>
void Shielded(const TStudioCallbacks* table, VelqStudyHandle handle, Body&& body) noexcept {
    if (table == nullptr)
        return;
    HostApi host(table, handle);
    try {
        body(host);
    } catch (...) {
        try {
            StudyFrame<S>::Fault(host);
        } catch (...) {
        }
    }
}

} // namespace velq::ind

// The seven exported entry points of one study type, named after its suffix.
#define VELQ_STUDY_EXPORTS(Suffix, S)                                                              \
    extern "C" {                                                                                   \
    VELQ_EXPORT void Init##Suffix(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t full) {    \
        ::velq::ind::Shielded<S>(t, h, [&](const ::velq::ind::HostApi& host) {                     \
            ::velq::ind::StudyFrame<S>::Init(host, full != 0);                                     \
        });                                                                                        \
    }                                                                                              \
    VELQ_EXPORT void Reset##Suffix(const TStudioCallbacks* t, VelqStudyHandle h) {                 \
        ::velq::ind::Shielded<S>(t, h, [](const ::velq::ind::HostApi& host) {                      \
            ::velq::ind::StudyFrame<S>::Reset(host);                                               \
        });                                                                                        \
    }                                                                                              \
    VELQ_EXPORT void CalcMany##Suffix(const TStudioCallbacks* t, VelqStudyHandle h) {              \
        ::velq::ind::Shielded<S>(t, h, [](const ::velq::ind::HostApi& host) {                      \
            ::velq::ind::StudyFrame<S>::CalcMany(host);                                            \
        });                                                                                        \
    }                                                                                              \
    VELQ_EXPORT void Calc##Suffix(const TStudioCallbacks* t, VelqStudyHandle h) {                  \
        ::velq::ind::Shielded<S>(t, h, [](const ::velq::ind::HostApi& host) {                      \
            ::velq::ind::StudyFrame<S>::Calc(host);                                                \
        });                                                                                        \
    }                                                                                              \
    VELQ_EXPORT void LastReCalc##Suffix(const TStudioCallbacks* t, VelqStudyHandle h) {            \
        ::velq::ind::Shielded<S>(t, h, [](const ::velq::ind::HostApi& host) {                      \
            ::velq::ind::StudyFrame<S>::LastReCalc(host);                                          \
        });                                                                                        \
    }                                                                                              \
    VELQ_EXPORT void Finalize##Suffix(const TStudioCallbacks* t, VelqStudyHandle h) {              \
        ::velq::ind::Shielded<S>(t, h, [](const ::velq::ind::HostApi& host) {                      \
            ::velq::ind::StudyFrame<S>::Finalize(host);                                            \
        });                                                                                        \
    }                                                                                              \
    VELQ_EXPORT uint8_t CheckReset##Suffix(const TStudioCallbacks* t, VelqStudyHandle h) {         \
        uint8_t ok = 0;                                                                            \
        ::velq::ind::Shielded<S>(t, h, [&](const ::velq::ind::HostApi& host) {                     \
            ok = ::velq::ind::StudyFrame<S>::CheckReset(host) ? 1 : 0;                             \
        });                                                                                        \
        return ok;                                                                                 \
    }                                                                                              \
    }
