// The drawing tools fed arbitrary parameters, axes, pointer positions and host answers
// (the values of a chart file another program wrote, a degenerate pane, a zoom that leaves
// one pixel): no entry point may crash, divide its way into undefined conversions (the
// sanitizer aborts on a non-finite value turned into an int) or draw outside the numbers
// the host can take.
#include "drawtools/horizontal_line.h"
#include "drawtools/two_point_tool.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using namespace velq::draw;

// Cursor over the fuzzer's bytes. The rig setup and every host callback below read from it through
// g_in, so the callbacks' answers are interleaved with the tool's inputs in call order.
struct Stream {
    const std::uint8_t* p;
    std::size_t n;
    // One tag byte picks the kind of value by tag % 8: NaN, an infinity, -1, 0, or a raw double.
    // Tag 9 gives 9 % 8 = 1 and 9 % 16 = 9, so it yields -infinity. An empty stream returns -1
    // without consuming anything.
    double Real() {
        if (n < 1)
            return -1;
        const std::uint8_t tag = *p++;
        --n;
        switch (tag % 8) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return tag % 16 < 8 ? std::numeric_limits<double>::infinity()
                                : -std::numeric_limits<double>::infinity();
        case 2:
            return -1;
        case 3:
            return 0;
        // Up to eight following bytes are copied into the double's storage. With fewer left, only
        // that many bytes are filled and the rest stay zero.
        default: {
            double v = 0;
            const std::size_t k = n < sizeof v ? n : sizeof v;
            std::memcpy(&v, p, k);
            p += k;
            n -= k;
            return v;
        }
        }
    }
    // A non-finite value becomes 0. A finite one keeps its sign and is reduced below 4096 in
    // magnitude before truncation, so 5000.7 gives 904 and -1 stays -1.
    std::int32_t Int() {
        const double v = Real();
        return std::isfinite(v) ? static_cast<std::int32_t>(std::fmod(v, 4096.0)) : 0;
    }
};

// Set at the start of each input, so the callbacks read the current stream.
Stream* g_in = nullptr;
// Work area handed out by Dim. g_area_size stays 0 until a Dim call succeeds.
alignas(16) unsigned char g_area[4096];
std::size_t g_area_size = 0;
VelqAxisView g_x, g_y;
VelqChartView g_chart;
int g_dummy_series;

VelqStudyHandle Linked(VelqHostContext*, VelqStudyHandle, const char*, const char*) { return 0; }
std::uint8_t Activate(VelqHostContext*, VelqStudyHandle) { return 0; }
// Sizes that are zero, negative or above the 4096-byte area get null.
void* Dim(VelqHostContext*, VelqStudyHandle, std::int32_t size) {
    if (size <= 0 || static_cast<std::size_t>(size) > sizeof g_area)
        return nullptr;
    g_area_size = static_cast<std::size_t>(size);
    return g_area;
}
// The area is returned only for handle 1, the handle given to Host below, and only after Dim has
// succeeded.
void* Work(VelqHostContext*, VelqStudyHandle h) {
    return h == 1 && g_area_size != 0 ? g_area : nullptr;
}
VelqSeriesRef Series(VelqHostContext*, VelqStudyHandle, const char*) {
    return reinterpret_cast<VelqSeriesRef>(&g_dummy_series);
}
// Parameters come from the stream, so they can be NaN, infinite, negative or zero.
std::int32_t ParamInt(VelqHostContext*, VelqStudyHandle, const char*) { return g_in->Int(); }
double ParamDouble(VelqHostContext*, VelqStudyHandle, const char*) { return g_in->Real(); }
std::uint8_t ParamBool(VelqHostContext*, VelqStudyHandle, const char*) {
    return g_in->Int() & 1;
}
void SetDouble(VelqHostContext*, VelqStudyHandle, const char*, double) {}
void SetInt(VelqHostContext*, VelqStudyHandle, const char*, std::int32_t) {}
// The found point's coordinates come from the stream and may be non-finite.
std::uint8_t NearPoint(VelqHostContext*, VelqStudyHandle, const char*, const char*, double* x,
                       double* y, std::uint8_t) {
    *x = g_in->Real();
    *y = g_in->Real();
    return g_in->Int() & 1;
}
std::uint8_t StPos(VelqHostContext*, VelqStudyHandle, std::int32_t, std::int32_t, double* t,
                   double* v) {
    *t = g_in->Real();
    *v = g_in->Real();
    return g_in->Int() & 1;
}
VelqStudyHandle Nearest(VelqHostContext*, VelqStudyHandle, std::int32_t, std::int32_t,
                        const char*, VelqAxisRef* xa, VelqAxisRef* ya) {
    *xa = &g_x;
    *ya = &g_y;
    // Handle 1 is the rig's own study, so the answer is the study itself or 0.
    return g_in->Int() & 1; // itself, or none
}
double ValueX(VelqHostContext*, VelqStudyHandle, double, std::uint8_t) { return g_in->Real(); }
std::int32_t Shape(VelqHostContext*, VelqStudyHandle, std::uint8_t shape, VelqSeriesRef,
                   std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   std::int32_t, std::int32_t, std::int32_t) {
    // Shape codes above 5 abort the run, so the tools may only pass 0 to 5.
    if (shape > 5)
        std::abort();
    return 0;
}
std::int32_t Text(VelqHostContext*, VelqStudyHandle, const char* text, std::int32_t,
                  std::int32_t) {
    // Text must be non-null and strictly shorter than kTextSize.
    if (text == nullptr || std::strlen(text) >= kTextSize)
        std::abort();
    return 0;
}
void Box(VelqHostContext*, VelqStudyHandle, const char*) {}
std::uint8_t PosValues(VelqHostContext*, VelqStudyHandle, const char*, std::int32_t, std::int32_t,
                       VelqAxisRef* xa, VelqAxisRef* ya, std::uint8_t, std::uint8_t* flag) {
    *xa = &g_x;
    *ya = &g_y;
    // Two Ints are consumed: bit 1 of the first clears the flag, and bit 0 of the second decides
    // the result.
    if (g_in->Int() & 2)
        *flag = 0;
    return g_in->Int() & 1;
}
// At most size - 1 characters are copied, followed by a terminator. The full length is returned,
// so the caller can see that the fixed text was cut.
std::int32_t CopyText(VelqHostContext*, VelqStudyHandle, const char*, char* out, std::int32_t size) {
    const char* text = "descrizione lunga quanto basta per essere tagliata nel buffer dello stato";
    const std::size_t n = std::strlen(text);
    const std::size_t k = n < static_cast<std::size_t>(size - 1) ? n : static_cast<std::size_t>(size - 1);
    std::memcpy(out, text, k);
    out[k] = 0;
    return static_cast<std::int32_t>(n);
}
// "SEC1" with its terminator needs five bytes. A smaller buffer gets -1.
std::int32_t CopyPos(VelqHostContext*, VelqStudyHandle, char* out, std::int32_t size) {
    if (size < 5)
        return -1;
    std::memcpy(out, "SEC1", 5);
    return 4;
}

// Only the slots listed are filled. Every other slot stays zero from the value initialisation.
TStudioCallbacks MakeTable() {
    TStudioCallbacks t{};
    t.AbiVersion = VELQ_STUDY_ABI_VERSION;
    t.SlotCount = VELQ_CALLBACK_SLOTS;
    t.CreateLinkedStudio.fn = Linked;
    t.ActivateStudio.fn = Activate;
    t.DimWorkArea.fn = Dim;
    t.GetWorkArea.fn = Work;
    t.GetObjSeriesData.fn = Series;
    t.GetParamInteger.fn = ParamInt;
    t.GetParamDouble.fn = ParamDouble;
    t.GetParamBoolean.fn = ParamBool;
    t.SetParamDouble.fn = SetDouble;
    t.SetParamInteger.fn = SetInt;
    t.FindNearPoint.fn = NearPoint;
    t.FindNearestPointStPos.fn = StPos;
    t.FindNearestStudio.fn = Nearest;
    t.GetValueX.fn = ValueX;
    t.DrawShapeGr.fn = Shape;
    t.WriteText.fn = Text;
    t.MsgBox.fn = Box;
    t.GetPosValuesGr.fn = PosValues;
    t.CopyParamText.fn = CopyText;
    t.CopyStudioPosName.fn = CopyPos;
    return t;
}

// Five reals are read in this order: minimum, maximum, the two pixel bounds, and the maximum
// offset.
void Axis(Stream& in, VelqAxisView& a, bool vertical) {
    a.minimum = in.Real();
    a.maximum = in.Real();
    a.minimum_pixel = in.Real();
    a.maximum_pixel = in.Real();
    a.maximum_offset = in.Real();
    a.vertical = vertical ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Stream in{data, size};
    g_in = &in;
    // The work area is cleared for each input, so no state from an earlier run reaches this one.
    g_area_size = 0;
    std::memset(g_area, 0, sizeof g_area);
    // Built once. The callbacks depend on the input only through g_in, so the table never needs
    // rebuilding.
    static const TStudioCallbacks table = MakeTable();
    Axis(in, g_x, false);
    Axis(in, g_y, true);
    // A braced initialiser evaluates left to right, so the four Ints are taken from the stream in
    // field order.
    g_chart = VelqChartView{in.Int(), in.Int(), in.Int(), in.Int()};
    const Host host(&table, 1);
    const Views views{&g_chart, &g_x, &g_y};
    // 3 selects the horizontal line, 2 the Fibonacci arc, 1 the parallel tool and 0 the trend
    // line. A negative Int still maps into 0 to 3 through the mask.
    const int tool = in.Int() & 3;
    if (tool == 3) {
        InitHorizontal(host);
        HorizontalState* s = HorizontalOf(host);
        if (s == nullptr)
            std::abort();
        ResetHorizontal(host, *s);
        MouseUpHorizontal(host, *s, in.Int(), in.Int());
        DrawModifyHorizontal(host, *s, views, in.Int(), in.Int());
        DrawHorizontal(host, *s, views);
        const double d = DistHorizontal(*s, in.Int(), views);
        // Infinite distances are accepted; only NaN aborts.
        if (std::isnan(d))
            std::abort();
        return 0;
    }
    InitTwoPoint(host, in.Int() & 1);
    TwoPointState* s = TwoPointOf(host);
    if (s == nullptr)
        std::abort();
    const Painter painter = tool == 2 ? Painter::kFibonacciArc : Painter::kTrendLine;
    const bool t = in.Int() & 1;
    ResetTwoPoint(host, *s, t, in.Int() & 1, painter);
    // Each step reads x, y and an operation. Once the stream is exhausted mid-step, the remaining
    // Ints read -1, which selects operation 7, the distance check.
    while (in.n > 0) {
        const int x = in.Int(), y = in.Int();
        switch (in.Int() & 7) {
        case 0:
            (tool == 1 ? MouseDownParallel : MouseDownTrend)(host, *s, t, x, y);
            break;
        case 1:
            (tool == 1 ? MouseUpParallel : MouseUpTrend)(host, *s, t, x, y);
            break;
        case 2:
            if (tool == 1)
                DrawModifyParallel(host, *s, t, views, x, y);
            else
                DrawModifyTrend(host, *s, t, views, x, y);
            break;
        case 3:
            // Drawing gets the opposite of t from the value used by the other calls.
            DrawTwoPoint(host, *s, !t, views);
            break;
        case 4:
            ResetTwoPoint(host, *s, t, true, painter);
            break;
        default: {
            const double d = painter == Painter::kFibonacciArc ? DistArc(*s, x, y, views)
                                                               : DistTrend(*s, x, y, views);
            if (std::isnan(d))
                std::abort();
        }
        }
        // After every operation the number of placed points must stay between 0 and 2.
        if (s->points_set < 0 || s->points_set > 2)
            std::abort();
    }
    return 0;
}
