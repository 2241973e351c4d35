// "BOL": bands m standard deviations around the simple average; the deviation is measured
// around the average of the chosen kind (the same average with the default kind).
#include "indicators/media_mobile.h"
#include "indicators/study_frame.h"

#include <algorithm>
#include <cmath>

namespace velq::ind {
namespace {

// Sum of (v - a)^2 over n values, in four independent partial sums so the additions do
// not wait on each other.
double SquaredDeviation(const double* v, std::int32_t n, double a) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const double e0 = v[j] - a, e1 = v[j + 1] - a, e2 = v[j + 2] - a, e3 = v[j + 3] - a;
        s0 += e0 * e0;
        s1 += e1 * e1;
        s2 += e2 * e2;
        s3 += e3 * e3;
    }
    for (; j < n; ++j) {
        const double e = v[j] - a;
        s0 += e * e;
    }
    return (s0 + s1) + (s2 + s3);
}

struct Bollinger {
    struct State {
        CommonState c;
        std::int32_t period;
        double multiplier;
        std::int32_t kind;
        double typed_last;  // A
        double simple_last; // B
        TMediaMobile typed;
        TMediaMobile simple;
    };
    static constexpr std::uint32_t kTag = 0x424F4C31; // "BOL1"
    static constexpr const char* kLines[] = {"Upper", "Lower", "Middle"};
    enum { kUpper = 0, kLower = 1, kMiddle = 2 };

    static void Reset(const HostApi& host, State& st) {
        st.period = host.GetParamInteger("Periodo");
        st.multiplier = host.GetParamDouble("Periodo2");
        st.kind = host.GetParamInteger("TipoMediaMobile");
        st.c.source = SelectSource(host.GetDataSourceValue("BaseDati"));
        st.typed.Configure(st.period, st.kind);
        st.simple.Configure(st.period, kMaSimple);
        st.typed_last = st.simple_last = 0;
    }

    static std::int32_t Lookback(const State& st) {
        return std::max(st.typed.Lookback(), st.simple.Lookback());
    }

    static void Step(Pass<State>& p, std::int32_t i) {
        State& st = p.st;
        const std::int32_t count = ++st.c.count;
        const double v = p.V(i);
        auto at = [&p](std::int32_t j) { return p.V(j); };
        const double a = p.recalc ? st.typed.Recalc(i, v, p.old) : st.typed.Next(i, v, at);
        const double b = p.recalc ? st.simple.Recalc(i, v, p.old) : st.simple.Next(i, v, at);
        st.typed_last = a;
        st.simple_last = b;
        const std::int32_t n = st.simple.n;
        if (count < n)
            return;
        const double d = SquaredDeviation(p.Vals(i - n + 1), n, a);
        const double sigma = std::sqrt(d / n);
        const double x = p.X(i);
        p.Write(kMiddle, x, b);
        p.Write(kUpper, x, b + st.multiplier * sigma);
        p.Write(kLower, x, b - st.multiplier * sigma);
    }

    // With the default kind both averages are the same simple one: the steady part goes in
    // blocks, the middle line first (keeping each point's deviation), then the two bands,
    // each line through its own windows. Step's arithmetic, so Step's results.
    static bool Batch(Pass<State>& p, std::int32_t first, std::int32_t end) {
        State& st = p.st;
        if (st.typed.kind != kMaSimple)
            return false;
        const std::int32_t n = st.simple.n;
        std::int32_t i = first;
        for (; i < end && i < n; ++i)
            Step(p, i);
        if (i >= end)
            return true;
        constexpr std::int32_t kBlock = 4096;
        p.extra.resize(2 * kBlock);
        double* mid = p.extra.data();
        double* sig = mid + kBlock;
        const double inv = TMediaMobile::Inverse(n);
        const double m = st.multiplier;
        double sum = st.simple.s;
        double last = st.simple_last;
        while (i < end) {
            const std::int32_t stop = std::min(end, i + kBlock);
            const double* v = p.Vals(i - n);
            const std::int32_t base = i - n;
            const std::int32_t block = i;
            // The block's values first, so that a line the host stops leaves the other
            // two with theirs.
            for (std::int32_t a = i; a < stop; ++a) {
                sum += v[a - base];
                sum -= v[a - n - base];
                const double b = sum * inv;
                const double d = SquaredDeviation(v + (a - n + 1 - base), n, b);
                mid[a - block] = b;
                sig[a - block] = std::sqrt(d / n);
            }
            last = mid[stop - 1 - block];
            p.Bulk(kMiddle, i, stop, [&](std::int32_t a) { return mid[a - block]; });
            p.Bulk(kUpper, i, stop,
                   [&](std::int32_t a) { return mid[a - block] + m * sig[a - block]; });
            p.Bulk(kLower, i, stop,
                   [&](std::int32_t a) { return mid[a - block] - m * sig[a - block]; });
            i = stop;
        }
        st.typed.s = st.simple.s = sum;
        st.typed_last = st.simple_last = last;
        st.c.count = end;
        return true;
    }

    static bool Finite(const State& st) {
        return st.typed.Finite() && st.simple.Finite() && std::isfinite(st.multiplier);
    }
};

} // namespace
} // namespace velq::ind

VELQ_STUDY_EXPORTS(BB, velq::ind::Bollinger)
