#pragma once
// Pieces the studies' batch forms share: the steady state of a moving average over a
// block, a line whose points take their x from an earlier input point, and a per-thread
// block buffer. Each reproduces the per-point arithmetic of Step exactly, so a batch pass
// and a point-by-point one give the same values.
#include "indicators/media_mobile.h"
#include "indicators/study_frame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velq::ind {

// Points a batch form computes before handing them to the host: a block of values per
// line stays in the first-level cache next to the input it came from.
constexpr std::int32_t kBatchBlock = 2048;

// Room for `lines` blocks of kBatchBlock values, kept per thread between passes.
inline double* BatchBlocks(int lines) {
    thread_local std::vector<double> blocks;
    const std::size_t need = static_cast<std::size_t>(lines) * kBatchBlock;
    if (blocks.size() < need)
        blocks.resize(need);
    return blocks.data();
}

// The first point index from which TMediaMobile::Next takes the same branch at every
// point (no seed, no warm-up): the steady part a loop can run without tests. -1 for a
// kind that computes nothing.
inline std::int32_t MaSteadyFrom(const TMediaMobile& ma) {
    switch (ma.kind) {
    case kMaSimple:
    case kMaWeighted:
        return ma.n;
    case kMaExponential:
        return 1;
    case kMaTriangular:
        return ma.n + 1;
    default:
        return -1;
    }
}

// TMediaMobile::Next for points from .. to - 1 (all at or after MaSteadyFrom), the values
// given by at(j), the averages into out[0 .. to - from). The running sums live in locals
// and go back into ma at the end.
template <class At>
void MaSteady(TMediaMobile& ma, const At& at, std::int32_t from, std::int32_t to, double* out) {
    switch (ma.kind) {
    case kMaSimple: {
        double s = ma.s;
        const std::int32_t n = ma.n;
        const double inv = TMediaMobile::Inverse(n);
        for (std::int32_t a = from; a < to; ++a) {
            s += at(a);
            s -= at(a - n);
            out[a - from] = s * inv;
        }
        ma.s = s;
        break;
    }
    case kMaExponential: {
        double e = ma.e;
        const double k = EmaFactor(ma.n);
        for (std::int32_t a = from; a < to; ++a) {
            e = at(a) * k + (1 - k) * e;
            out[a - from] = e;
        }
        ma.e = e;
        break;
    }
    case kMaTriangular: {
        double s = ma.s, t = ma.t, r = ma.r;
        const std::int32_t n1 = ma.n1, n2 = ma.n2;
        const double inv1 = TMediaMobile::Inverse(n1), inv2 = TMediaMobile::Inverse(n2);
        for (std::int32_t a = from; a < to; ++a) {
            s += at(a);
            s -= at(a - n1);
            t += s * inv1;
            r += at(a - n2) - at(a - n2 - n1);
            t -= r * inv1;
            out[a - from] = t * inv2;
        }
        ma.s = s;
        ma.t = t;
        ma.r = r;
        break;
    }
    case kMaWeighted: {
        double s = ma.s, w = ma.w;
        const double n = ma.n;
        const double d = ma.d;
        const std::int32_t len = ma.n;
        for (std::int32_t a = from; a < to; ++a) {
            const double x = at(a);
            w = w - s + n * x;
            s = s + x - at(a - len);
            out[a - from] = w / d;
        }
        ma.s = s;
        ma.w = w;
        break;
    }
    default:
        break;
    }
}

// Pass::Bulk for a line drawn `shift` points behind the point it is computed at: point a
// gets the x of input point a - shift. With line windows the host copies those x itself.
template <class State, class Value>
void BulkShifted(Pass<State>& p, int line, std::int32_t from, std::int32_t to,
                 std::int32_t shift, Value&& value) {
    if (shift == 0) {
        p.Bulk(line, from, to, value);
        return;
    }
    LineOut& o = p.outs[line];
    const bool aligned = p.x_view && p.host.HasLineWindows();
    std::int32_t i = from;
    while (i < to && !o.stopped) {
        if (aligned) {
            if ((o.k == o.cap || !o.aligned) &&
                !p.NextAlignedChunk(line, i - shift, std::min(kChunkPoints, to - i)))
                return;
        } else if ((o.k == o.cap || o.aligned) && !p.NextChunk(line)) {
            return;
        }
        const std::int32_t m = std::min(to - i, o.cap - o.k);
        double* __restrict yo = o.y + o.k;
        for (std::int32_t j = 0; j < m; ++j)
            yo[j] = value(i + j);
        if (aligned) {
            p.Accept(o, Pass<State>::FiniteRun(yo, m, nullptr), m);
        } else {
            double* __restrict xo = o.x + o.k;
            for (std::int32_t j = 0; j < m; ++j)
                xo[j] = p.X(i + j - shift);
            p.Accept(o, Pass<State>::FiniteRun(yo, m, xo), m);
        }
        i += m;
    }
}

} // namespace velq::ind
