// A study plug-in for the host tests. Every entry point reports its call through MsgBox
// ("Reset", "CalcMany n=..", ...), so a test reads what the host called, in order, from
// the host's messages. Compile-time switches turn it into the faulty libraries the loader
// must refuse.
#include "plugin-contract/velq_study_abi.h"

#include <cstdio>
#include <cstring>

namespace {

template <std::size_t N> void Put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

void Report(const TStudioCallbacks* t, VelqStudyHandle h, const char* what) {
    t->MsgBox.fn(t->MsgBox.context, h, what);
}

// This is the input slot linked to the Out line by InitProbe's SetDataSourceLink.
int InputSlot(const TStudioCallbacks* t, VelqStudyHandle h) {
    return t->GetDataSource.fn(t->GetDataSource.context, h, "Out");
}

int InputCount(const TStudioCallbacks* t, VelqStudyHandle h) {
    return t->GetSeriesDataCount.fn(t->GetSeriesDataCount.context, h, InputSlot(t, h));
}

// GetIndicatorso is the only caller, and under PROBE_NO_REGISTER it is compiled out, hence
// maybe_unused.
[[maybe_unused]] void Fill(TRegStudio& r, const char* code, int level, bool with_calc_many) {
    Put(r.Code, code);
    Put(r.Name, "Probe");
    Put(r.ShortName, code);
    r.ValueType = 7;
    r.RequiredLevel = level;
    TRegLine& line = r.Lines[0];
    Put(line.LineName, "Out");
    Put(line.Caption, "Out");
    Put(line.Procs[VELQ_PROC_RESET], "ResetProbe");
    Put(line.Procs[VELQ_PROC_CHECK_RESET], "CheckResetProbe");
    // When with_calc_many is false the slot is not written and keeps whatever the host put in the
    // area.
    if (with_calc_many)
        Put(line.Procs[VELQ_PROC_CALC_MANY], "CalcManyProbe");
    Put(line.Procs[VELQ_PROC_CALC], "CalcProbe");
    Put(line.Procs[VELQ_PROC_LAST_RECALC], "LastReCalcProbe");
#ifdef PROBE_MISSING_PROC
    // Written after the conditional, so every registration, index 1 included, names a symbol this
    // library does not export.
    Put(line.Procs[VELQ_PROC_CALC_MANY], "CalcManyNowhere");
#endif
    Put(r.InitName, "InitProbe");
    Put(r.FinalizeName, "FinalizeProbe");
    TRegParam& in = r.Params[0];
    Put(in.ParamName, "BaseDati");
    in.ParamType = VELQ_PARAM_SOURCE;
    Put(in.Value, "0");
    in.SourceCode = 1;
    TRegParam& ok = r.Params[1];
    Put(ok.ParamName, "Ok");
    ok.ParamType = VELQ_PARAM_FLAG;
    Put(ok.Value, "1");
    TRegParam& text = r.Params[2];
    Put(text.ParamName, "Descr");
    text.ParamType = VELQ_PARAM_TEXT;
    Put(text.Value, "hello");
    TRegParam& real = r.Params[3];
    Put(real.ParamName, "Valore");
    real.ParamType = VELQ_PARAM_REAL;
    Put(real.Value, "2.5");
#ifdef PROBE_UNTERMINATED
    // Runs after Put, overwriting the terminator too, so Caption is left with no NUL.
    std::memset(r.Lines[0].Caption, 'x', sizeof r.Lines[0].Caption);
#endif
}

} // namespace

extern "C" {

#ifndef PROBE_NO_ABI
VELQ_EXPORT uint32_t VelqStudyAbiVersion(void) {
#ifdef PROBE_BAD_ABI
    // Adding 100 moves the reported version outside the range the host accepts.
    return VELQ_STUDY_ABI_VERSION + 100;
#else
    return VELQ_STUDY_ABI_VERSION;
#endif
}
#endif

VELQ_EXPORT int32_t GetIndicatorsCount(void) {
#ifdef PROBE_COUNT
    return PROBE_COUNT;
#else
    return 4; // fills 0-2, index 3 answers false
#endif
}

#ifndef PROBE_NO_REGISTER
// 0: "PRB" (level 0), 1: "PRN" without CalcMany, 2: "PRL" needing level 200.
VELQ_EXPORT uint8_t GetIndicatorso(int32_t index, void* area) {
#ifdef PROBE_INTERACTIVE
    // In the interactive layout the area is a TRegInteractive whose Base points at the classic
    // record; ResetName lives in the extension.
    TRegStudio& r = *static_cast<TRegInteractive*>(area)->Base;
    TRegInteractive& ext = *static_cast<TRegInteractive*>(area);
    Put(ext.ResetName, "ResetProbeInteractive");
#else
    TRegStudio& r = *static_cast<TRegStudio*>(area);
#endif
    switch (index) {
    case 0:
        // The code is the build's prefix plus one letter, so probes built with different prefixes
        // register distinct codes in the same folder.
        Fill(r, PROBE_PREFIX "B", 0, true);
        return 1;
    case 1:
        Fill(r, PROBE_PREFIX "N", 0, false);
        return 1;
    case 2:
        Fill(r, PROBE_PREFIX "L", 200, true);
        return 1;
    default:
        return 0;
    }
}
#endif

VELQ_EXPORT void InitProbe(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t full) {
    // Requests 64 bytes of work area, which the probe itself never reads.
    t->DimWorkArea.fn(t->DimWorkArea.context, h, 64);
    t->SetDataSourceLink.fn(t->SetDataSourceLink.context, h, "Out", "BaseDati");
    Report(t, h, full ? "Init full" : "Init");
}

VELQ_EXPORT void ResetProbe(const TStudioCallbacks* t, VelqStudyHandle h) {
    t->SeriesDataClear.fn(t->SeriesDataClear.context, h, "Out");
    Report(t, h, "Reset");
}

VELQ_EXPORT uint8_t CheckResetProbe(const TStudioCallbacks* t, VelqStudyHandle h) {
    Report(t, h, "CheckReset");
    // The answer comes from the Ok flag parameter, registered with default "1".
    return t->GetParamBoolean.fn(t->GetParamBoolean.context, h, "Ok");
}

VELQ_EXPORT void CalcManyProbe(const TStudioCallbacks* t, VelqStudyHandle h) {
    char text[64];
    // snprintf caps the text at 63 characters plus NUL, so the report is cut rather than
    // overflowing.
    std::snprintf(text, sizeof text, "CalcMany n=%d", InputCount(t, h));
    Report(t, h, text);
}

VELQ_EXPORT void CalcProbe(const TStudioCallbacks* t, VelqStudyHandle h) {
    char text[64];
    std::snprintf(text, sizeof text, "Calc n=%d", InputCount(t, h));
    Report(t, h, text);
}

// Reports the last input value now and as it was at the end of the previous pass.
VELQ_EXPORT void LastReCalcProbe(const TStudioCallbacks* t, VelqStudyHandle h) {
    const int slot = InputSlot(t, h);
    const int n = InputCount(t, h);
    const double now = t->GetValue.fn(t->GetValue.context, h, slot, "Y", n - 1);
    // Reported beside the current last Y, so a test can compare the value before and after a live
    // update.
    const double old = t->GetOldLastValue.fn(t->GetOldLastValue.context, h, slot, "Y");
    char text[96];
    std::snprintf(text, sizeof text, "LastReCalc now=%g old=%g", now, old);
    Report(t, h, text);
}

VELQ_EXPORT void FinalizeProbe(const TStudioCallbacks* t, VelqStudyHandle h) {
    Report(t, h, "Finalize");
}

VELQ_EXPORT void ResetProbeInteractive(const TStudioCallbacks* t, VelqStudyHandle h,
                                       uint8_t time_is_date, uint8_t recompute) {
    char text[64];
    // Both flags print as integers, for example "ResetInteractive date=1 recompute=0".
    std::snprintf(text, sizeof text, "ResetInteractive date=%d recompute=%d", time_is_date,
                  recompute);
    Report(t, h, text);
}

} // extern "C"
