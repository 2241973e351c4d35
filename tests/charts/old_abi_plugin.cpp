// A study built against the first version of the contract (tests/charts/abi_v1): it knows
// only the classic slots and computes a three-point simple average of "Y" point by point,
// with the live-tick entry point. The host must run it unchanged.
#include "plugin-contract/velq_study_abi.h"

#include <cstring>

// The build stops unless the contract header still declares version 1, so VelqStudyAbiVersion
// below always reports 1 and the library keeps the first version's slots and layout.
static_assert(VELQ_STUDY_ABI_VERSION == 1u, "built against the first version of the contract");

namespace {

// The field is zeroed first and at most N-1 characters are copied, so the last byte is always NUL
// and longer text is cut: with N=4, "Old average" would become "Old".
template <std::size_t N> void Put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

// Every callback is a function-plus-context pair, and CALL passes the pair's own context as the
// first argument; it needs at least one extra argument because __VA_ARGS__ follows a comma.
#define CALL(t, name, ...) (t)->name.fn((t)->name.context, __VA_ARGS__)

struct State {
    // Number of input points already handled, kept in the host's work area so that each pass
    // resumes where the previous one stopped.
    int32_t count;
};

// The caller must pass i >= 2 so that all three indices exist; for Y values 3, 6 and 9 at i-2, i-1
// and i the result is 18/3 = 6.
double Average(const TStudioCallbacks* t, VelqStudyHandle h, int32_t in, int32_t i) {
    return (CALL(t, GetValue, h, in, "Y", i) + CALL(t, GetValue, h, in, "Y", i - 1) +
            CALL(t, GetValue, h, in, "Y", i - 2)) /
           3;
}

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
    Put(r.Code, "OLD");
    Put(r.Name, "Old average");
    Put(r.ShortName, "OLD");
    r.ValueType = 7;
    Put(r.Lines[0].LineName, "Out");
    Put(r.Lines[0].Caption, "Out");
    Put(r.Lines[0].Procs[VELQ_PROC_RESET], "ResetOld");
    Put(r.Lines[0].Procs[VELQ_PROC_CALC_MANY], "CalcOld");
    Put(r.Lines[0].Procs[VELQ_PROC_CALC], "CalcOld");
    Put(r.Lines[0].Procs[VELQ_PROC_LAST_RECALC], "LastReCalcOld");
    Put(r.InitName, "InitOld");
    Put(r.Params[0].ParamName, "BaseDati");
    r.Params[0].ParamType = VELQ_PARAM_SOURCE;
    Put(r.Params[0].Value, "0");
    r.Params[0].SourceCode = 1;
    return 1;
}

VELQ_EXPORT void ResetOld(const TStudioCallbacks* t, VelqStudyHandle h) {
    // The host sizes the work area to one State; count goes back to zero, so the next CalcOld
    // restarts at input point 0 into the cleared Out series.
    auto* st = static_cast<State*>(CALL(t, DimWorkArea, h, static_cast<int32_t>(sizeof(State))));
    if (st != nullptr)
        st->count = 0;
    CALL(t, SeriesDataClear, h, "Out");
}

VELQ_EXPORT void CalcOld(const TStudioCallbacks* t, VelqStudyHandle h) {
    auto* st = static_cast<State*>(CALL(t, GetWorkArea, h));
    // With no work area (Reset not yet run, or allocation refused), nothing is computed.
    if (st == nullptr)
        return;
    const int32_t in = CALL(t, GetDataSource, h, "Out");
    const int32_t out = CALL(t, GetSeriesData, h, "Out");
    const int32_t n = CALL(t, GetSeriesDataCount, h, in);
    // Only points from count up to n are added, so repeated calls never duplicate output; the
    // first two are skipped because the average needs three points, so n=5 yields output at input
    // indices 2, 3 and 4.
    for (; st->count < n; ++st->count)
        if (st->count >= 2)
            CALL(t, AddXYValue, h, out, CALL(t, GetValue, h, in, "X", st->count),
                 Average(t, h, in, st->count));
}

VELQ_EXPORT void LastReCalcOld(const TStudioCallbacks* t, VelqStudyHandle h) {
    auto* st = static_cast<State*>(CALL(t, GetWorkArea, h));
    // count >= 3 means at least one output point exists; the live tick recomputes the average at
    // the last handled index and overwrites the last Y instead of adding a point.
    if (st == nullptr || st->count < 3)
        return;
    const int32_t in = CALL(t, GetDataSource, h, "Out");
    CALL(t, SetLastYValue, h, CALL(t, GetSeriesData, h, "Out"), Average(t, h, in, st->count - 1));
}

VELQ_EXPORT void InitOld(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t) {
    // The flag argument is ignored; the Out line reads its input from the series chosen by the
    // BaseDati parameter.
    CALL(t, SetDataSourceLink, h, "Out", "BaseDati");
}

} // extern "C"
