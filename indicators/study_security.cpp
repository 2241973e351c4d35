// "SEC": the instrument's own prices. The host draws its line, candle and area series from
// the history; this study adds the percentage view (written over the history), the
// point-and-figure columns and the line at the previous reference price.
#include "indicators/frame_math.h"
#include "indicators/host_api.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace velq::ind {
namespace {

constexpr std::uint32_t kSecurityTag = 0x53454331; // "SEC1"
// A box size below this is treated as unset, and AutoBox replaces it before any column is drawn.
constexpr double kMinBox = 0.0005;

// Lives in the host's work area and is recognised by tag. It carries the percentage base, the
// point-and-figure column and the reference line between calls.
struct SecurityState {
    std::uint32_t tag;
    std::int32_t count;          // next point of the history to process
    std::int32_t representation; // 0 absolute, 1 percentage
    std::int32_t ref_points;     // points on the reference line (0, 1, 2)
    // The price height of one box. reversal_price is always reversal * box.
    double box;
    double reversal_price;
    double level; // price level reached by the current column
    // The number of boxes against the column that opens a new one, taken from "ReversalAmount".
    std::int32_t reversal;
    // The boxes the last processed point added, or 0 when it added none.
    std::int32_t last_move;
    // The boxes in the current column, held at or below 1000000000.
    std::int32_t column_boxes;
    std::uint8_t rising;
    // Set by a reset. The first percentage point then reads the base and clears the flag.
    std::uint8_t base_pending;
    double base;
    double reference;
    std::int32_t pf_slot;
    std::int32_t ref_slot;
};

// Returns null when the host has no work area or the tag is not this study's. Every entry point
// then does nothing.
SecurityState* Fetch(const HostApi& host) {
    auto* st = static_cast<SecurityState*>(host.GetWorkArea());
    return st != nullptr && st->tag == kSecurityTag ? st : nullptr;
}

double Close(const HostApi& host, std::int32_t i) {
    return host.GetValue(0, "C", i);
}

// Adds boxes to a column count without overflowing it.
std::int32_t AddBoxes(std::int32_t boxes, std::int32_t more) {
    const std::int64_t sum = static_cast<std::int64_t>(boxes) + more;
    // The sum is taken in 64 bits before the cap. For example, 999999999 + 5 gives 1000000000
    // instead of wrapping.
    return sum > 1000000000 ? 1000000000 : static_cast<std::int32_t>(sum);
}

// Boxes between two levels, kept inside what a column count can hold.
std::int32_t BoxCount(double span, double box) {
    const double k = std::trunc(span / box);
    // The negated test also catches NaN from a NaN span or box, and returns 0 boxes for it.
    if (!(k > 0))
        return 0;
    return k > 1e9 ? 1000000000 : static_cast<std::int32_t>(k);
}

void AutoBox(const HostApi& host, SecurityState& st, std::int32_t i) {
    double box = 1;
    // For i > 0 the box is 5% of the first close plus 2.5% of the close before i. With closes of
    // 100 and 80 that is 5 + 2 = 7. At i == 0 it stays 1.
    if (i > 0)
        box = Close(host, 0) * 5 / 100 + Close(host, i - 1) * 5 / 100 / 2;
    // Zero or negative closes would give a box that divides by zero or never grows.
    if (!(box >= kMinBox) || !std::isfinite(box))
        box = 1;
    // The state, the reversal price, the host's box size and the "BoxSize" parameter are all set
    // from the same value.
    st.box = box;
    st.reversal_price = st.reversal * box;
    host.SetBoxSizeGr(st.pf_slot, st.box, st.reversal);
    host.SetParamDouble("BoxSize", st.box);
}

// Boxes that fit while c stays beyond level + k * step (SameValue counts as reached).
std::int32_t BoxesTowards(double level, double c, double step) {
    // The truncated ratio is only a starting guess, and the two loops correct its rounding. With
    // level 100, c 103 and step 1, k starts at 3, but 103 is not beyond 103, so k becomes 2.
    std::int32_t k = BoxCount(std::fabs(c - level), std::fabs(step));
    auto beyond = [&](std::int32_t m) {
        const double next = level + m * step;
        return (step > 0 ? c > next : c < next) && !SameValue(next, c);
    };
    while (k > 0 && !beyond(k))
        --k;
    // The upper bound stops the count at the same cap that AddBoxes and BoxCount use.
    while (k < 1000000000 && beyond(k + 1))
        ++k;
    return k;
}

void PointAndFigure(const HostApi& host, SecurityState& st, std::int32_t i, double c) {
    if (st.box < kMinBox)
        AutoBox(host, st, i);
    const double b = st.box;
    const double r = st.reversal_price;
    // The first point opens a rising column of one box, with its level floored to a multiple of b.
    // For example, c = 103.7 with b = 2 gives level 102.
    if (i == 0) {
        st.last_move = st.column_boxes = 1;
        st.level = std::trunc(c / b) * b;
        st.rising = 1;
        host.AddColumnGr(st.pf_slot, host.GetValue(0, "X", i), c, 1);
        return;
    }
    const double dir = st.rising ? 1.0 : -1.0;
    const double ahead = st.level + dir * b;
    // Continuation means c lies past one box beyond the level in the column's direction and is not
    // SameValue to it. The column is then extended by the boxes reached.
    if ((st.rising ? c > ahead : c < ahead) && !SameValue(ahead, c)) {
        st.last_move = BoxesTowards(st.level, c, dir * b);
        st.level += dir * st.last_move * b;
        st.column_boxes = AddBoxes(st.column_boxes, st.last_move);
        host.AddColumnValueGr(st.pf_slot, c, st.last_move);
        return;
    }
    // A reversal needs c past reversal_price against the column. Rising with level 110, b = 1 and
    // reversal 3, turn is 107. A close of 106.5 gives n = 3 and opens a falling column at 107.
    const double turn = st.level - dir * r;
    if ((st.rising ? c < turn : c > turn) && !SameValue(turn, c)) {
        const std::int32_t n = BoxCount(std::fabs(st.level - c), b);
        st.last_move = n;
        // A reversal span shorter than one box leaves the column and level as they were.
        if (n < 1)
            return;
        st.level -= dir * n * b;
        st.column_boxes = n;
        st.rising = st.rising ? 0 : 1;
        host.AddColumnGr(st.pf_slot, host.GetValue(0, "X", i), c, n);
        return;
    }
    // No box is reached either way, so nothing is sent to the host.
    st.last_move = 0;
}

double Percent(const SecurityState& st, double x) {
    // A zero base gives 100. Otherwise the result is the percent change from the base: base 50 and
    // x 55 give 10.
    return IsZero(st.base) ? 100 : x * 100 / st.base - 100;
}

void PercentPoint(const HostApi& host, SecurityState& st, std::int32_t i, bool recalc) {
    // In percentage mode the count advances here and nowhere else. A recalc rewrites point i
    // without advancing it.
    if (!recalc)
        ++st.count;
    if (st.base_pending) {
        // The base is read once per reset, from point 0's Y. The reference is turned into percent
        // at the same moment, so both share one base.
        st.base = host.GetValue(0, "Y", 0);
        st.base_pending = 0;
        if (st.representation == 1)
            st.reference = Percent(st, st.reference);
    }
    static const char* const kFields[] = {"Y", "O", "H", "L", "C"};
    // All five fields of point i in series 0 are overwritten with their percent values.
    for (const char* field : kFields)
        host.SetValuesSerie(0, -1.0, Percent(st, host.GetValue(0, field, i)), field, i);
}

void Reference(const HostApi& host, SecurityState& st, std::int32_t i) {
    // In percentage mode, nothing is drawn until the base is known, because the reference would
    // still be absolute.
    if (st.representation == 1 && st.base_pending)
        return;
    // With two points in place, only the second point's x moves to point i. The line always spans
    // from point 0 to the latest point at one reference level.
    if (st.ref_points >= 2) {
        host.SetXYValue(st.ref_slot, host.GetValue(0, "X", i), st.reference, 1);
    } else {
        if (st.ref_points == 0) {
            host.AddXYValue(st.ref_slot, host.GetValue(0, "X", 0), st.reference);
            st.ref_points = 1;
        }
        if (st.ref_points == 1 && i > 0) {
            host.AddXYValue(st.ref_slot, host.GetValue(0, "X", i), st.reference);
            st.ref_points = 2;
        }
    }
    // In absolute mode this also advances the count past i.
    if (st.representation != 1)
        st.count = i + 1;
}

template <class Body>
void Shield(const TStudioCallbacks* t, VelqStudyHandle h, Body&& body) noexcept {
    if (t == nullptr)
        return;
    HostApi host(t, h);
    try {
        body(host);
    } catch (...) {
        // Half-done point-and-figure state: the next full pass rebuilds it.
    }
}

} // namespace
} // namespace velq::ind

using velq::ind::HostApi;
using velq::ind::SecurityState;

extern "C" {

VELQ_EXPORT void InitSecurity(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t) {
    velq::ind::Shield(t, h, [](const HostApi& host) {
        auto* st = static_cast<SecurityState*>(host.DimWorkArea(sizeof(SecurityState)));
        if (st == nullptr)
            return;
        // The area is zeroed only when the tag is missing, so an Init over an existing area keeps
        // its state. pf_slot is looked up again every time.
        if (st->tag != velq::ind::kSecurityTag) {
            std::memset(static_cast<void*>(st), 0, sizeof *st);
            st->tag = velq::ind::kSecurityTag;
        }
        st->pf_slot = host.GetSeriesData("PointFigure");
    });
}

// Starts the history again from point 0 with the base pending, and clears the series and the
// point-and-figure data. A "BoxSize" below kMinBox is left for AutoBox at the next calculation.
VELQ_EXPORT void ResetSecurity(const TStudioCallbacks* t, VelqStudyHandle h) {
    velq::ind::Shield(t, h, [](const HostApi& host) {
        SecurityState* st = velq::ind::Fetch(host);
        if (st == nullptr)
            return;
        st->count = 0;
        st->representation = host.GetParamInteger("ShowValue");
        st->base_pending = 1;
        host.SetCombineAxis(st->representation == 1);
        host.SeriesDataClear(nullptr);
        host.SeriesDataClear("PointFigure");
        st->box = host.GetParamDouble("BoxSize");
        st->reversal = host.GetParamInteger("ReversalAmount");
        host.SetBoxSizeGr(st->pf_slot, st->box, st->reversal);
        st->last_move = st->column_boxes = 0;
        st->reversal_price = st->reversal * st->box;
    });
}

VELQ_EXPORT void ResetSecurityRifPrec(const TStudioCallbacks* t, VelqStudyHandle h) {
    velq::ind::Shield(t, h, [](const HostApi& host) {
        SecurityState* st = velq::ind::Fetch(host);
        if (st == nullptr)
            return;
        // Resetting ref_points makes the next Reference call lay down both line points again, at
        // the reference just reloaded from the host.
        st->ref_points = 0;
        st->ref_slot = host.GetSeriesData("RIFPREC");
        host.GetRifPrec(&st->reference);
        host.SeriesDataClear("RIFPREC");
    });
}

// Processes every point from count to the last one in a single call. AutoBox sizes the box from
// the last point, and the reference line is drawn only at that point.
VELQ_EXPORT void CalcManySecurity(const TStudioCallbacks* t, VelqStudyHandle h) {
    velq::ind::Shield(t, h, [](const HostApi& host) {
        SecurityState* st = velq::ind::Fetch(host);
        if (st == nullptr)
            return;
        const std::int32_t n = host.GetSeriesDataCount(0);
        const std::int32_t last = n - 1;
        if (last < st->count)
            return;
        if (st->box < velq::ind::kMinBox)
            velq::ind::AutoBox(host, *st, last);
        std::vector<double> closes;
        // The closes are read in one call. If that fails, nothing is processed and count stays put
        // for a later pass.
        if (!host.Values(0, "C", st->count, n - st->count, closes))
            return;
        const std::int32_t first = st->count;
        for (std::int32_t i = first; i <= last; ++i) {
            if (st->representation == 1)
                velq::ind::PercentPoint(host, *st, i, false);
            velq::ind::PointAndFigure(host, *st, i, closes[static_cast<std::size_t>(i - first)]);
        }
        if (last > 0)
            velq::ind::Reference(host, *st, last);
        if (st->representation != 1)
            st->count = last + 1;
    });
}

// Handles the single point at index count: columns first, then the reference line, then the
// percentage values, which advance the count.
VELQ_EXPORT void CalcSecurity(const TStudioCallbacks* t, VelqStudyHandle h) {
    velq::ind::Shield(t, h, [](const HostApi& host) {
        SecurityState* st = velq::ind::Fetch(host);
        if (st == nullptr)
            return;
        const std::int32_t i = st->count;
        if (i >= host.GetSeriesDataCount(0))
            return;
        if (st->box < velq::ind::kMinBox)
            velq::ind::AutoBox(host, *st, i);
        velq::ind::PointAndFigure(host, *st, i, velq::ind::Close(host, i));
        if (i > 0)
            velq::ind::Reference(host, *st, i);
        if (st->representation == 1)
            velq::ind::PercentPoint(host, *st, i, false);
        else
            st->count = i + 1;
    });
}

// Re-applies the last counted point with its new close. count is left unchanged, because
// PercentPoint runs with recalc set.
VELQ_EXPORT void LastRecalcSecurity(const TStudioCallbacks* t, VelqStudyHandle h) {
    velq::ind::Shield(t, h, [](const HostApi& host) {
        SecurityState* st = velq::ind::Fetch(host);
        if (st == nullptr || st->count <= 0)
            return;
        const std::int32_t i = st->count - 1;
        if (i == 0) {
            // The only column is rebuilt from the new close rather than added twice.
            host.SeriesDataClear("PointFigure");
        }
        velq::ind::PointAndFigure(host, *st, i, velq::ind::Close(host, i));
        if (st->representation == 1)
            velq::ind::PercentPoint(host, *st, i, true);
    });
}

} // extern "C"
