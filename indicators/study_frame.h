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
//               static bool Batch(Pass<State>&, first, n);  a normal pass over points
//                   first .. n - 1 with the same results as Step, its steady part through
//                   Pass::Bulk; false leaves the pass to Step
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

// Where a pass's points of one line go: a window into the host's storage (or, on a host
// without windows, the scratch arrays sent with one bulk append), filled in chunks so
// that the host's checks read values that are still in cache.
struct LineOut {
    double* x = nullptr;
    double* y = nullptr;
    std::int32_t k = 0;        // points written in the current chunk
    std::int32_t cap = 0;      // room in the current chunk
    std::int32_t next = 0;     // index of the series' next point (the chunk's first)
    std::uint32_t generation = 0;
    bool window = false;       // x and y are the host's window
    bool aligned = false;      // a window of y only: the host takes x from the input
    bool stopped = false;      // a value was not finite or the host refused: no more points
};

// Points per window: two chunks of x and y stay well inside the second-level cache.
constexpr std::int32_t kChunkPoints = 8192;

template <class State> struct Pass {
    Pass(const HostApi& h, const State& s, Scratch& scratch)
        : host(h), st(s), val(scratch.val), xs(scratch.xs), tmp(scratch.tmp), extra(scratch.extra),
          field(scratch.field), out_x(scratch.out_x), out_y(scratch.out_y) {}
    const HostApi& host;
    // The study's state for the pass, held here by value: the running sums then stay in
    // registers, where the work area (which the written values might alias, as far as the
    // compiler knows) would force a store and a load per point. Run copies it back.
    State st;
    bool recalc = false;
    std::int32_t lo = 0;      // first point held in the copied arrays
    std::vector<double>& val; // copies, when the host gives no view
    std::vector<double>& xs;
    std::vector<double>& tmp;
    std::vector<double>& extra; // study's own scratch (for example a line's own history)
    std::vector<double>* field;
    std::vector<double>* out_x; // chunks of a host without windows
    std::vector<double>* out_y;
    // Point i of the reader's values is v_[i - v_lo_]; the same for X and the letters.
    // A view of the host's storage has lo 0; a copy starts at lo.
    const double* v_ = nullptr;
    std::int32_t v_lo_ = 0;
    const double* x_ = nullptr;
    std::int32_t x_lo_ = 0;
    const double* f_[kScratchFields] = {};
    std::int32_t f_lo_[kScratchFields] = {};
    bool x_view = false; // X is the host's column itself (a line window can take it)
    double old = 0; // recalc: the reader's value of the point in the last pass
    double old_field[kScratchFields] = {}; // recalc: the letters' values in the last pass
    std::int32_t end = 0;                  // one past the last index of this pass
    bool finite = true;
    bool host_refused = false;
    LineOut outs[kMaxFrameLines];
    std::int32_t extra_lo = 0;

    double V(std::int32_t i) const { return v_[i - v_lo_]; }
    // The reader's values of points i, i + 1, ... in a row.
    const double* Vals(std::int32_t i) const { return v_ + (i - v_lo_); }
    double X(std::int32_t i) const { return x_[i - x_lo_]; }
    double F(int k, std::int32_t i) const { return f_[k][i - f_lo_[k]]; }
    // Number of input points in this pass (one past the last index).
    std::int32_t End() const { return end; }

    // Normal mode: a new point (x, y) on the line; recalc: y replaces the last point.
    void Write(int line, double x, double y) {
        // inf - inf is NaN: one test covers both values.
        const double z = (x - x) + (y - y);
        if (z != z)
            finite = false;
        if (recalc) {
            host.SetLastYValue(st.c.out[line], y);
            return;
        }
        LineOut& o = outs[line];
        // A non-finite point is never handed to the host: the line stops there and the
        // next pass recomputes from the first point.
        if (o.stopped || z != z) {
            o.stopped = true;
            return;
        }
        if ((o.k == o.cap || o.aligned) && !NextChunk(line))
            return;
        o.x[o.k] = x;
        o.y[o.k] = y;
        ++o.k;
    }

    // Normal mode, the steady part of a pass: y = value(i) for points from .. to - 1,
    // each written on the line with the input's x. value keeps its running sums in the
    // caller's locals; the loop has no test per point, each chunk is checked once.
    template <class Value> void Bulk(int line, std::int32_t from, std::int32_t to, Value&& value) {
        if (x_view && host.HasLineWindows()) {
            BulkAligned(line, from, to, value);
            return;
        }
        LineOut& o = outs[line];
        const double* xs_data = x_;
        const std::int32_t xs_lo = x_lo_;
        std::int32_t i = from;
        while (i < to && !o.stopped) {
            if ((o.k == o.cap || o.aligned) && !NextChunk(line))
                return;
            const std::int32_t m = std::min(to - i, o.cap - o.k);
            double* __restrict xo = o.x + o.k;
            double* __restrict yo = o.y + o.k;
            for (std::int32_t j = 0; j < m; ++j) {
                yo[j] = value(i + j);
                xo[j] = xs_data[i + j - xs_lo];
            }
            i += m;
            Accept(o, FiniteRun(yo, m, xo), m);
        }
    }

    // The same through windows of y only: the host copies the input's x itself.
    template <class Value>
    void BulkAligned(int line, std::int32_t from, std::int32_t to, Value& value) {
        LineOut& o = outs[line];
        std::int32_t i = from;
        while (i < to && !o.stopped) {
            if ((o.k == o.cap || !o.aligned) &&
                !NextAlignedChunk(line, i, std::min(kChunkPoints, to - i)))
                return;
            const std::int32_t m = std::min(to - i, o.cap - o.k);
            double* __restrict yo = o.y + o.k;
            for (std::int32_t j = 0; j < m; ++j)
                yo[j] = value(i + j);
            i += m;
            Accept(o, FiniteRun(yo, m, nullptr), m);
        }
    }

    // Commits what the line holds and opens a window of y only for its next `cap` points,
    // their x taken from input point `input_first` on; false when the line stops (refused).
    bool NextAlignedChunk(int line, std::int32_t input_first, std::int32_t cap) {
        if (!Commit(line))
            return false;
        LineOut& o = outs[line];
        VelqWriteWindow w{};
        if (host.OpenLineWindow(st.c.out[line], o.next, o.next + cap, st.c.input_slot,
                                input_first, &w) != cap ||
            w.y == nullptr) {
            Refused(line);
            return false;
        }
        o.x = nullptr;
        o.y = w.y;
        o.generation = w.generation;
        o.window = true;
        o.aligned = true;
        o.cap = cap;
        return true;
    }

    // How many of the first m values (and x values, when given) are finite before the
    // first one that is not; one branch-free pass in the usual case of all finite.
    static std::int32_t FiniteRun(const double* y, std::int32_t m, const double* x) {
        constexpr std::uint64_t kExponent = 0x7FF0'0000'0000'0000ull;
        std::uint64_t bad = 0;
        for (std::int32_t j = 0; j < m; ++j) {
            std::uint64_t by;
            std::memcpy(&by, &y[j], sizeof by);
            bad |= static_cast<std::uint64_t>((by & kExponent) == kExponent);
            if (x != nullptr) {
                std::uint64_t bx;
                std::memcpy(&bx, &x[j], sizeof bx);
                bad |= static_cast<std::uint64_t>((bx & kExponent) == kExponent);
            }
        }
        if (bad == 0)
            return m;
        std::int32_t good = 0;
        while (good < m && (y[good] - y[good]) == 0 && (x == nullptr || (x[good] - x[good]) == 0))
            ++good;
        return good;
    }

    // Takes the first good points of a run of m; a value that is not finite stops the
    // line there, as Write does.
    void Accept(LineOut& o, std::int32_t good, std::int32_t m) {
        o.k += good;
        if (good < m) {
            finite = false;
            o.stopped = true;
        }
    }

    // Hands the current chunk to the host and makes room for the next one.
    bool NextChunk(int line) {
        LineOut& o = outs[line];
        if (!Commit(line))
            return false;
        const std::int32_t from = o.next;
        if (host.HasWindows()) {
            VelqWriteWindow w{};
            if (host.OpenSeriesWindow(st.c.out[line], from, from + kChunkPoints, &w) !=
                kChunkPoints) {
                Refused(line);
                return false;
            }
            o.x = w.x;
            o.y = w.y;
            o.generation = w.generation;
            o.window = true;
            o.aligned = false;
        } else {
            out_x[line].resize(kChunkPoints);
            out_y[line].resize(kChunkPoints);
            o.x = out_x[line].data();
            o.y = out_y[line].data();
            o.window = false;
            o.aligned = false;
        }
        o.cap = kChunkPoints;
        return true;
    }

    bool Commit(int line) {
        LineOut& o = outs[line];
        if (o.cap == 0)
            return true;
        const bool ok =
            o.aligned  ? host.CommitLineWindow(st.c.out[line], o.generation, o.k) == o.k
            : o.window ? host.CommitSeriesWindow(st.c.out[line], o.generation, o.k) == o.k
                       : host.AppendXY(st.c.out[line], o.x, o.y, o.k);
        o.next += o.k;
        o.k = 0;
        o.cap = 0;
        if (!ok)
            Refused(line);
        return ok;
    }

    void Refused(int line) {
        outs[line].stopped = true;
        host_refused = true;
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

    // The values of one field for points lo .. n - 1: a view of the host's storage when
    // it gives one, else a copy. False on a host error.
    static bool Column(const HostApi& host, std::int32_t slot, const char* letter, std::int32_t lo,
                       std::int32_t n, std::vector<double>& copy, const double*& data,
                       std::int32_t& data_lo, bool* is_view = nullptr) {
        VelqSeriesView view{};
        if (host.View(slot, letter, view) && view.stride == 1 && view.count >= n) {
            data = view.data;
            data_lo = 0;
            if (is_view != nullptr)
                *is_view = true;
            return true;
        }
        if (!host.Values(slot, letter, lo, n - lo, copy))
            return false;
        data = copy.data();
        data_lo = lo;
        return true;
    }

    // Steps over points first .. n - 1 in normal mode, or the last point in recalc mode.
    static void Run(const HostApi& host, State& area, std::int32_t first, std::int32_t n,
                    bool recalc) {
        ScratchLease lease;
        Pass<State> pass(host, area, lease.Get());
        State& st = pass.st;
        pass.recalc = recalc;
        const std::int64_t back = static_cast<std::int64_t>(first) - S::Lookback(st);
        pass.lo = back < 0 ? 0 : static_cast<std::int32_t>(back);
        pass.end = n;
        constexpr bool kReader = !requires {
            S::kNoReader;
        };
        if constexpr (kReader) {
            const char* letter = ReaderLetter(st.c.source.reader);
            if (letter != nullptr) {
                if (!Column(host, st.c.input_slot, letter, pass.lo, n, pass.val, pass.v_,
                            pass.v_lo_))
                    return;
            } else {
                if (!LoadValues(host, st.c.input_slot, st.c.source.reader, pass.lo, n, pass.val,
                                pass.tmp))
                    return;
                pass.v_ = pass.val.data();
                pass.v_lo_ = pass.lo;
            }
        }
        if (!Column(host, st.c.input_slot, "X", pass.lo, n, pass.xs, pass.x_, pass.x_lo_,
                    &pass.x_view))
            return;
        if constexpr (requires { S::kFields; }) {
            for (int k = 0; k < kScratchFields && S::kFields[k] != 0; ++k) {
                const char letter[2] = {S::kFields[k], 0};
                if (!Column(host, st.c.input_slot, letter, pass.lo, n, pass.field[k], pass.f_[k],
                            pass.f_lo_[k]))
                    return;
                if (recalc)
                    pass.old_field[k] = host.GetOldLastValue(st.c.input_slot, letter);
            }
        }
        if (recalc && kReader)
            pass.old = OldValue(host, st.c.input_slot, st.c.source.reader);
        if constexpr (requires { S::Prepare(pass); })
            S::Prepare(pass);
        if (!recalc)
            for (int k = 0; k < kLineCount; ++k) {
                const std::int32_t have = host.GetSeriesDataCount(st.c.out[k]);
                pass.outs[k].next = have > 0 ? have : 0;
            }
        bool batched = false;
        if constexpr (requires { S::Batch(pass, first, n); })
            batched = !recalc && S::Batch(pass, first, n);
        if (!batched)
            for (std::int32_t i = first; i < n; ++i)
                S::Step(pass, i);
        if (!recalc)
            for (int k = 0; k < kLineCount; ++k)
                pass.Commit(k);
        // A value that is not finite must not live on in the running sums: the next pass
        // starts again from the first point.
        if (!pass.finite || pass.host_refused || !S::Finite(st))
            st.c.rebuild = 1;
        area = st;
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
