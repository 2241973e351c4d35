// A study that writes through the zero-copy slots, well or in one of the ways a faulty
// plug-in can: its text parameter "Modo" picks the behaviour of CalcMany. The output is
// twice the input's "Y", with the input's x. Built against several versions of the
// contract (PROBE_CODE names each build); the modes "line-..." use the line windows of
// version 4.
#include "plugin-contract/velq_study_abi.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

template <std::size_t N> void Put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

#define CALL(t, name, ...) (t)->name.fn((t)->name.context, __VA_ARGS__)

bool Is(const char* mode, const char* what) {
    return mode != nullptr && std::strcmp(mode, what) == 0;
}

#ifndef PROBE_CODE
#define PROBE_CODE "WPR"
#endif

#if VELQ_STUDY_ABI_VERSION >= 4
// The modes "line-...": the output written through a window of y only.
void LineWindowModes(const TStudioCallbacks* t, VelqStudyHandle h, const char* mode, int32_t in,
                     int32_t out, const VelqSeriesView& ys) {
    const int32_t n = ys.count;
    VelqWriteWindow w{};
    if (Is(mode, "line-bad")) {
        CALL(t, OpenLineWindow, h, out, 0, n + 1, in, 0, &w);  // more points than the input
        CALL(t, OpenLineWindow, h, out, 0, n, in, -1, &w);     // before the input's first
        CALL(t, OpenLineWindow, h, out, 0, n, in, 1, &w);      // past the input's last
        CALL(t, OpenLineWindow, h, out, 0, n, out, 0, &w);     // x from the line itself
        CALL(t, OpenLineWindow, h, out, 0, n, 0, 0, &w);       // no input
        CALL(t, OpenLineWindow, h, out, 1, n, in, 0, &w);      // from beyond the count
        CALL(t, OpenLineWindow, h, out, 0, n, in, 0, nullptr);
        return;
    }
    // Points from 2 on, taking the x of input points 2 .. n - 1.
    const int32_t first = Is(mode, "line-shifted") ? 2 : 0;
    if (CALL(t, OpenLineWindow, h, out, 0, n - first, in, first, &w) != n - first || w.x != nullptr)
        return;
    for (int32_t k = 0; k < n - first; ++k)
        w.y[k] = 2 * ys.data[(first + k) * ys.stride];
    uint32_t generation = w.generation;
    int32_t count = n - first;
    if (Is(mode, "line-overrun"))
        w.y[n] = 0;
    else if (Is(mode, "line-nan"))
        w.y[n / 2] = std::numeric_limits<double>::quiet_NaN();
    else if (Is(mode, "line-count"))
        count = n + 1;
    else if (Is(mode, "line-stale"))
        generation += 1;
    else if (Is(mode, "line-uncommitted"))
        return;
    if (Is(mode, "line-classic-commit")) // a line window is not a window of x and y
        CALL(t, CommitSeriesWindow, h, out, generation, count);
    else
        CALL(t, CommitLineWindow, h, out, generation, count);
}
#endif

} // namespace

extern "C" {

VELQ_EXPORT uint32_t VelqStudyAbiVersion(void) {
    return VELQ_STUDY_ABI_VERSION;
}

VELQ_EXPORT int32_t GetIndicatorsCount(void) {
    return 1;
}

VELQ_EXPORT uint8_t GetIndicatorso(int32_t index, void* area) {
    if (index != 0)
        return 0;
    TRegStudio& r = *static_cast<TRegStudio*>(area);
    Put(r.Code, PROBE_CODE);
    Put(r.Name, "Window probe " PROBE_CODE);
    Put(r.ShortName, PROBE_CODE);
    r.ValueType = 7;
    Put(r.Lines[0].LineName, "Out");
    Put(r.Lines[0].Caption, "Out");
    Put(r.Lines[0].Procs[VELQ_PROC_RESET], "ResetWindowProbe");
    Put(r.Lines[0].Procs[VELQ_PROC_CALC_MANY], "CalcManyWindowProbe");
    Put(r.InitName, "InitWindowProbe");
    Put(r.Params[0].ParamName, "BaseDati");
    r.Params[0].ParamType = VELQ_PARAM_SOURCE;
    Put(r.Params[0].Value, "0");
    r.Params[0].SourceCode = 1;
    Put(r.Params[1].ParamName, "Modo");
    r.Params[1].ParamType = VELQ_PARAM_TEXT;
    Put(r.Params[1].Value, "ok");
    return 1;
}

VELQ_EXPORT void ResetWindowProbe(const TStudioCallbacks* t, VelqStudyHandle h) {
    CALL(t, SeriesDataClear, h, "Out");
}

VELQ_EXPORT void CalcManyWindowProbe(const TStudioCallbacks* t, VelqStudyHandle h) {
    if (t->SlotCount < VELQ_CALLBACK_SLOTS_V2)
        return;
    const char* mode = CALL(t, GetParamPChar, h, "Modo");
    const int32_t in = CALL(t, GetDataSource, h, "Out");
    const int32_t out = CALL(t, GetSeriesData, h, "Out");
    VelqSeriesView xs{};
    VelqSeriesView ys{};
    if (Is(mode, "bad-view")) {
        // Each of these answers -1 and leaves the view alone.
        CALL(t, GetSeriesView, h, 0, "Y", &ys);
        CALL(t, GetSeriesView, h, 99, "Y", &ys);
        CALL(t, GetSeriesView, h, in, "Y", nullptr);
        CALL(t, GetSeriesView, h, in, nullptr, &ys);
        return;
    }
    const int32_t n = CALL(t, GetSeriesView, h, in, "X", &xs);
    if (n < 0 || CALL(t, GetSeriesView, h, in, "Y", &ys) != n)
        return;
#if VELQ_STUDY_ABI_VERSION >= 4
    if (mode != nullptr && std::strncmp(mode, "line-", 5) == 0) {
        if (t->SlotCount >= VELQ_CALLBACK_SLOTS_V4)
            LineWindowModes(t, h, mode, in, out, ys);
        return;
    }
#endif
    VelqWriteWindow w{};
    if (Is(mode, "bad-window")) {
        CALL(t, OpenSeriesWindow, h, out, 5, 10, &w);         // from beyond the count
        CALL(t, OpenSeriesWindow, h, out, 0, -1, &w);         // to below from
        CALL(t, OpenSeriesWindow, h, out, 0, INT32_MAX, &w);  // more than any history
        CALL(t, OpenSeriesWindow, h, in, 0, n, &w);           // not its own line
        CALL(t, OpenSeriesWindow, h, out, 0, n, nullptr);
        return;
    }
    if (CALL(t, OpenSeriesWindow, h, out, 0, n, &w) != n)
        return;
    for (int32_t i = 0; i < n; ++i) {
        w.x[i] = xs.data[i * xs.stride];
        w.y[i] = 2 * ys.data[i * ys.stride];
    }
    if (Is(mode, "overrun"))
        w.y[n] = 0; // one cell past the window
    uint32_t generation = w.generation;
    int32_t count = n;
    if (Is(mode, "nan"))
        w.y[n / 2] = std::numeric_limits<double>::quiet_NaN();
    else if (Is(mode, "inf"))
        w.x[0] = std::numeric_limits<double>::infinity();
    else if (Is(mode, "count"))
        count = n + 1;
    else if (Is(mode, "negative"))
        count = -1;
    else if (Is(mode, "stale"))
        generation += 1;
    else if (Is(mode, "changed"))
        CALL(t, AddXYValue, h, out, 1.0, 1.0); // the window is gone with this change
    else if (Is(mode, "uncommitted"))
        return;
    CALL(t, CommitSeriesWindow, h, out, generation, count);
}

VELQ_EXPORT void InitWindowProbe(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t) {
    CALL(t, SetDataSourceLink, h, "Out", "BaseDati");
}

} // extern "C"
