/*
 * Study plug-in ABI: the binary contract between the program (the host) and the study
 * libraries it loads from GrafDLL/ (calculation studies) and GrafDLLInt/ (interactive
 * drawing tools). Plain C, shared by both sides; docs/plugins.md describes it in prose.
 *
 * Rules that hold for everything below:
 *  - records are byte-packed; every offset is asserted at compile time;
 *  - booleans are uint8_t (0 false, anything else true);
 *  - text is zero-terminated 8-bit Windows-1252; fixed arrays are read up to their first
 *    zero byte, and the host refuses a registration whose names are not terminated;
 *  - dates are OLE day numbers (days since 1899-12-30, time of day as the fraction);
 *  - no exception crosses the boundary in either direction;
 *  - a library exports VelqStudyAbiVersion(); the host calls it before anything else and
 *    refuses the library unless it returns a version from VELQ_STUDY_ABI_OLDEST to
 *    VELQ_STUDY_ABI_VERSION. Versions only append slots to the callback table, so a
 *    library built for an older version runs unchanged.
 */
#ifndef VELQ_STUDY_ABI_H
#define VELQ_STUDY_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define VELQ_ABI_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define VELQ_ABI_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* The calling convention of the original platform has no meaning here. */
#define VELQ_CALL
#define VELQ_EXPORT __attribute__((visibility("default")))

/* 1: the 40 classic slots and the two bulk slots (40, 41).
 * 2: zero-copy series access (slots 42-44).
 * 3: chart services for the drawing tools: chart and axis references point to the
 *    read-only views below, slots 30-39 answer on a chart, bounded text copies (45, 46).
 * 4: line windows aligned with an input (slots 47, 48): the study writes only y. */
#define VELQ_STUDY_ABI_VERSION 4u
#define VELQ_STUDY_ABI_OLDEST 1u

/* ------------------------------------------------------------------------------------ */
/* Handles and opaque references                                                        */

/* One study instance on one chart: low 32 bits = slot index + 1, high 32 bits = the
 * slot's generation. 0 is the null handle. A handle whose study was destroyed is
 * detected by its generation and refused as "invalid handle". */
typedef uint64_t VelqStudyHandle;
#define VELQ_NULL_STUDY ((VelqStudyHandle)0)

/* The host's own state behind the callback table; a study never looks inside. */
typedef struct VelqHostContext VelqHostContext;
/* Chart objects handed to drawing tools. A series stays opaque (it is only handed back
 * to DrawShapeGr); since version 3 an axis or a chart reference points to a read-only
 * view that the host keeps valid until the entry point returns. */
typedef struct VelqSeriesObj* VelqSeriesRef;
typedef struct VelqAxisObj* VelqAxisRef;
typedef struct VelqChartObj* VelqChartRef;

/* An axis: its visible range and where that range lies on the canvas. The mapping is
 * linear: pixel = minimum_pixel + (value - minimum) * (maximum_pixel - minimum_pixel) /
 * (maximum - minimum). For a vertical axis minimum_pixel is the lower (larger) row.
 * maximum_offset is how many pixels the axis runs past the maximum's pixel (the blank
 * margin right of the last bar of a horizontal axis); 0 on vertical axes. */
struct VelqAxisObj {
    double minimum;
    double maximum;
    double minimum_pixel;
    double maximum_pixel;
    double maximum_offset;
    uint32_t vertical; /* 1 vertical, 0 horizontal */
    uint32_t reserved;
};
typedef struct VelqAxisObj VelqAxisView;

/* A chart: the plot rectangle in canvas pixels (right and bottom excluded). */
struct VelqChartObj {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
typedef struct VelqChartObj VelqChartView;

/* ------------------------------------------------------------------------------------ */
/* Registration records                                                                 */

enum {
    VELQ_MAX_LINES = 30,
    VELQ_MAX_PARAMS = 50,
    VELQ_NAME_LEN = 60,
    VELQ_PROC_COUNT = 5 /* Reset, CheckReset, CalcMany, Calc, LastReCalc */
};

/* Line kinds (TRegLine.Kind). */
enum {
    VELQ_LINE_FAST = 0,
    VELQ_LINE_CANDLE = 1,
    VELQ_LINE_VOLUME = 2,
    VELQ_LINE_AREA = 3,
    VELQ_LINE_POINT_FIGURE = 4,
    VELQ_LINE_HORIZ_BAR = 5
};

/* Parameter types (TRegParam.ParamType). */
enum {
    VELQ_PARAM_INTEGER = 0,
    VELQ_PARAM_REAL = 1,
    VELQ_PARAM_TEXT = 2,
    VELQ_PARAM_SOURCE = 3,
    VELQ_PARAM_CHOICE = 4,
    VELQ_PARAM_RESERVED_INT = 5,
    VELQ_PARAM_RESERVED_REAL6 = 6,
    VELQ_PARAM_RESERVED_REAL7 = 7,
    VELQ_PARAM_DATE = 8,
    VELQ_PARAM_FLAG = 9,
    VELQ_PARAM_VALUE_LINK = 10,
    VELQ_PARAM_PLACEMENT = 11
};

/* Data-source codes (TRegParam.SourceCode, GetDataSourceValue). */
enum {
    VELQ_SOURCE_AVERAGE = 1,
    VELQ_SOURCE_OPEN = 2,
    VELQ_SOURCE_HIGH = 3,
    VELQ_SOURCE_LOW = 4,
    VELQ_SOURCE_CLOSE = 5,
    VELQ_SOURCE_TYPICAL = 6,
    VELQ_SOURCE_MEDIAN = 7,
    VELQ_SOURCE_WEIGHTED = 8,
    VELQ_SOURCE_VOLUME = 9
};

#pragma pack(push, 1)

/* Indexes into TRegStudio.StudyProcs and TRegLine.Procs. */
enum {
    VELQ_PROC_RESET = 0,
    VELQ_PROC_CHECK_RESET,
    VELQ_PROC_CALC_MANY,
    VELQ_PROC_CALC,
    VELQ_PROC_LAST_RECALC
};

/* One output line: 422 bytes. */
typedef struct TRegLine {
    uint8_t Kind;
    char LineName[VELQ_NAME_LEN];
    char Caption[VELQ_NAME_LEN];
    char Procs[VELQ_PROC_COUNT][VELQ_NAME_LEN];
    uint8_t Fixed;
} TRegLine;

/* One parameter: 404 bytes. SourceMask is little-endian, as is every integer here. */
typedef struct TRegParam {
    char ParamName[20];
    char Caption[50];
    uint8_t ParamType;
    char Value[50];
    char Extra[128];
    uint8_t SourceKind;
    uint16_t SourceMask;
    uint8_t SourceCode;
    char MinValue[50];
    char MaxValue[50];
    uint8_t Hidden;
    char EditedElsewhere[50];
} TRegParam;

/* One study type: 33624 bytes. RequiredLevel (the account's chart level needed to get the
 * type) sits in the four bytes after the padding byte that follows FinalizeName. */
typedef struct TRegStudio {
    char Code[4];
    char Name[60];
    char ShortName[10];
    char Description[256];
    uint8_t IsSecurity;
    uint8_t ValueType;
    uint8_t PreferredSource;
    uint8_t Reserved1;
    uint8_t FixedMinimum;
    uint8_t FixedMaximum;
    uint8_t Reserved2;
    uint8_t DefaultCombineAxis;
    uint8_t DefaultOtherAxis;
    TRegLine Lines[VELQ_MAX_LINES];
    TRegParam Params[VELQ_MAX_PARAMS];
    char StudyProcs[VELQ_PROC_COUNT][VELQ_NAME_LEN];
    char InitName[VELQ_NAME_LEN];
    char FinalizeName[VELQ_NAME_LEN];
    uint8_t Padding;
    int32_t RequiredLevel;
} TRegStudio;

/* Registration area of an interactive study: 516 bytes. On this 64-bit ABI Base takes
 * eight bytes, so the names start at offset 8 (not 4) and 28 spare bytes close it. */
typedef struct TRegInteractive {
    TRegStudio* Base;
    char ModifyPhaseName[VELQ_NAME_LEN];
    char ResetName[VELQ_NAME_LEN];
    char MouseDownName[VELQ_NAME_LEN];
    char MouseUpName[VELQ_NAME_LEN];
    char DrawName[VELQ_NAME_LEN];
    char DrawModifyName[VELQ_NAME_LEN];
    char DistPointName[VELQ_NAME_LEN];
    char SpareName[VELQ_NAME_LEN];
    uint8_t Unused[28];
} TRegInteractive;

#pragma pack(pop)

VELQ_ABI_ASSERT(sizeof(TRegLine) == 422, "TRegLine size");
VELQ_ABI_ASSERT(offsetof(TRegLine, Kind) == 0, "TRegLine.Kind");
VELQ_ABI_ASSERT(offsetof(TRegLine, LineName) == 1, "TRegLine.LineName");
VELQ_ABI_ASSERT(offsetof(TRegLine, Caption) == 61, "TRegLine.Caption");
VELQ_ABI_ASSERT(offsetof(TRegLine, Procs) == 121, "TRegLine.Procs");
VELQ_ABI_ASSERT(offsetof(TRegLine, Fixed) == 421, "TRegLine.Fixed");

VELQ_ABI_ASSERT(sizeof(TRegParam) == 404, "TRegParam size");
VELQ_ABI_ASSERT(offsetof(TRegParam, ParamName) == 0, "TRegParam.ParamName");
VELQ_ABI_ASSERT(offsetof(TRegParam, Caption) == 20, "TRegParam.Caption");
VELQ_ABI_ASSERT(offsetof(TRegParam, ParamType) == 70, "TRegParam.ParamType");
VELQ_ABI_ASSERT(offsetof(TRegParam, Value) == 71, "TRegParam.Value");
VELQ_ABI_ASSERT(offsetof(TRegParam, Extra) == 121, "TRegParam.Extra");
VELQ_ABI_ASSERT(offsetof(TRegParam, SourceKind) == 249, "TRegParam.SourceKind");
VELQ_ABI_ASSERT(offsetof(TRegParam, SourceMask) == 250, "TRegParam.SourceMask");
VELQ_ABI_ASSERT(offsetof(TRegParam, SourceCode) == 252, "TRegParam.SourceCode");
VELQ_ABI_ASSERT(offsetof(TRegParam, MinValue) == 253, "TRegParam.MinValue");
VELQ_ABI_ASSERT(offsetof(TRegParam, MaxValue) == 303, "TRegParam.MaxValue");
VELQ_ABI_ASSERT(offsetof(TRegParam, Hidden) == 353, "TRegParam.Hidden");
VELQ_ABI_ASSERT(offsetof(TRegParam, EditedElsewhere) == 354, "TRegParam.EditedElsewhere");

VELQ_ABI_ASSERT(sizeof(TRegStudio) == 33624, "TRegStudio size");
VELQ_ABI_ASSERT(offsetof(TRegStudio, Code) == 0, "TRegStudio.Code");
VELQ_ABI_ASSERT(offsetof(TRegStudio, Name) == 4, "TRegStudio.Name");
VELQ_ABI_ASSERT(offsetof(TRegStudio, ShortName) == 64, "TRegStudio.ShortName");
VELQ_ABI_ASSERT(offsetof(TRegStudio, Description) == 74, "TRegStudio.Description");
VELQ_ABI_ASSERT(offsetof(TRegStudio, IsSecurity) == 330, "TRegStudio.IsSecurity");
VELQ_ABI_ASSERT(offsetof(TRegStudio, ValueType) == 331, "TRegStudio.ValueType");
VELQ_ABI_ASSERT(offsetof(TRegStudio, PreferredSource) == 332, "TRegStudio.PreferredSource");
VELQ_ABI_ASSERT(offsetof(TRegStudio, Reserved1) == 333, "TRegStudio.Reserved1");
VELQ_ABI_ASSERT(offsetof(TRegStudio, FixedMinimum) == 334, "TRegStudio.FixedMinimum");
VELQ_ABI_ASSERT(offsetof(TRegStudio, FixedMaximum) == 335, "TRegStudio.FixedMaximum");
VELQ_ABI_ASSERT(offsetof(TRegStudio, Reserved2) == 336, "TRegStudio.Reserved2");
VELQ_ABI_ASSERT(offsetof(TRegStudio, DefaultCombineAxis) == 337, "TRegStudio.CombineAxis");
VELQ_ABI_ASSERT(offsetof(TRegStudio, DefaultOtherAxis) == 338, "TRegStudio.OtherAxis");
VELQ_ABI_ASSERT(offsetof(TRegStudio, Lines) == 339, "TRegStudio.Lines");
VELQ_ABI_ASSERT(offsetof(TRegStudio, Params) == 12999, "TRegStudio.Params");
VELQ_ABI_ASSERT(offsetof(TRegStudio, StudyProcs) == 33199, "TRegStudio.StudyProcs");
VELQ_ABI_ASSERT(offsetof(TRegStudio, InitName) == 33499, "TRegStudio.InitName");
VELQ_ABI_ASSERT(offsetof(TRegStudio, FinalizeName) == 33559, "TRegStudio.FinalizeName");
VELQ_ABI_ASSERT(offsetof(TRegStudio, Padding) == 33619, "TRegStudio.Padding");
VELQ_ABI_ASSERT(offsetof(TRegStudio, RequiredLevel) == 33620, "TRegStudio.RequiredLevel");

VELQ_ABI_ASSERT(sizeof(TRegInteractive) == 516, "TRegInteractive size");
VELQ_ABI_ASSERT(offsetof(TRegInteractive, Base) == 0, "TRegInteractive.Base");
VELQ_ABI_ASSERT(offsetof(TRegInteractive, ModifyPhaseName) == 8, "TRegInteractive.ModifyPhase");
VELQ_ABI_ASSERT(offsetof(TRegInteractive, ResetName) == 68, "TRegInteractive.Reset");
VELQ_ABI_ASSERT(offsetof(TRegInteractive, MouseDownName) == 128, "TRegInteractive.MouseDown");
VELQ_ABI_ASSERT(offsetof(TRegInteractive, MouseUpName) == 188, "TRegInteractive.MouseUp");
VELQ_ABI_ASSERT(offsetof(TRegInteractive, DrawName) == 248, "TRegInteractive.Draw");
VELQ_ABI_ASSERT(offsetof(TRegInteractive, DrawModifyName) == 308, "TRegInteractive.DrawModify");
VELQ_ABI_ASSERT(offsetof(TRegInteractive, DistPointName) == 368, "TRegInteractive.DistPoint");
VELQ_ABI_ASSERT(offsetof(TRegInteractive, SpareName) == 428, "TRegInteractive.Spare");
VELQ_ABI_ASSERT(offsetof(TRegInteractive, Unused) == 488, "TRegInteractive.Unused");

/* ------------------------------------------------------------------------------------ */
/* Host callbacks                                                                       */

struct TStudioCallbacks;
typedef struct TStudioCallbacks TStudioCallbacks;

/* Every callback takes the slot's context first, then the study handle. "slot" is a
 * series-data index (0 is never valid for a non-security study). Names and field letters
 * are zero-terminated texts; field letters: X, Y, O, H, L, C, anything else = volume. */
typedef VelqStudyHandle(VELQ_CALL* VelqCreateLinkedStudioFn)(VelqHostContext*, VelqStudyHandle,
                                                             const char* code, const char* color);
typedef uint8_t(VELQ_CALL* VelqActivateStudioFn)(VelqHostContext*, VelqStudyHandle);
typedef void*(VELQ_CALL* VelqDimWorkAreaFn)(VelqHostContext*, VelqStudyHandle, int32_t size);
typedef void*(VELQ_CALL* VelqGetWorkAreaFn)(VelqHostContext*, VelqStudyHandle);
typedef int32_t(VELQ_CALL* VelqSetDataSourceLinkFn)(VelqHostContext*, VelqStudyHandle,
                                                    const char* lineName, const char* sourceName);
typedef int32_t(VELQ_CALL* VelqGetDataSourceFn)(VelqHostContext*, VelqStudyHandle,
                                                const char* lineName);
typedef uint8_t(VELQ_CALL* VelqGetDataSourceValueFn)(VelqHostContext*, VelqStudyHandle,
                                                     const char* paramName);
typedef VelqSeriesRef(VELQ_CALL* VelqGetObjSeriesDataFn)(VelqHostContext*, VelqStudyHandle,
                                                         const char* slotName);
typedef int32_t(VELQ_CALL* VelqGetSeriesDataFn)(VelqHostContext*, VelqStudyHandle,
                                                const char* slotName);
typedef int32_t(VELQ_CALL* VelqGetSeriesDataCountFn)(VelqHostContext*, VelqStudyHandle,
                                                     int32_t slot);
typedef int32_t(VELQ_CALL* VelqGetParamIntegerFn)(VelqHostContext*, VelqStudyHandle,
                                                  const char* paramName);
typedef double(VELQ_CALL* VelqGetParamDoubleFn)(VelqHostContext*, VelqStudyHandle,
                                                const char* paramName);
typedef const char*(VELQ_CALL* VelqGetParamPCharFn)(VelqHostContext*, VelqStudyHandle,
                                                    const char* paramName);
typedef uint8_t(VELQ_CALL* VelqGetParamBooleanFn)(VelqHostContext*, VelqStudyHandle,
                                                  const char* paramName);
typedef double(VELQ_CALL* VelqGetValueFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                          const char* field, int32_t index);
typedef uint8_t(VELQ_CALL* VelqGetRifPrecFn)(VelqHostContext*, VelqStudyHandle, double* value);
typedef double(VELQ_CALL* VelqGetOldLastValueFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                                 const char* field);
typedef int32_t(VELQ_CALL* VelqAddColumnGrFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                              double date, double price, int32_t boxes);
typedef int32_t(VELQ_CALL* VelqAddColumnValueGrFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                                   double date, int32_t boxes);
typedef int32_t(VELQ_CALL* VelqSetBoxSizeGrFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                               double boxSize, int32_t reversal);
typedef int32_t(VELQ_CALL* VelqDeleteValueGrFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                                int32_t boxes);
typedef int32_t(VELQ_CALL* VelqAddXYValueFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                             double x, double y);
typedef int32_t(VELQ_CALL* VelqSetXYValueFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                             double x, double y, int32_t index);
typedef int32_t(VELQ_CALL* VelqSetLastYValueFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                                double y);
typedef void(VELQ_CALL* VelqSetValuesSerieFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                              double x, double y, const char* field, int32_t index);
typedef void(VELQ_CALL* VelqSeriesDataClearFn)(VelqHostContext*, VelqStudyHandle,
                                               const char* lineName);
typedef int32_t(VELQ_CALL* VelqYOriginSeriesFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                                double origin);
typedef void(VELQ_CALL* VelqSetParamDoubleFn)(VelqHostContext*, VelqStudyHandle,
                                              const char* paramName, double value);
typedef void(VELQ_CALL* VelqSetParamIntegerFn)(VelqHostContext*, VelqStudyHandle,
                                               const char* paramName, int32_t value);
typedef void(VELQ_CALL* VelqSetParamPCharFn)(VelqHostContext*, VelqStudyHandle,
                                             const char* paramName, const char* text);
typedef uint8_t(VELQ_CALL* VelqFindNearPointFn)(VelqHostContext*, VelqStudyHandle,
                                                const char* seriesName, const char* paramName,
                                                double* x, double* y, uint8_t xIsDate);
typedef uint8_t(VELQ_CALL* VelqFindNearestPointStPosFn)(VelqHostContext*, VelqStudyHandle,
                                                        int32_t x, int32_t y, double* timeValue,
                                                        double* value);
typedef VelqStudyHandle(VELQ_CALL* VelqFindNearestStudioFn)(VelqHostContext*, VelqStudyHandle,
                                                            int32_t x, int32_t y, const char* codes,
                                                            VelqAxisRef* xAxis, VelqAxisRef* yAxis);
typedef double(VELQ_CALL* VelqGetValueXFn)(VelqHostContext*, VelqStudyHandle, double x,
                                           uint8_t toPoint);
typedef int32_t(VELQ_CALL* VelqDrawShapeGrFn)(VelqHostContext*, VelqStudyHandle, uint8_t shape,
                                              VelqSeriesRef series, int32_t a, int32_t b, int32_t c,
                                              int32_t d, int32_t e, int32_t f, int32_t g,
                                              int32_t h);
typedef int32_t(VELQ_CALL* VelqWriteTextFn)(VelqHostContext*, VelqStudyHandle, const char* text,
                                            int32_t x, int32_t y);
typedef void(VELQ_CALL* VelqMsgBoxFn)(VelqHostContext*, VelqStudyHandle, const char* text);
typedef uint8_t(VELQ_CALL* VelqGetPosValuesGrFn)(VelqHostContext*, VelqStudyHandle,
                                                 const char* name, int32_t x, int32_t y,
                                                 VelqAxisRef* xAxis, VelqAxisRef* yAxis,
                                                 uint8_t bySeries, uint8_t* flag);
typedef const char*(VELQ_CALL* VelqGetStudioPosNameFn)(VelqHostContext*, VelqStudyHandle);
typedef int32_t(VELQ_CALL* VelqSetCombineAxisFn)(VelqHostContext*, VelqStudyHandle, uint8_t value);
/* Bulk access (slots 40 and 41). GetValues writes the values of points
 * first .. first + count - 1 exactly as GetValue would, and returns count; it returns -1
 * and writes nothing when the range is not inside the series. AddXYValues appends count
 * points and returns count (-1 on error, nothing appended). */
typedef int32_t(VELQ_CALL* VelqGetValuesFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                            const char* field, int32_t first, int32_t count,
                                            double* out);
typedef int32_t(VELQ_CALL* VelqAddXYValuesFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                              const double* x, const double* y, int32_t count);
/* Zero-copy access (slots 42-44, version 2).
 *
 * GetSeriesView gives a read-only view of one field of a series: the value of point i is
 * data[i * stride]. The view stays valid until the entry point returns or a callback
 * changes that series, whichever comes first; generation changes whenever the series
 * does, so a study that compares generations can tell a view that went stale. Returns
 * count, or -1 (view untouched) when the field has no stored column (then GetValues
 * still answers).
 *
 * OpenSeriesWindow gives writable storage for points from .. to - 1 of one of the
 * study's own line series (line, volume, area or horizontal-bar kind): x[k] and y[k] are
 * point from + k. from may be below the series' count (those points are replaced);
 * until the commit the series reads as having from points. Returns to - from, or -1.
 *
 * CommitSeriesWindow makes the first count points of the window the series' points
 * from .. from + count - 1 (the series then has from + count points). It is refused,
 * and the series left exactly as before the window was opened, when the generation is
 * not the window's, count is outside 0 .. to - from, a value is not finite, or the
 * cells just past the window were written. A window not committed by the time the
 * entry point returns, or when another callback changes that series, is dropped the
 * same way. Returns count, or -1. */
typedef struct VelqSeriesView {
    const double* data;
    int32_t stride; /* in doubles */
    int32_t count;
    uint32_t generation;
    uint32_t reserved;
} VelqSeriesView;

typedef struct VelqWriteWindow {
    double* x;
    double* y;
    int32_t from;
    int32_t to;
    uint32_t generation;
    uint32_t reserved;
} VelqWriteWindow;

VELQ_ABI_ASSERT(sizeof(VelqSeriesView) == 24, "view size");
VELQ_ABI_ASSERT(offsetof(VelqSeriesView, generation) == 16, "view generation");
VELQ_ABI_ASSERT(sizeof(VelqWriteWindow) == 32, "window size");
VELQ_ABI_ASSERT(offsetof(VelqWriteWindow, generation) == 24, "window generation");

typedef int32_t(VELQ_CALL* VelqGetSeriesViewFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                                const char* field, VelqSeriesView* view);
typedef int32_t(VELQ_CALL* VelqOpenSeriesWindowFn)(VelqHostContext*, VelqStudyHandle,
                                                   int32_t slot, int32_t from, int32_t to,
                                                   VelqWriteWindow* window);
typedef int32_t(VELQ_CALL* VelqCommitSeriesWindowFn)(VelqHostContext*, VelqStudyHandle,
                                                     int32_t slot, uint32_t generation,
                                                     int32_t count);
/* Bounded text copies (slots 45, 46, version 3). The texts GetParamPChar and
 * GetStudioPosName return die at the next change of the value or the placement; these
 * copy the text into the caller's buffer instead: at most size - 1 bytes and a closing
 * zero (size >= 1). They return the whole text's length (more than size - 1 when it was
 * cut), or -1 with the buffer untouched on an error. CopyParamText answers for text,
 * value-link and choice-list parameters as GetParamPChar does. */
typedef int32_t(VELQ_CALL* VelqCopyParamTextFn)(VelqHostContext*, VelqStudyHandle,
                                                const char* paramName, char* out, int32_t size);
typedef int32_t(VELQ_CALL* VelqCopyStudioPosNameFn)(VelqHostContext*, VelqStudyHandle, char* out,
                                                    int32_t size);
/* Line windows aligned with an input (slots 47, 48, version 4). Most lines take the x of
 * their input point by point; writing those x again costs a stream of stores and a
 * check per point. OpenLineWindow gives writable storage for the y of points
 * from .. to - 1 of one of the study's own line series (the same kinds and rules as
 * OpenSeriesWindow); point from + k takes the x of point input_first + k of the series
 * in input_slot, which must hold input_first .. input_first + (to - from) - 1. The host
 * fills the x itself at the commit. window->x is null; window->y[k] is point from + k.
 * Returns to - from, or -1.
 *
 * CommitLineWindow keeps the first count points of the window. Besides the checks of
 * CommitSeriesWindow (generation, count, cells just past the window, finite y) it is
 * refused when the input series changed since the window was opened (its x would no
 * longer be the ones the study computed against). A refused commit leaves the line
 * exactly as it was before the window was opened and gives the study one message.
 * Returns count, or -1. */
typedef int32_t(VELQ_CALL* VelqOpenLineWindowFn)(VelqHostContext*, VelqStudyHandle, int32_t slot,
                                                 int32_t from, int32_t to, int32_t input_slot,
                                                 int32_t input_first, VelqWriteWindow* window);
typedef int32_t(VELQ_CALL* VelqCommitLineWindowFn)(VelqHostContext*, VelqStudyHandle,
                                                   int32_t slot, uint32_t generation,
                                                   int32_t count);

#define VELQ_SLOT(type, name)                                                                      \
    struct {                                                                                       \
        type fn;                                                                                   \
        VelqHostContext* context;                                                                  \
    } name

/* The host's callback table: a header, then slots of (function, context). Slots 0-39 are
 * the classic set in their fixed order; later versions only append slots. A study must
 * check SlotCount before it uses a slot numbered 40 or above. */
struct TStudioCallbacks {
    uint32_t AbiVersion;
    uint32_t SlotCount;
    VELQ_SLOT(VelqCreateLinkedStudioFn, CreateLinkedStudio);       /* 0 */
    VELQ_SLOT(VelqActivateStudioFn, ActivateStudio);               /* 1 */
    VELQ_SLOT(VelqDimWorkAreaFn, DimWorkArea);                     /* 2 */
    VELQ_SLOT(VelqGetWorkAreaFn, GetWorkArea);                     /* 3 */
    VELQ_SLOT(VelqSetDataSourceLinkFn, SetDataSourceLink);         /* 4 */
    VELQ_SLOT(VelqGetDataSourceFn, GetDataSource);                 /* 5 */
    VELQ_SLOT(VelqGetDataSourceValueFn, GetDataSourceValue);       /* 6 */
    VELQ_SLOT(VelqGetObjSeriesDataFn, GetObjSeriesData);           /* 7 */
    VELQ_SLOT(VelqGetSeriesDataFn, GetSeriesData);                 /* 8 */
    VELQ_SLOT(VelqGetSeriesDataCountFn, GetSeriesDataCount);       /* 9 */
    VELQ_SLOT(VelqGetParamIntegerFn, GetParamInteger);             /* 10 */
    VELQ_SLOT(VelqGetParamDoubleFn, GetParamDouble);               /* 11 */
    VELQ_SLOT(VelqGetParamPCharFn, GetParamPChar);                 /* 12 */
    VELQ_SLOT(VelqGetParamBooleanFn, GetParamBoolean);             /* 13 */
    VELQ_SLOT(VelqGetValueFn, GetValue);                           /* 14 */
    VELQ_SLOT(VelqGetRifPrecFn, GetRifPrec);                       /* 15 */
    VELQ_SLOT(VelqGetOldLastValueFn, GetOldLastValue);             /* 16 */
    VELQ_SLOT(VelqAddColumnGrFn, AddColumnGr);                     /* 17 */
    VELQ_SLOT(VelqAddColumnValueGrFn, AddColumnValueGr);           /* 18 */
    VELQ_SLOT(VelqSetBoxSizeGrFn, SetBoxSizeGr);                   /* 19 */
    VELQ_SLOT(VelqDeleteValueGrFn, DeleteValueGr);                 /* 20 */
    VELQ_SLOT(VelqAddXYValueFn, AddXYValue);                       /* 21 */
    VELQ_SLOT(VelqSetXYValueFn, SetXYValue);                       /* 22 */
    VELQ_SLOT(VelqSetLastYValueFn, SetLastYValue);                 /* 23 */
    VELQ_SLOT(VelqSetValuesSerieFn, SetValuesSerie);               /* 24 */
    VELQ_SLOT(VelqSeriesDataClearFn, SeriesDataClear);             /* 25 */
    VELQ_SLOT(VelqYOriginSeriesFn, YOriginSeries);                 /* 26 */
    VELQ_SLOT(VelqSetParamDoubleFn, SetParamDouble);               /* 27 */
    VELQ_SLOT(VelqSetParamIntegerFn, SetParamInteger);             /* 28 */
    VELQ_SLOT(VelqSetParamPCharFn, SetParamPChar);                 /* 29 */
    VELQ_SLOT(VelqFindNearPointFn, FindNearPoint);                 /* 30 */
    VELQ_SLOT(VelqFindNearestPointStPosFn, FindNearestPointStPos); /* 31 */
    VELQ_SLOT(VelqFindNearestStudioFn, FindNearestStudio);         /* 32 */
    VELQ_SLOT(VelqGetValueXFn, GetValueX);                         /* 33 */
    VELQ_SLOT(VelqDrawShapeGrFn, DrawShapeGr);                     /* 34 */
    VELQ_SLOT(VelqWriteTextFn, WriteText);                         /* 35 */
    VELQ_SLOT(VelqMsgBoxFn, MsgBox);                               /* 36 */
    VELQ_SLOT(VelqGetPosValuesGrFn, GetPosValuesGr);               /* 37 */
    VELQ_SLOT(VelqGetStudioPosNameFn, GetStudioPosName);           /* 38 */
    VELQ_SLOT(VelqSetCombineAxisFn, SetCombineAxis);               /* 39 */
    VELQ_SLOT(VelqGetValuesFn, GetValues);                         /* 40 */
    VELQ_SLOT(VelqAddXYValuesFn, AddXYValues);                     /* 41 */
    VELQ_SLOT(VelqGetSeriesViewFn, GetSeriesView);                 /* 42 */
    VELQ_SLOT(VelqOpenSeriesWindowFn, OpenSeriesWindow);           /* 43 */
    VELQ_SLOT(VelqCommitSeriesWindowFn, CommitSeriesWindow);       /* 44 */
    VELQ_SLOT(VelqCopyParamTextFn, CopyParamText);                 /* 45 */
    VELQ_SLOT(VelqCopyStudioPosNameFn, CopyStudioPosName);         /* 46 */
    VELQ_SLOT(VelqOpenLineWindowFn, OpenLineWindow);               /* 47 */
    VELQ_SLOT(VelqCommitLineWindowFn, CommitLineWindow);           /* 48 */
};

#undef VELQ_SLOT

#define VELQ_CALLBACK_SLOTS 49u
/* Slot counts of the earlier versions: a study checks SlotCount against these. */
#define VELQ_CALLBACK_SLOTS_V1 42u
#define VELQ_CALLBACK_SLOTS_V2 45u
#define VELQ_CALLBACK_SLOTS_V3 47u
#define VELQ_CALLBACK_SLOTS_V4 49u
#define VELQ_CALLBACK_HEADER 8u
#define VELQ_CALLBACK_SLOT_SIZE (2u * sizeof(void*))
/* Offset of slot n in the table. */
#define VELQ_CALLBACK_OFFSET(n) (VELQ_CALLBACK_HEADER + (n)*VELQ_CALLBACK_SLOT_SIZE)

VELQ_ABI_ASSERT(sizeof(void*) == 8, "the ABI is defined for 64-bit targets");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, CreateLinkedStudio) == VELQ_CALLBACK_OFFSET(0),
                "slot 0");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, ActivateStudio) == VELQ_CALLBACK_OFFSET(1), "slot 1");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, DimWorkArea) == VELQ_CALLBACK_OFFSET(2), "slot 2");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetWorkArea) == VELQ_CALLBACK_OFFSET(3), "slot 3");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, SetDataSourceLink) == VELQ_CALLBACK_OFFSET(4), "slot 4");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetDataSource) == VELQ_CALLBACK_OFFSET(5), "slot 5");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetDataSourceValue) == VELQ_CALLBACK_OFFSET(6),
                "slot 6");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetObjSeriesData) == VELQ_CALLBACK_OFFSET(7), "slot 7");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetSeriesData) == VELQ_CALLBACK_OFFSET(8), "slot 8");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetSeriesDataCount) == VELQ_CALLBACK_OFFSET(9),
                "slot 9");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetParamInteger) == VELQ_CALLBACK_OFFSET(10), "slot 10");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetParamDouble) == VELQ_CALLBACK_OFFSET(11), "slot 11");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetParamPChar) == VELQ_CALLBACK_OFFSET(12), "slot 12");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetParamBoolean) == VELQ_CALLBACK_OFFSET(13), "slot 13");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetValue) == VELQ_CALLBACK_OFFSET(14), "slot 14");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetRifPrec) == VELQ_CALLBACK_OFFSET(15), "slot 15");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetOldLastValue) == VELQ_CALLBACK_OFFSET(16), "slot 16");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, AddColumnGr) == VELQ_CALLBACK_OFFSET(17), "slot 17");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, AddColumnValueGr) == VELQ_CALLBACK_OFFSET(18),
                "slot 18");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, SetBoxSizeGr) == VELQ_CALLBACK_OFFSET(19), "slot 19");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, DeleteValueGr) == VELQ_CALLBACK_OFFSET(20), "slot 20");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, AddXYValue) == VELQ_CALLBACK_OFFSET(21), "slot 21");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, SetXYValue) == VELQ_CALLBACK_OFFSET(22), "slot 22");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, SetLastYValue) == VELQ_CALLBACK_OFFSET(23), "slot 23");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, SetValuesSerie) == VELQ_CALLBACK_OFFSET(24), "slot 24");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, SeriesDataClear) == VELQ_CALLBACK_OFFSET(25), "slot 25");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, YOriginSeries) == VELQ_CALLBACK_OFFSET(26), "slot 26");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, SetParamDouble) == VELQ_CALLBACK_OFFSET(27), "slot 27");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, SetParamInteger) == VELQ_CALLBACK_OFFSET(28), "slot 28");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, SetParamPChar) == VELQ_CALLBACK_OFFSET(29), "slot 29");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, FindNearPoint) == VELQ_CALLBACK_OFFSET(30), "slot 30");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, FindNearestPointStPos) == VELQ_CALLBACK_OFFSET(31),
                "slot 31");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, FindNearestStudio) == VELQ_CALLBACK_OFFSET(32),
                "slot 32");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetValueX) == VELQ_CALLBACK_OFFSET(33), "slot 33");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, DrawShapeGr) == VELQ_CALLBACK_OFFSET(34), "slot 34");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, WriteText) == VELQ_CALLBACK_OFFSET(35), "slot 35");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, MsgBox) == VELQ_CALLBACK_OFFSET(36), "slot 36");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetPosValuesGr) == VELQ_CALLBACK_OFFSET(37), "slot 37");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetStudioPosName) == VELQ_CALLBACK_OFFSET(38),
                "slot 38");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, SetCombineAxis) == VELQ_CALLBACK_OFFSET(39), "slot 39");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetValues) == VELQ_CALLBACK_OFFSET(40), "slot 40");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, AddXYValues) == VELQ_CALLBACK_OFFSET(41), "slot 41");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, GetSeriesView) == VELQ_CALLBACK_OFFSET(42), "slot 42");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, OpenSeriesWindow) == VELQ_CALLBACK_OFFSET(43),
                "slot 43");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, CommitSeriesWindow) == VELQ_CALLBACK_OFFSET(44),
                "slot 44");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, CopyParamText) == VELQ_CALLBACK_OFFSET(45), "slot 45");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, CopyStudioPosName) == VELQ_CALLBACK_OFFSET(46),
                "slot 46");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, OpenLineWindow) == VELQ_CALLBACK_OFFSET(47), "slot 47");
VELQ_ABI_ASSERT(offsetof(TStudioCallbacks, CommitLineWindow) == VELQ_CALLBACK_OFFSET(48),
                "slot 48");
VELQ_ABI_ASSERT(sizeof(VelqAxisView) == 48, "axis view size");
VELQ_ABI_ASSERT(offsetof(VelqAxisView, maximum_offset) == 32, "axis view maximum_offset");
VELQ_ABI_ASSERT(sizeof(VelqChartView) == 16, "chart view size");
VELQ_ABI_ASSERT(sizeof(TStudioCallbacks) == VELQ_CALLBACK_OFFSET(VELQ_CALLBACK_SLOTS),
                "table size");

/* ------------------------------------------------------------------------------------ */
/* Library exports and entry points                                                     */

/* Exported by every study library under these names. */
typedef uint32_t(VELQ_CALL* VelqStudyAbiVersionFn)(void);
typedef int32_t(VELQ_CALL* VelqGetIndicatorsCountFn)(void);
/* area: a zero-filled TRegStudio (GrafDLL) or a TRegInteractive whose Base points to a
 * zero-filled TRegStudio (GrafDLLInt). */
typedef uint8_t(VELQ_CALL* VelqGetIndicatorsoFn)(int32_t index, void* area);

#define VELQ_EXPORT_ABI_VERSION "VelqStudyAbiVersion"
#define VELQ_EXPORT_COUNT "GetIndicatorsCount"
#define VELQ_EXPORT_REGISTER "GetIndicatorso"

/* Entry points named in the registration records. */
typedef void(VELQ_CALL* VelqInitFn)(const TStudioCallbacks*, VelqStudyHandle, uint8_t full);
typedef void(VELQ_CALL* VelqStudyProcFn)(const TStudioCallbacks*, VelqStudyHandle);
typedef uint8_t(VELQ_CALL* VelqCheckResetFn)(const TStudioCallbacks*, VelqStudyHandle);
/* Interactive studies. */
typedef void(VELQ_CALL* VelqInteractiveResetFn)(const TStudioCallbacks*, VelqStudyHandle,
                                                uint8_t timeIsDate, uint8_t recompute);
typedef uint8_t(VELQ_CALL* VelqModifyPhaseFn)(const TStudioCallbacks*, VelqStudyHandle);
typedef void(VELQ_CALL* VelqInsPointFn)(const TStudioCallbacks*, VelqStudyHandle,
                                        uint8_t timeIsDate, int32_t x, int32_t y);
typedef void(VELQ_CALL* VelqDrawFn)(const TStudioCallbacks*, VelqStudyHandle, uint8_t timeIsDate,
                                    VelqChartRef chart, VelqAxisRef xAxis, VelqAxisRef yAxis);
typedef void(VELQ_CALL* VelqDrawModifyFn)(const TStudioCallbacks*, VelqStudyHandle,
                                          uint8_t timeIsDate, VelqChartRef chart, VelqAxisRef xAxis,
                                          VelqAxisRef yAxis, int32_t x, int32_t y);
typedef double(VELQ_CALL* VelqDistPointFn)(const TStudioCallbacks*, VelqStudyHandle, int32_t x,
                                           int32_t y, VelqChartRef chart, VelqAxisRef xAxis,
                                           VelqAxisRef yAxis);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQ_STUDY_ABI_H */
