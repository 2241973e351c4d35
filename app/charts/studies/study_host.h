#pragma once
// The headless study host: study instances over in-memory series, the callback table that
// the plug-ins call (bound in study_callbacks.h), and the recalculation of a study (the
// count rule and the last-value snapshot). The chart's study manager builds on it; tests and tools
// use it alone.
#include "charts/history/security_data.h"
#include "charts/studies/study_chart.h"
#include "charts/studies/study_series.h"
#include "charts/studies/study_types.h"
#include "plugin-contract/velq_study_abi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// Recalculation modes: 0 full (Init full, Reset, compute all), 1 Init then incremental,
// 2 Reset and compute all without Init, 3 incremental only (live updates).
enum RecalcMode { kRecalcFull = 0, kRecalcReload = 1, kRecalcReset = 2, kRecalcLive = 3 };

struct StudyLine {
    const TRegLine* entry = nullptr;
    std::string line_name;
    HostSeries* series = nullptr;
    const TCalcProcEvent* procs = nullptr;
    int input_slot = 0;
    int counter = 0;      // points already computed by this line's entry points
    bool refused = false; // CheckReset said no: nothing runs until the next Reset
    bool mirror = false;  // drawn by the host from the security's data set
};

struct StudySlot {
    std::string name; // line name or type-3 parameter name
    int line = -1;
    int param = -1;
    HostSeries* series = nullptr;
};

// Values of one series' last point at the end of the owner study's previous pass.
struct LastValues {
    bool valid = false;
    std::array<double, 7> value{}; // indexed by Field
};

// One study instance on the host: its type, parameters, input slots, output lines and, for a
// security, its history. The chart's TStudio entry points at one of these.
struct HostedStudy {
    std::string name;
    const TTypeStudio* type = nullptr;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    std::array<TRegParam, VELQ_MAX_PARAMS> params{};
    std::vector<StudySlot> slot_table; // slot 0 is never used (not "slots": a Qt keyword)
    std::vector<StudyLine> lines;
    std::unique_ptr<SecurityData> data; // security studies
    int study_counter = 0;
    bool study_refused = false;
    int value_type = 7;
    std::vector<std::max_align_t> work_area;
    std::size_t work_area_size = 0;
    std::string placement;
    // The study that created this one through CreateLinkedStudio (its reference lines):
    // they are replaced, not added again, when it is computed from scratch.
    std::string created_by;
    bool visible = false;
    bool combine_axis = true;
    bool other_axis = false;
    bool busy = false;
    std::vector<LastValues> snapshot; // per slot
    LastValues own_snapshot;          // a security's own data set

    bool IsSecurity() const { return type->Record.IsSecurity != 0; }
    const TRegParam* FindParam(std::string_view param_name) const;
    TRegParam* FindParam(std::string_view param_name);
    int SlotOf(std::string_view slot_name) const;
    StudyLine* FindLine(std::string_view line_name);
};

// A stored column a study may read in place: values of points 0 .. count - 1.
struct SeriesColumn {
    const double* data = nullptr;
    std::size_t count = 0;
    std::uint32_t generation = 0;
    const SharedColumn* shared = nullptr; // the stored column itself (lines share it)
};

struct StudyHostOptions {
    // true: X of a security point is its date; false: its point number (compact axis).
    bool time_is_date = true;
};

class StudyHost {
public:
    explicit StudyHost(const TTypeManager& types, StudyHostOptions options = {});
    ~StudyHost();
    StudyHost(const StudyHost&) = delete;
    StudyHost& operator=(const StudyHost&) = delete;

    // A new instance of the type (fresh name when name is empty); nullptr for an unknown
    // code or a name in use. No entry point is called yet.
    HostedStudy* AddStudy(std::string_view code, std::string_view name = {});
    // Removes the study, every study that uses its series, recursively, and the drawings
    // placed on it; false while one of them is computing.
    bool RemoveStudy(HostedStudy* study);
    HostedStudy* FindStudy(std::string_view name) const;
    std::size_t StudyCount() const { return order_.size(); }
    // Switches the x of security points between dates and point numbers; the mirrored
    // price lines are emptied, so the next recomputation rewrites every point.
    void SetTimeIsDate(bool on);
    HostedStudy* StudyAt(std::size_t i) const { return i < order_.size() ? order_[i] : nullptr; }

    HostSeries* FindSeries(std::string_view series_name) const;
    HostedStudy* OwnerOf(const HostSeries* series) const;

    // Parameter value as text (types 0-2, 4-10); false for an unknown name or type 3/11.
    bool SetParam(HostedStudy& study, std::string_view param_name, std::string_view text);
    // Puts series into the type-3 parameter's slot with the chosen data-source code.
    bool LinkInput(HostedStudy& study, std::string_view param_name, std::string_view series_name,
                   int source_code);

    // A security study's history (replaces the previous one).
    void SetData(HostedStudy& security, SecurityData data);
    SecurityData* Data(HostedStudy& security) { return security.data.get(); }

    void Recalc(HostedStudy& study, int mode);
    // Recomputes the security, then every study that depends on it, in creation order.
    void RecalcSecurity(HostedStudy& security, int mode);

    VelqStudyHandle HandleOf(const HostedStudy& study) const;
    HostedStudy* FromHandle(VelqStudyHandle handle) const;
    const TStudioCallbacks* Table() const { return &table_; }

    bool TimeIsDate() const { return options_.time_is_date; }
    // The chart the drawing tools are drawn on (null: none; the caller keeps it alive).
    void SetChart(StudyChart* chart) { chart_ = chart; }
    StudyChart* Chart() const { return chart_; }
    // The live series behind a reference a study handed back; null when it is not one.
    HostSeries* SeriesOf(VelqSeriesRef ref) const;
    // Callback failures as "Name: reason" (the most recent last; capped).
    const std::vector<std::string>& Errors() const { return errors_; }
    std::string LastError() const { return errors_.empty() ? std::string() : errors_.back(); }
    // Texts the studies showed with MsgBox, prefixed with the study name (capped).
    const std::vector<std::string>& Messages() const { return messages_; }
    void ClearDiagnostics();

    // Used by the callback implementations.
    void RecordError(const char* callback, std::string_view reason);
    void RecordMessage(const HostedStudy& study, std::string_view text);
    bool ReadValues(const HostedStudy& caller, int slot, Field field, std::int64_t first,
                    std::int64_t count, double* out, const char*& reason) const;
    // The column behind ReadValues for a slot and field; false (with the reason) when
    // there is none: a bad slot, or the point numbers of the compact axis.
    bool ColumnOf(const HostedStudy& caller, int slot, Field field, SeriesColumn& column,
                  const char*& reason) const;
    // A write window refused: one message for the study, the series untouched.
    void RecordRefusedWrite(const HostedStudy& study, const HostSeries& series, WindowFault fault);
    HostSeries* SlotSeries(const HostedStudy& study, int slot) const;
    void SyncMirrors(HostedStudy& security);
    bool Activate(HostedStudy& study);

    static constexpr std::size_t kMaxDiagnostics = 256;
    static constexpr std::int32_t kMaxWorkArea = 64 * 1024 * 1024;

private:
    void CreateLines(HostedStudy& study);
    void RunSet(HostedStudy& study, const TCalcProcEvent& set, HostSeries* input, int& counter,
                bool& refused, int mode);
    void TakeSnapshot(HostedStudy& study);
    // A window still open when an entry point returns is dropped, with a message.
    void DropOpenWindows(HostedStudy& study);
    bool DependsOn(const HostedStudy& study, const std::vector<const HostedStudy*>& sources) const;
    void Destroy(HostedStudy* study);
    // Removes the studies `study` created, before an Init that creates them anew.
    void RemoveCreated(const HostedStudy& study);
    std::string FreshName(std::string_view code) const;

    const TTypeManager& types_;
    StudyHostOptions options_;
    TStudioCallbacks table_{};
    std::vector<std::unique_ptr<HostedStudy>> slots_; // by handle index
    std::vector<std::uint32_t> generations_;
    std::vector<HostedStudy*> order_; // creation order
    std::map<std::string, std::unique_ptr<HostSeries>, std::less<>> series_;
    std::map<const HostSeries*, HostedStudy*> owners_;
    std::vector<std::string> errors_;
    std::vector<std::string> messages_;
    StudyChart* chart_ = nullptr;
};

// Parses a colour text of the ABI: decimal, or hexadecimal after a leading '$'
// (0x00BBGGRR). nullopt when it is not a number.
std::optional<std::uint32_t> ColorFromAbiText(std::string_view text);

} // namespace velq
