// Every callback checks, in this order: the handle is not null, the pointer and text
// arguments are not null, the handle designates a live study, then its own preconditions.
// A failure (or any fault inside) is recorded as "Name: reason" and the callback returns
// its neutral result; nothing crosses back.
#include "charts/studies/study_callbacks.h"

#include "base/numbers.h"
#include "charts/studies/fixed_text.h"
#include "charts/studies/param_values.h"
#include "charts/studies/study_host.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>

namespace velq {
namespace {

// Thrown by Fail and caught only in Guarded; `reason` must point to text that outlives the throw,
// which holds here because every caller passes a string literal.
struct CallbackError {
    const char* reason;
};

// Leaves the callback body at once; Guarded turns the throw into a recorded "Name: reason" and
// returns the callback's neutral result.
[[noreturn]] void Fail(const char* reason) {
    throw CallbackError{reason};
}

// The context is the StudyHost address that BindStudyCallbacks stored in every slot, cast back
// here; it is valid only while that host lives.
StudyHost& HostOf(VelqHostContext* ctx) {
    return *reinterpret_cast<StudyHost*>(ctx);
}

// Runs `body` and turns any throw into a recorded error and the `neutral` result, so no exception
// leaves a callback. A null context returns `neutral` without recording anything, because there is
// no host to record into. A CallbackError records its own reason, and any other exception records
// "internal error".
template <class R, class Body>
R Guarded(VelqHostContext* ctx, const char* name, R neutral, Body&& body) noexcept {
    if (ctx == nullptr)
        return neutral;
    StudyHost& host = HostOf(ctx);
    try {
        return body(host);
    } catch (const CallbackError& e) {
        host.RecordError(name, e.reason);
    } catch (...) {
        host.RecordError(name, "internal error");
    }
    return neutral;
}

// Adapts a body that returns nothing to Guarded by returning a dummy 0, which the caller discards.
template <class Body>
void GuardedVoid(VelqHostContext* ctx, const char* name, Body&& body) noexcept {
    Guarded<int>(ctx, name, 0, [&](StudyHost& host) {
        body(host);
        return 0;
    });
}

// Checked before Live, so a null handle records "NULL handle" rather than "invalid handle".
void NeedHandle(VelqStudyHandle h) {
    if (h == VELQ_NULL_STUDY)
        Fail("NULL handle");
}

void NeedPointer(const void* p) {
    if (p == nullptr)
        Fail("NULL parameter");
}

// A non-null handle that no longer resolves to a study, such as one that was removed, fails with
// "invalid handle".
HostedStudy& Live(StudyHost& host, VelqStudyHandle h) {
    HostedStudy* study = host.FromHandle(h);
    if (study == nullptr)
        Fail("invalid handle");
    return *study;
}

TRegParam& NeedParam(HostedStudy& study, const char* name) {
    TRegParam* param = study.FindParam(name);
    if (param == nullptr)
        Fail("Parameter not found");
    return *param;
}

// Resolves a slot number to the series it names for this study; an unknown slot fails with
// "invalid seriesdata".
HostSeries& NeedSeries(StudyHost& host, HostedStudy& study, std::int32_t slot) {
    HostSeries* series = host.SlotSeries(study, slot);
    if (series == nullptr)
        Fail("invalid seriesdata");
    return *series;
}

// Used by the column and box callbacks, which only make sense on a point-and-figure series; a slot
// of any other kind is refused.
HostSeries& NeedPointFigure(StudyHost& host, HostedStudy& study, std::int32_t slot) {
    HostSeries& series = NeedSeries(host, study, slot);
    if (series.Kind() != VELQ_LINE_POINT_FIGURE)
        Fail("invalid Point and Figure series");
    return series;
}

// ---- 0-9 ---------------------------------------------------------------------------

VelqStudyHandle CreateLinkedStudio(VelqHostContext* ctx, VelqStudyHandle h, const char* code,
                                   const char* color) {
    // Adds a study of type `code`, places it on the calling study, records the caller as its
    // creator and sets both combine_axis and other_axis. Returns the new handle, or the null
    // handle after an error.
    return Guarded<VelqStudyHandle>(ctx, "CreateLinkedStudio", VELQ_NULL_STUDY,
                                    [&](StudyHost& host) {
                                        NeedHandle(h);
                                        NeedPointer(code);
                                        NeedPointer(color);
                                        HostedStudy& caller = Live(host, h);
                                        const std::string placement = caller.name;
                                        HostedStudy* study = host.AddStudy(code);
                                        // An unknown type or a refused name from the host is
                                        // reported to the plug-in as "internal error".
                                        if (study == nullptr)
                                            Fail("internal error");
                                        study->placement = placement;
                                        study->created_by = placement;
                                        study->combine_axis = true;
                                        study->other_axis = true;
                                        // Only a colour text that ColorFromAbiText accepts
                                        // recolours the lines; then every line of the new study
                                        // takes that colour and is drawn dotted. Otherwise the
                                        // lines keep their defaults.
                                        if (auto rgb = ColorFromAbiText(color)) {
                                            for (StudyLine& line : study->lines) {
                                                line.series->color = *rgb;
                                                line.series->dotted = true;
                                            }
                                        }
                                        return host.HandleOf(*study);
                                    });
}

// A study that is busy cannot be activated from a callback; the attempt records "internal error"
// and returns 0.
std::uint8_t ActivateStudio(VelqHostContext* ctx, VelqStudyHandle h) {
    return Guarded<std::uint8_t>(ctx, "ActivateStudio", 0, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        if (study.busy)
            Fail("internal error");
        return static_cast<std::uint8_t>(host.Activate(study) ? 1 : 0);
    });
}

// Sizes the study's scratch memory to `size` bytes, from 1 up to kMaxWorkArea, and returns its
// address, which may move on each call. Storage is counted in max_align_t units so the block is
// suitably aligned for any scalar; with 16-byte units, a size of 100 gives 7 units, 112 bytes.
void* DimWorkArea(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t size) {
    return Guarded<void*>(ctx, "DimWorkArea", nullptr, [&](StudyHost& host) -> void* {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        if (size <= 0 || size > StudyHost::kMaxWorkArea)
            Fail("internal error");
        // Keeps the old content up to the smaller size; new bytes are zero.
        const std::size_t units = (static_cast<std::size_t>(size) + sizeof(std::max_align_t) - 1) /
                                  sizeof(std::max_align_t);
        study.work_area.resize(units);
        // The bytes between the old logical size and the new one are zeroed explicitly. After a
        // shrink and then a grow they can sit inside units that resize kept, still holding earlier
        // content.
        const std::size_t old = study.work_area_size;
        if (old < static_cast<std::size_t>(size))
            std::memset(reinterpret_cast<char*>(study.work_area.data()) + old, 0,
                        static_cast<std::size_t>(size) - old);
        study.work_area_size = static_cast<std::size_t>(size);
        return study.work_area.data();
    });
}

// Returns null until DimWorkArea has given a nonzero size; otherwise returns the same block
// DimWorkArea returned last.
void* GetWorkArea(VelqHostContext* ctx, VelqStudyHandle h) {
    return Guarded<void*>(ctx, "GetWorkArea", nullptr, [&](StudyHost& host) -> void* {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        return study.work_area_size == 0 ? nullptr : study.work_area.data();
    });
}

// Points a line of the study at the input slot named `source_name` and returns that slot. An
// unknown line or slot name returns 0, records no error and leaves the link unchanged.
std::int32_t SetDataSourceLink(VelqHostContext* ctx, VelqStudyHandle h, const char* line_name,
                               const char* source_name) {
    return Guarded<std::int32_t>(ctx, "SetDataSourceLink", 0, [&](StudyHost& host) {
        NeedHandle(h);
        if (line_name == nullptr || source_name == nullptr)
            Fail("NULL parameters");
        HostedStudy& study = Live(host, h);
        StudyLine* line = study.FindLine(line_name);
        const int slot = study.SlotOf(source_name);
        if (line == nullptr || slot == 0)
            return 0;
        line->input_slot = slot;
        return slot;
    });
}

// Returns the slot a line currently reads from, or 0 for an unknown line name.
std::int32_t GetDataSource(VelqHostContext* ctx, VelqStudyHandle h, const char* line_name) {
    return Guarded<std::int32_t>(ctx, "GetDataSource", 0, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(line_name);
        HostedStudy& study = Live(host, h);
        StudyLine* line = study.FindLine(line_name);
        return line ? line->input_slot : 0;
    });
}

// The neutral result is 1. A missing parameter or one that is not a source input also answers 1
// and records no error, unlike the GetParam callbacks.
std::uint8_t GetDataSourceValue(VelqHostContext* ctx, VelqStudyHandle h, const char* name) {
    return Guarded<std::uint8_t>(ctx, "GetDataSourceValue", 1, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(name);
        HostedStudy& study = Live(host, h);
        const TRegParam* param = study.FindParam(name);
        if (param == nullptr || param->ParamType != VELQ_PARAM_SOURCE)
            return std::uint8_t{1};
        return param->SourceCode;
    });
}

// Returns the slot's series as an opaque reference, null when the slot name does not resolve.
// DrawShapeGr later turns such a reference back into a series through SeriesOf.
VelqSeriesRef GetObjSeriesData(VelqHostContext* ctx, VelqStudyHandle h, const char* slot_name) {
    return Guarded<VelqSeriesRef>(ctx, "GetObjSeriesData", nullptr, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(slot_name);
        HostedStudy& study = Live(host, h);
        HostSeries* series = host.SlotSeries(study, study.SlotOf(slot_name));
        return reinterpret_cast<VelqSeriesRef>(series);
    });
}

// Returns the slot number for a name, with the same lookup SetDataSourceLink uses.
std::int32_t GetSeriesData(VelqHostContext* ctx, VelqStudyHandle h, const char* slot_name) {
    return Guarded<std::int32_t>(ctx, "GetSeriesData", 0, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(slot_name);
        return Live(host, h).SlotOf(slot_name);
    });
}

// A security study answers with the length of its attached history whatever `slot` is, and fails
// when no history is attached. Any other study answers with the point count of the slot's series;
// failures give -1.
std::int32_t GetSeriesDataCount(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot) {
    return Guarded<std::int32_t>(ctx, "GetSeriesDataCount", -1, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        if (study.IsSecurity()) {
            if (!study.data)
                Fail("invalid seriesdata");
            return static_cast<std::int32_t>(study.data->Count());
        }
        const HostSeries& series = NeedSeries(host, study, slot);
        return static_cast<std::int32_t>(series.Count());
    });
}

// ---- 10-16 -------------------------------------------------------------------------

std::int32_t GetParamInteger(VelqHostContext* ctx, VelqStudyHandle h, const char* name) {
    // A missing parameter is an error here, and the value conversion is left to ParamInteger.
    return Guarded<std::int32_t>(ctx, "GetParamInteger", 0, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(name);
        return ParamInteger(NeedParam(Live(host, h), name));
    });
}

// A parameter whose text does not read as a number gives 0.0 without recording an error.
double GetParamDouble(VelqHostContext* ctx, VelqStudyHandle h, const char* name) {
    return Guarded<double>(ctx, "GetParamDouble", 0.0, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(name);
        return ParamNumber(NeedParam(Live(host, h), name)).value_or(0.0);
    });
}

// Returns the parameter's own stored text, not a copy, and null for a parameter that is not a text
// parameter.
const char* GetParamPChar(VelqHostContext* ctx, VelqStudyHandle h, const char* name) {
    return Guarded<const char*>(ctx, "GetParamPChar", nullptr, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(name);
        TRegParam& param = NeedParam(Live(host, h), name);
        return IsTextParam(param) ? static_cast<const char*>(param.Value) : nullptr;
    });
}

// Any number other than zero reads as 1; text that is not a number reads as 0.
std::uint8_t GetParamBoolean(VelqHostContext* ctx, VelqStudyHandle h, const char* name) {
    return Guarded<std::uint8_t>(ctx, "GetParamBoolean", 0, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(name);
        const auto v = ParamNumber(NeedParam(Live(host, h), name));
        return static_cast<std::uint8_t>(v && *v != 0.0 ? 1 : 0);
    });
}

// The field is chosen by the first letter of `field` only. ReadValues fills `reason` when it
// refuses, and that reason becomes the recorded error with -1.0 returned.
double GetValue(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot, const char* field,
                std::int32_t index) {
    return Guarded<double>(ctx, "GetValue", -1.0, [&](StudyHost& host) {
        NeedHandle(h);
        if (field == nullptr)
            Fail("NULL parameter (2)");
        HostedStudy& study = Live(host, h);
        double value = -1.0;
        const char* reason = "internal error";
        if (!host.ReadValues(study, slot, FieldFromLetter(field[0]), index, 1, &value, reason))
            Fail(reason);
        return value;
    });
}

// Writes `*value` only when it returns 1: the study must be a security with a non-empty history
// that carries a previous reference value. Otherwise it returns 0 with the output untouched and
// records no error.
std::uint8_t GetRifPrec(VelqHostContext* ctx, VelqStudyHandle h, double* value) {
    return Guarded<std::uint8_t>(ctx, "GetRifPrec", 0, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(value);
        HostedStudy& study = Live(host, h);
        if (!study.IsSecurity() || !study.data || study.data->Count() == 0 ||
            !study.data->previous_reference)
            return std::uint8_t{0};
        *value = *study.data->previous_reference;
        return std::uint8_t{1};
    });
}

// Returns the last value a study had for a field. X is read live, from the history's last point or
// the series' last x, while the other fields come from the snapshot the host keeps, which must be
// valid.
double GetOldLastValue(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                       const char* field) {
    return Guarded<double>(ctx, "GetOldLastValue", -1.0, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(field);
        HostedStudy& study = Live(host, h);
        const Field f = FieldFromLetter(field[0]);
        const char* reason = "internal error";
        if (study.IsSecurity()) {
            if (f == Field::X) {
                double x = -1.0;
                // With no history, n is 0 and the index asked for is -1, which is left to
                // ReadValues to refuse.
                const auto n = study.data ? static_cast<std::int64_t>(study.data->Count()) : 0;
                if (!host.ReadValues(study, 0, f, n - 1, 1, &x, reason))
                    Fail(reason);
                return x;
            }
            if (!study.own_snapshot.valid)
                Fail("internal error");
            return study.own_snapshot.value[static_cast<int>(f)];
        }
        const HostSeries& series = NeedSeries(host, study, slot);
        if (f == Field::X) {
            if (series.Empty())
                Fail("invalid index");
            return series.x.back();
        }
        // Non-security studies keep one snapshot per slot, indexed by the slot number that
        // NeedSeries has just accepted.
        const LastValues& last = study.snapshot[static_cast<std::size_t>(slot)];
        if (!last.valid)
            Fail("internal error");
        return last.value[static_cast<int>(f)];
    });
}

// ---- 17-26 -------------------------------------------------------------------------

std::int32_t AddColumnGr(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot, double date,
                         double price, std::int32_t boxes) {
    // Starts a new point-and-figure column at `date` and `price` with `boxes` boxes.
    return Guarded<std::int32_t>(ctx, "AddColumnGr", 0, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        NeedPointFigure(host, study, slot).AddColumn(date, price, boxes);
        return 0;
    });
}

// The date argument is not used; the boxes are added to the series' current column.
std::int32_t AddColumnValueGr(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                              double /*date*/, std::int32_t boxes) {
    return Guarded<std::int32_t>(ctx, "AddColumnValueGr", 0, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        NeedPointFigure(host, study, slot).AddBoxes(boxes);
        return 0;
    });
}

// Stores both values on the series without checking them.
std::int32_t SetBoxSizeGr(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                          double box_size, std::int32_t reversal) {
    return Guarded<std::int32_t>(ctx, "SetBoxSizeGr", 0, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        HostSeries& series = NeedPointFigure(host, study, slot);
        series.box_size = box_size;
        series.reversal = reversal;
        return 0;
    });
}

std::int32_t DeleteValueGr(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                           std::int32_t boxes) {
    return Guarded<std::int32_t>(ctx, "DeleteValueGr", 0, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        NeedPointFigure(host, study, slot).RemoveBoxes(boxes);
        return 0;
    });
}

// Appends one point to any kind of series the slot names.
std::int32_t AddXYValue(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot, double x,
                        double y) {
    return Guarded<std::int32_t>(ctx, "AddXYValue", 0, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        NeedSeries(host, study, slot).Append(x, y);
        return 0;
    });
}

// BeforeChange runs even when the index then turns out to be out of range. An out-of-range index
// is ignored without an error, and the result is always 0.
std::int32_t SetXYValue(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot, double x,
                        double y, std::int32_t index) {
    return Guarded<std::int32_t>(ctx, "SetXYValue", 0, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        HostSeries& series = NeedSeries(host, study, slot);
        series.BeforeChange();
        if (index < 0 || static_cast<std::size_t>(index) >= series.Count())
            return 0;
        series.x.Set(static_cast<std::size_t>(index), x);
        series.y.Set(static_cast<std::size_t>(index), y);
        return 0;
    });
}

// An empty series is left as it is without an error.
std::int32_t SetLastYValue(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot, double y) {
    return Guarded<std::int32_t>(ctx, "SetLastYValue", 0, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        HostSeries& series = NeedSeries(host, study, slot);
        series.BeforeChange();
        if (!series.Empty())
            series.y.Set(series.y.size() - 1, y);
        return 0;
    });
}

// For a security, `y` overrides the history's value of the chosen field at `index`, and a negative
// index is ignored. For other studies the point's x is set, and only a candle series takes `y`,
// into the column the field letter picks, with C and Y both meaning the close.
void SetValuesSerie(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot, double x, double y,
                    const char* field, std::int32_t index) {
    GuardedVoid(ctx, "SetValuesSerie", [&](StudyHost& host) {
        NeedHandle(h);
        if (field == nullptr)
            Fail("NULL paramater (2)");
        HostedStudy& study = Live(host, h);
        const Field f = FieldFromLetter(field[0]);
        if (study.IsSecurity()) {
            if (study.data && index >= 0)
                study.data->SetOverride(f, static_cast<std::size_t>(index), y);
            return;
        }
        HostSeries& series = NeedSeries(host, study, slot);
        series.BeforeChange();
        if (index < 0 || static_cast<std::size_t>(index) >= series.Count())
            return;
        const auto i = static_cast<std::size_t>(index);
        series.x.Set(i, x);
        if (series.Kind() != VELQ_LINE_CANDLE)
            return;
        if (f == Field::C || f == Field::Y)
            series.y.Set(i, y);
        else if (f == Field::O)
            series.open.Set(i, y);
        else if (f == Field::H)
            series.high.Set(i, y);
        else if (f == Field::L)
            series.low.Set(i, y);
    });
}

// With a null line name, all lines of a security study are cleared together with the values it
// wrote over its history. A null name for any other study is refused as "NULL parameter".
void SeriesDataClear(VelqHostContext* ctx, VelqStudyHandle h, const char* line_name) {
    GuardedVoid(ctx, "SeriesDataClear", [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy* study = host.FromHandle(h);
        if (line_name == nullptr) {
            if (study == nullptr)
                Fail("invalid handle");
            if (!study->IsSecurity())
                Fail("NULL parameter");
            // A security's lines and the values it wrote over its history; the history
            // itself belongs to the data feed.
            for (StudyLine& line : study->lines)
                line.series->Clear();
            if (study->data)
                study->data->ClearOverrides();
            return;
        }
        if (study == nullptr)
            Fail("invalid handle");
        StudyLine* line = study->FindLine(line_name);
        // An unknown line name here records "internal error", not a lookup failure.
        if (line == nullptr)
            Fail("internal error");
        line->series->Clear();
    });
}

std::int32_t YOriginSeries(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                           double origin) {
    // Only volume and area series keep an origin; for other kinds the call succeeds and changes
    // nothing.
    return Guarded<std::int32_t>(ctx, "YOriginSeries", 0, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        HostSeries& series = NeedSeries(host, study, slot);
        if (series.Kind() == VELQ_LINE_VOLUME || series.Kind() == VELQ_LINE_AREA)
            series.origin = origin;
        return 0;
    });
}

// ---- 27-29 -------------------------------------------------------------------------

void SetParamDouble(VelqHostContext* ctx, VelqStudyHandle h, const char* name, double value) {
    // Only real and date parameters take a double; other types are skipped without an error.
    // Infinity and NaN are refused, and finite values are stored as formatted text in the
    // parameter's fixed buffer.
    GuardedVoid(ctx, "SetParamDouble", [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(name);
        TRegParam& param = NeedParam(Live(host, h), name);
        if (param.ParamType != VELQ_PARAM_REAL && param.ParamType != VELQ_PARAM_DATE)
            return;
        if (!std::isfinite(value))
            Fail("internal error");
        StoreFixedText(param.Value, FormatDouble(value));
    });
}

void SetParamInteger(VelqHostContext* ctx, VelqStudyHandle h, const char* name,
                     std::int32_t value) {
    // Integer, source, choice and flag parameters take the value as formatted text; every other
    // type ignores it silently.
    GuardedVoid(ctx, "SetParamInteger", [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(name);
        TRegParam& param = NeedParam(Live(host, h), name);
        if (param.ParamType == VELQ_PARAM_INTEGER || param.ParamType == VELQ_PARAM_SOURCE ||
            param.ParamType == VELQ_PARAM_CHOICE || param.ParamType == VELQ_PARAM_FLAG)
            StoreFixedText(param.Value, FormatInt(value));
    });
}

// Stored only into a text parameter; other types ignore it silently.
void SetParamPChar(VelqHostContext* ctx, VelqStudyHandle h, const char* name, const char* text) {
    GuardedVoid(ctx, "SetParamPChar", [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(name);
        NeedPointer(text);
        TRegParam& param = NeedParam(Live(host, h), name);
        if (IsTextParam(param))
            StoreFixedText(param.Value, text);
    });
}

// ---- 30-39: chart services, answered by the chart the host is attached to ----------

StudyChart& NeedChart(StudyHost& host) {
    // Callbacks 30-39 need an attached chart; with none they fail with "no chart".
    if (host.Chart() == nullptr)
        Fail("no chart");
    return *host.Chart();
}

// The data-source code a parameter keeps in its Extra text (FindNearPoint's field choice).
int SourceCodeOf(const TRegParam& param) {
    // A number in the parameter's Extra text wins. Failing that, a source parameter gives its
    // SourceCode and any other parameter gives 0. For example, Extra "4" gives 4, while empty
    // Extra on a source parameter with SourceCode 2 gives 2.
    const auto code = ParseInt(BoundedText(param.Extra));
    return code ? static_cast<int>(*code)
                : (param.ParamType == VELQ_PARAM_SOURCE ? param.SourceCode : 0);
}

// `x` and `y` are both input and output: the chart searches from them and they are overwritten
// only when it returns true. The source code must lie between 0 and 9.
std::uint8_t FindNearPoint(VelqHostContext* ctx, VelqStudyHandle h, const char* series_name,
                           const char* param_name, double* x, double* y, std::uint8_t x_is_date) {
    return Guarded<std::uint8_t>(ctx, "FindNearPoint", 0, [&](StudyHost& host) -> std::uint8_t {
        NeedHandle(h);
        NeedPointer(series_name);
        NeedPointer(param_name);
        NeedPointer(x);
        NeedPointer(y);
        HostedStudy& study = Live(host, h);
        const int code = SourceCodeOf(NeedParam(study, param_name));
        if (code < 0 || code > 9)
            Fail("internal error");
        double nx = *x, ny = *y;
        if (!NeedChart(host).FindNearPoint(study, series_name, code, nx, ny, x_is_date != 0))
            return 0;
        *x = nx;
        *y = ny;
        return 1;
    });
}

// Both outputs are written only when the chart finds a point; otherwise they are left as they were
// and 0 is returned.
std::uint8_t FindNearestPointStPos(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t x,
                                   std::int32_t y, double* time_value, double* value) {
    return Guarded<std::uint8_t>(ctx, "FindNearestPointStPos", 0,
                                 [&](StudyHost& host) -> std::uint8_t {
                                     NeedHandle(h);
                                     NeedPointer(time_value);
                                     NeedPointer(value);
                                     HostedStudy& study = Live(host, h);
                                     double tv = 0, v = 0;
                                     if (!NeedChart(host).FindNearestPointStPos(study, x, y, tv, v))
                                         return 0;
                                     *time_value = tv;
                                     *value = v;
                                     return 1;
                                 });
}

// The axis outputs are written only when a study is found; otherwise the null handle is returned
// and they are left untouched.
VelqStudyHandle FindNearestStudio(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t x,
                                  std::int32_t y, const char* codes, VelqAxisRef* x_axis,
                                  VelqAxisRef* y_axis) {
    return Guarded<VelqStudyHandle>(
        ctx, "FindNearestStudio", VELQ_NULL_STUDY, [&](StudyHost& host) -> VelqStudyHandle {
            NeedHandle(h);
            NeedPointer(codes);
            NeedPointer(x_axis);
            NeedPointer(y_axis);
            HostedStudy& study = Live(host, h);
            VelqAxisRef xa = nullptr, ya = nullptr;
            HostedStudy* found = NeedChart(host).FindNearestStudio(study, x, y, codes, xa, ya);
            if (found == nullptr)
                return VELQ_NULL_STUDY;
            *x_axis = xa;
            *y_axis = ya;
            return host.HandleOf(*found);
        });
}

// A non-finite x gives -1.0 without an error. Otherwise x is rounded to four decimals before the
// chart sees it: 1.23456 becomes round(12345.6) / 10000, which is 1.2346.
double GetValueX(VelqHostContext* ctx, VelqStudyHandle h, double x, std::uint8_t to_point) {
    return Guarded<double>(ctx, "GetValueX", -1.0, [&](StudyHost& host) -> double {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        if (!std::isfinite(x))
            return -1.0;
        return NeedChart(host).GetValueX(study, std::round(x * 10000.0) / 10000.0, to_point != 0);
    });
}

std::int32_t DrawShapeGr(VelqHostContext* ctx, VelqStudyHandle h, std::uint8_t shape,
                         VelqSeriesRef series, std::int32_t a, std::int32_t b, std::int32_t c,
                         std::int32_t d, std::int32_t e, std::int32_t f, std::int32_t g,
                         std::int32_t hh) {
    // A null series reference means nothing to draw: 0 is returned without an error. A non-null
    // reference must resolve through SeriesOf, and the shape number must lie between 0 and 5; the
    // eight integers go to the chart unchanged.
    return Guarded<std::int32_t>(ctx, "DrawShapeGr", 0, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        if (series == nullptr)
            return 0; // nothing to draw with
        const HostSeries* pen = host.SeriesOf(series);
        if (pen == nullptr)
            Fail("invalid seriesdata");
        if (shape > 5)
            Fail("internal error");
        NeedChart(host).DrawShape(study, shape, *pen, {a, b, c, d, e, f, g, hh});
        return 0;
    });
}

std::int32_t WriteText(VelqHostContext* ctx, VelqStudyHandle h, const char* text, std::int32_t x,
                       std::int32_t y) {
    // The handle and text checks run before Guarded, so their errors are recorded under
    // "WriteText", and an empty text is refused just like a null one. Errors inside the body are
    // recorded under "WriteTextGr".
    if (ctx == nullptr)
        return 0;
    StudyHost& host = HostOf(ctx);
    if (h == VELQ_NULL_STUDY) {
        host.RecordError("WriteText", "NULL handle");
        return 0;
    }
    if (text == nullptr || text[0] == 0) {
        host.RecordError("WriteText", "NULL parameter");
        return 0;
    }
    return Guarded<std::int32_t>(ctx, "WriteTextGr", 0, [&](StudyHost& h2) -> std::int32_t {
        HostedStudy& study = Live(h2, h);
        NeedChart(h2).WriteText(study, text, x, y);
        return 0;
    });
}

// The text goes into the host's message record for the study; an empty text is refused.
void MsgBox(VelqHostContext* ctx, VelqStudyHandle h, const char* text) {
    GuardedVoid(ctx, "MsgBox", [&](StudyHost& host) {
        NeedHandle(h);
        if (text == nullptr || text[0] == 0)
            Fail("NULL parameter");
        host.RecordMessage(Live(host, h), text);
    });
}

std::uint8_t GetPosValuesGr(VelqHostContext* ctx, VelqStudyHandle h, const char* name, std::int32_t,
                            std::int32_t, VelqAxisRef* x_axis, VelqAxisRef* y_axis,
                            std::uint8_t by_series, std::uint8_t* flag) {
    // The two unnamed integer arguments are not used. The axes are written only when the chart
    // succeeds with both axes non-null, and `*flag` is cleared only for a point-and-figure series;
    // otherwise it keeps the caller's value.
    return Guarded<std::uint8_t>(ctx, "GetPosValuesGr", 0, [&](StudyHost& host) -> std::uint8_t {
        NeedHandle(h);
        NeedPointer(name);
        NeedPointer(x_axis);
        NeedPointer(y_axis);
        NeedPointer(flag);
        HostedStudy& study = Live(host, h);
        VelqAxisRef xa = nullptr, ya = nullptr;
        bool point_figure = false;
        if (!NeedChart(host).GetPosValues(study, name, by_series != 0, xa, ya, point_figure) ||
            xa == nullptr || ya == nullptr)
            return 0;
        *x_axis = xa;
        *y_axis = ya;
        if (point_figure)
            *flag = 0;
        return 1;
    });
}

// Returns a pointer into the study's placement string, which stays valid only until that string
// changes or the study goes away; CopyStudioPosName gives a copy instead.
const char* GetStudioPosName(VelqHostContext* ctx, VelqStudyHandle h) {
    return Guarded<const char*>(ctx, "GetStudioPosName", nullptr, [&](StudyHost& host) {
        NeedHandle(h);
        return Live(host, h).placement.c_str();
    });
}

std::int32_t SetCombineAxis(VelqHostContext* ctx, VelqStudyHandle h, std::uint8_t value) {
    return Guarded<std::int32_t>(ctx, "SetCombineAxis", 0, [&](StudyHost& host) {
        NeedHandle(h);
        Live(host, h).other_axis = value != 0;
        return 0;
    });
}

// ---- 40-41: bulk access ------------------------------------------------------------

std::int32_t GetValues(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                       const char* field, std::int32_t first, std::int32_t count, double* out) {
    // `out` must have room for `count` doubles starting at index `first`; ReadValues checks the
    // range and gives the refusal reason. On success `count` itself is returned.
    return Guarded<std::int32_t>(ctx, "GetValues", -1, [&](StudyHost& host) {
        NeedHandle(h);
        if (field == nullptr)
            Fail("NULL parameter (2)");
        NeedPointer(out);
        HostedStudy& study = Live(host, h);
        const char* reason = "internal error";
        if (!host.ReadValues(study, slot, FieldFromLetter(field[0]), first, count, out, reason))
            Fail(reason);
        return count;
    });
}

std::int32_t AddXYValues(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                         const double* x, const double* y, std::int32_t count) {
    // A count of 0 appends nothing and succeeds, while a negative count or a point-and-figure
    // series is refused. On a candle series, open, high and low all take the y values, so each
    // appended candle is flat at its y.
    return Guarded<std::int32_t>(ctx, "AddXYValues", -1, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(x);
        NeedPointer(y);
        HostedStudy& study = Live(host, h);
        HostSeries& series = NeedSeries(host, study, slot);
        if (count < 0 || series.Kind() == VELQ_LINE_POINT_FIGURE)
            Fail("internal error");
        series.BeforeChange();
        const auto n = static_cast<std::size_t>(count);
        series.x.Append(x, n);
        series.y.Append(y, n);
        if (series.Kind() == VELQ_LINE_CANDLE) {
            series.open.Append(y, n);
            series.high.Append(y, n);
            series.low.Append(y, n);
        }
        return count;
    });
}

// ---- 42-44: zero-copy access ------------------------------------------------------

std::int32_t GetSeriesView(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                           const char* field, VelqSeriesView* view) {
    // Gives read access to one column of the slot's series without copying: data, point count and
    // the column's generation as ColumnOf reports them. The stride is always 1 and reserved is
    // always 0, and the count is also returned.
    return Guarded<std::int32_t>(ctx, "GetSeriesView", -1, [&](StudyHost& host) {
        NeedHandle(h);
        if (field == nullptr)
            Fail("NULL parameter (2)");
        NeedPointer(view);
        HostedStudy& study = Live(host, h);
        const char* reason = "internal error";
        SeriesColumn column;
        if (!host.ColumnOf(study, slot, FieldFromLetter(field[0]), column, reason))
            Fail(reason);
        view->data = column.data;
        view->stride = 1;
        view->count = static_cast<std::int32_t>(column.count);
        view->generation = column.generation;
        view->reserved = 0;
        return view->count;
    });
}

// The study's own line series of a slot, for writing in place.
HostSeries& NeedOwnLine(StudyHost& host, HostedStudy& study, std::int32_t slot) {
    // A slot can be written in place only when it maps to one of the study's own lines that is not
    // a mirror. Candle and point-and-figure series are refused, since they have more than one y
    // column.
    HostSeries& series = NeedSeries(host, study, slot);
    const StudySlot& entry = study.slot_table[static_cast<std::size_t>(slot)];
    if (entry.line < 0 || study.lines[static_cast<std::size_t>(entry.line)].mirror)
        Fail("invalid seriesdata");
    if (series.Kind() == VELQ_LINE_CANDLE || series.Kind() == VELQ_LINE_POINT_FIGURE)
        Fail("invalid seriesdata");
    return series;
}

// What an opened window tells the plug-in: its storage (x null for a line window), its
// points and the generation its commit must name. Returns the number of points.
std::int32_t DescribeWindow(VelqWriteWindow& window, double* x, double* y, std::int32_t from,
                            std::int32_t to, std::uint32_t generation) {
    // For example, from 10 and to 25 describe 15 points.
    window.x = x;
    window.y = y;
    window.from = from;
    window.to = to;
    window.generation = generation;
    window.reserved = 0;
    return to - from;
}

std::int32_t OpenSeriesWindow(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                              std::int32_t from, std::int32_t to, VelqWriteWindow* window) {
    // Needs 0 <= from <= to and a range the series accepts. The window carries the series'
    // generation at open time, which the later commit has to name.
    return Guarded<std::int32_t>(ctx, "OpenSeriesWindow", -1, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(window);
        HostedStudy& study = Live(host, h);
        HostSeries& series = NeedOwnLine(host, study, slot);
        double* wx = nullptr;
        double* wy = nullptr;
        if (from < 0 || to < from ||
            !series.OpenWindow(static_cast<std::size_t>(from), static_cast<std::size_t>(to), wx,
                               wy))
            Fail("invalid index");
        return DescribeWindow(*window, wx, wy, from, to, series.Generation());
    });
}

// kNoWindow and kStale report the same reason. kNone never reaches this switch from RefuseOnFault
// and falls through to "internal error".
const char* WindowFaultReason(WindowFault fault) {
    switch (fault) {
    case WindowFault::kNoWindow:
    case WindowFault::kStale:
        return "stale window";
    case WindowFault::kBadCount:
        return "invalid count";
    case WindowFault::kNotFinite:
        return "value not finite";
    case WindowFault::kOverrun:
        return "write past the window";
    case WindowFault::kNone:
        break;
    }
    return "internal error";
}

// A refused commit: the study gets its message, the plug-in its error.
void RefuseOnFault(StudyHost& host, HostedStudy& study, HostSeries& series, WindowFault fault) {
    // The refused write is recorded against the study and series before the error is raised, so
    // the study sees its own message as well as the plug-in error.
    if (fault == WindowFault::kNone)
        return;
    host.RecordRefusedWrite(study, series, fault);
    Fail(WindowFaultReason(fault));
}

std::int32_t CommitSeriesWindow(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                                std::uint32_t generation, std::int32_t count) {
    // Returns `count` when the commit succeeds; any fault from CommitWindow records the refusal
    // and gives -1.
    return Guarded<std::int32_t>(ctx, "CommitSeriesWindow", -1, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        HostSeries& series = NeedOwnLine(host, study, slot);
        const WindowFault fault = series.CommitWindow(generation, count);
        RefuseOnFault(host, study, series, fault);
        return count;
    });
}

// ---- 47-48: line windows aligned with an input -----------------------------------------

std::int32_t OpenLineWindow(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                            std::int32_t from, std::int32_t to, std::int32_t input_slot,
                            std::int32_t input_first, VelqWriteWindow* window) {
    // Opens a y-only window on an own line whose x values come from the input slot's x column,
    // starting at `input_first`. The window's x is therefore null.
    return Guarded<std::int32_t>(ctx, "OpenLineWindow", -1, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(window);
        HostedStudy& study = Live(host, h);
        HostSeries& series = NeedOwnLine(host, study, slot);
        // For a non-security study, the input cannot be the line being written.
        if (!study.IsSecurity() && host.SlotSeries(study, input_slot) == &series)
            Fail("invalid seriesdata"); // its x would be read while being replaced
        const char* reason = "internal error";
        SeriesColumn xs;
        if (!host.ColumnOf(study, input_slot, Field::X, xs, reason))
            Fail(reason);
        // The span is computed in 64 bits so `to - from` and `input_first + span` cannot overflow
        // for any int32 inputs. For example, from 0, to 50 and input_first 100 against an input of
        // 140 points gives 150 > 140, which is refused.
        const std::int64_t span = static_cast<std::int64_t>(to) - from;
        double* wy = nullptr;
        if (from < 0 || span < 0 || input_first < 0 ||
            input_first + span > static_cast<std::int64_t>(xs.count) ||
            !series.OpenLineWindow(static_cast<std::size_t>(from), static_cast<std::size_t>(to), wy,
                                   xs.generation, static_cast<std::size_t>(input_first),
                                   input_slot))
            Fail("invalid index");
        return DescribeWindow(*window, nullptr, wy, from, to, series.Generation());
    });
}

std::int32_t CommitLineWindow(VelqHostContext* ctx, VelqStudyHandle h, std::int32_t slot,
                              std::uint32_t generation, std::int32_t count) {
    // Exactly one of three paths sets the fault. A line window is checked against its input as it
    // is now; a plain series window is dropped and reported stale; no window at all gives
    // kNoWindow.
    return Guarded<std::int32_t>(ctx, "CommitLineWindow", -1, [&](StudyHost& host) {
        NeedHandle(h);
        HostedStudy& study = Live(host, h);
        HostSeries& series = NeedOwnLine(host, study, slot);
        WindowFault fault = WindowFault::kNoWindow;
        if (series.HasLineWindow()) {
            // The input is found again the way the window found it: a slot that now holds
            // another series, or the same one changed, gives another generation.
            const std::int32_t input_slot = series.LineWindowInput();
            const char* reason = nullptr;
            SeriesColumn xs;
            // If the input slot no longer resolves, an empty column is passed instead, so
            // CommitLineWindow sees a mismatch rather than the call ending early.
            if (!host.ColumnOf(study, input_slot, Field::X, xs, reason))
                xs = SeriesColumn{};
            fault = series.CommitLineWindow(generation, count, xs.shared, xs.count, xs.generation);
        } else if (series.HasWindow()) {
            series.DropWindow();
            fault = WindowFault::kStale;
        }
        RefuseOnFault(host, study, series, fault);
        return count;
    });
}

// ---- 45-46: bounded text copies -------------------------------------------------------

std::int32_t CopyText(std::string_view text, char* out, std::int32_t size) {
    // Callers guarantee size >= 1. At most size - 1 bytes are copied and the result is always
    // terminated. The full text length is returned, capped at INT32_MAX, so a result >= size
    // signals truncation: "ABCDEFG" with size 4 writes "ABC" and returns 7.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
}

std::int32_t CopyParamText(VelqHostContext* ctx, VelqStudyHandle h, const char* name, char* out,
                           std::int32_t size) {
    // A parameter that is not a text parameter is reported as "Parameter not found", the same as a
    // missing one.
    return Guarded<std::int32_t>(ctx, "CopyParamText", -1, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(name);
        NeedPointer(out);
        if (size < 1)
            Fail("NULL parameter");
        TRegParam& param = NeedParam(Live(host, h), name);
        if (!IsTextParam(param))
            Fail("Parameter not found");
        return CopyText(BoundedText(param.Value), out, size);
    });
}

std::int32_t CopyStudioPosName(VelqHostContext* ctx, VelqStudyHandle h, char* out,
                               std::int32_t size) {
    // Copies the placement into the caller's buffer, giving a lasting copy of what
    // GetStudioPosName points into.
    return Guarded<std::int32_t>(ctx, "CopyStudioPosName", -1, [&](StudyHost& host) {
        NeedHandle(h);
        NeedPointer(out);
        if (size < 1)
            Fail("NULL parameter");
        return CopyText(Live(host, h).placement, out, size);
    });
}

} // namespace

// Fills the callback table the plug-ins call through. Every entry gets its function and the host's
// address as context, so the host must outlive every plug-in use of `t`. The ABI version and slot
// count are written alongside.
void BindStudyCallbacks(StudyHost& host, TStudioCallbacks& t) {
    auto* ctx = reinterpret_cast<VelqHostContext*>(&host);
    t.AbiVersion = VELQ_STUDY_ABI_VERSION;
    t.SlotCount = VELQ_CALLBACK_SLOTS;
// Each use binds the function of the same name in this file to the field of the same name, which
// keeps table field names and callback names identical.
#define VELQ_BIND(name)                                                                            \
    t.name.fn = &name;                                                                             \
    t.name.context = ctx
    VELQ_BIND(CreateLinkedStudio);
    VELQ_BIND(ActivateStudio);
    VELQ_BIND(DimWorkArea);
    VELQ_BIND(GetWorkArea);
    VELQ_BIND(SetDataSourceLink);
    VELQ_BIND(GetDataSource);
    VELQ_BIND(GetDataSourceValue);
    VELQ_BIND(GetObjSeriesData);
    VELQ_BIND(GetSeriesData);
    VELQ_BIND(GetSeriesDataCount);
    VELQ_BIND(GetParamInteger);
    VELQ_BIND(GetParamDouble);
    VELQ_BIND(GetParamPChar);
    VELQ_BIND(GetParamBoolean);
    VELQ_BIND(GetValue);
    VELQ_BIND(GetRifPrec);
    VELQ_BIND(GetOldLastValue);
    VELQ_BIND(AddColumnGr);
    VELQ_BIND(AddColumnValueGr);
    VELQ_BIND(SetBoxSizeGr);
    VELQ_BIND(DeleteValueGr);
    VELQ_BIND(AddXYValue);
    VELQ_BIND(SetXYValue);
    VELQ_BIND(SetLastYValue);
    VELQ_BIND(SetValuesSerie);
    VELQ_BIND(SeriesDataClear);
    VELQ_BIND(YOriginSeries);
    VELQ_BIND(SetParamDouble);
    VELQ_BIND(SetParamInteger);
    VELQ_BIND(SetParamPChar);
    VELQ_BIND(FindNearPoint);
    VELQ_BIND(FindNearestPointStPos);
    VELQ_BIND(FindNearestStudio);
    VELQ_BIND(GetValueX);
    VELQ_BIND(DrawShapeGr);
    VELQ_BIND(WriteText);
    VELQ_BIND(MsgBox);
    VELQ_BIND(GetPosValuesGr);
    VELQ_BIND(GetStudioPosName);
    VELQ_BIND(SetCombineAxis);
    VELQ_BIND(GetValues);
    VELQ_BIND(AddXYValues);
    VELQ_BIND(GetSeriesView);
    VELQ_BIND(OpenSeriesWindow);
    VELQ_BIND(CommitSeriesWindow);
    VELQ_BIND(CopyParamText);
    VELQ_BIND(CopyStudioPosName);
    VELQ_BIND(OpenLineWindow);
    VELQ_BIND(CommitLineWindow);
#undef VELQ_BIND
}

} // namespace velq
