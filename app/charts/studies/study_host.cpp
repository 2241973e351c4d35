/*
 * Hosts study plug-ins: it creates studies from registered types, gives each its output series and
 * numbered input slots, hands out generation-checked handles, runs computation passes, serves
 * column reads to the callbacks and removes studies together with whatever depends on them. A
 * study is made by AddStudy, wired with SetParam and LinkInput (or SetData for a security), then
 * computed by Recalc or RecalcSecurity, where RunSet picks the plug-in entry point and
 * TakeSnapshot records last values. State shared by all methods is the handle slots with their
 * generations, the creation order, the series maps by name and by owner, and the bounded error and
 * message lists. A study's busy flag blocks a nested Recalc and any removal that would take it
 * away mid-pass.
 */
#include "charts/studies/study_host.h"

#include "base/numbers.h"
#include "charts/studies/fixed_text.h"
#include "charts/studies/study_callbacks.h"

#include <algorithm>

namespace velq {
namespace {

// Any kind not listed, VELQ_LINE_FAST included, gets the word "Line"; the word becomes part of the
// series name built in CreateLines.
const char* KindWord(int kind) {
    switch (kind) {
    case VELQ_LINE_CANDLE:
        return "Candle";
    case VELQ_LINE_VOLUME:
        return "Volume";
    case VELQ_LINE_AREA:
        return "Area";
    case VELQ_LINE_POINT_FIGURE:
        return "PointFigure";
    case VELQ_LINE_HORIZ_BAR:
        return "HorizBar";
    default:
        return "Line";
    }
}

// A proc counts as named when its first character is nonzero; one named proc of the three is
// enough.
bool NamesAnyCompute(const TRegLine& line) {
    return line.Procs[VELQ_PROC_CALC_MANY][0] != 0 || line.Procs[VELQ_PROC_CALC][0] != 0 ||
           line.Procs[VELQ_PROC_LAST_RECALC][0] != 0;
}

// A series that a security study shows from its data set without computing it.
bool IsMirrorLine(const TRegLine& line) {
    // Point-and-figure and horizontal-bar lines never mirror, even with no compute proc named.
    return line.Fixed == 0 && !NamesAnyCompute(line) &&
           (line.Kind == VELQ_LINE_FAST || line.Kind == VELQ_LINE_CANDLE ||
            line.Kind == VELQ_LINE_VOLUME || line.Kind == VELQ_LINE_AREA);
}

// Reentrancy guard: marks a study busy for the duration of one pass.
class BusyScope {
public:
    // Set here and cleared in the destructor, so the flag is reset on every return path of Recalc,
    // the interactive early return included.
    explicit BusyScope(HostedStudy& study) : study_(study) { study_.busy = true; }
    ~BusyScope() { study_.busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    HostedStudy& study_;
};

} // namespace

// Trims spaces and tabs, then reads "$" plus one to eight hex digits in either case, or else a
// decimal number in 0..0xFFFFFFFF. Example: " $ff00 " gives 65280; "$", "$123456789" (nine digits)
// and "-1" give nullopt.
std::optional<std::uint32_t> ColorFromAbiText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    if (text.front() == '$') {
        text.remove_prefix(1);
        if (text.empty() || text.size() > 8)
            return std::nullopt;
        for (char c : text) {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint64_t>(digit);
        }
        // At most eight hex digits were accepted, so the value fits in 32 bits and the cast drops
        // nothing.
        return static_cast<std::uint32_t>(value);
    }
    const auto parsed = ParseInt(text);
    if (!parsed || *parsed < 0 || *parsed > 0xFFFFFFFFll)
        return std::nullopt;
    return static_cast<std::uint32_t>(*parsed);
}

// Linear scan returning the first parameter with that name; entries whose name begins with a zero
// byte are skipped.
const TRegParam* HostedStudy::FindParam(std::string_view param_name) const {
    for (const TRegParam& p : params)
        if (p.ParamName[0] != 0 && BoundedText(p.ParamName) == param_name)
            return &p;
    return nullptr;
}

TRegParam* HostedStudy::FindParam(std::string_view param_name) {
    // The cast only removes the const this call added, as the object itself is non-const here.
    return const_cast<TRegParam*>(static_cast<const HostedStudy*>(this)->FindParam(param_name));
}

// Slot 0 is a placeholder, so the search starts at 1 and 0 means "not found"; line slots and
// source slots are searched alike and the first match wins.
int HostedStudy::SlotOf(std::string_view slot_name) const {
    for (std::size_t i = 1; i < slot_table.size(); ++i)
        if (slot_table[i].name == slot_name)
            return static_cast<int>(i);
    return 0;
}

StudyLine* HostedStudy::FindLine(std::string_view line_name) {
    for (StudyLine& line : lines)
        if (line.line_name == line_name)
            return &line;
    return nullptr;
}

StudyHost::StudyHost(const TTypeManager& types, StudyHostOptions options)
    : types_(types), options_(options) {
    // Bound before any study exists, so every study added later sees a filled table.
    BindStudyCallbacks(*this, table_);
}

StudyHost::~StudyHost() {
    // Finalize every study (newest first), then free work areas and series.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        if ((*it)->type->Finalize)
            (*it)->type->Finalize(&table_, HandleOf(**it));
}

std::string StudyHost::FreshName(std::string_view code) const {
    // Counts up from 1 until the name is free: with "MA1" taken, code "MA" gives "MA2".
    for (int n = 1;; ++n) {
        std::string name = std::string(code) + std::to_string(n);
        if (!FindStudy(name))
            return name;
    }
}

// Returns null for an unknown type code or a name already in use. Parameters are copied from the
// type record, line slots are made first, then one slot per source parameter; the study is stored
// at the first free handle index.
HostedStudy* StudyHost::AddStudy(std::string_view code, std::string_view name) {
    const TTypeStudio* type = types_.FindType(code);
    if (type == nullptr)
        return nullptr;
    std::string study_name = name.empty() ? FreshName(code) : std::string(name);
    if (FindStudy(study_name))
        return nullptr;

    auto study = std::make_unique<HostedStudy>();
    study->name = std::move(study_name);
    study->type = type;
    std::copy(std::begin(type->Record.Params), std::end(type->Record.Params),
              study->params.begin());
    study->value_type = type->Record.IsSecurity ? type->Record.ValueType : 7;
    study->combine_axis = type->Record.DefaultCombineAxis != 0;
    study->other_axis = type->Record.DefaultOtherAxis != 0;
    // Slot 0 stays empty so 0 can mean "no slot" in SlotOf and SlotSeries.
    study->slot_table.emplace_back(); // slot 0
    CreateLines(*study);
    for (std::size_t p = 0; p < study->params.size(); ++p) {
        TRegParam& param = study->params[p];
        if (param.ParamName[0] == 0 || param.ParamType != VELQ_PARAM_SOURCE)
            continue;
        StudySlot slot;
        slot.name = std::string(BoundedText(param.ParamName));
        slot.param = static_cast<int>(p);
        study->slot_table.push_back(slot);
        // The parameter's Value is overwritten with its slot number as text: with two lines made
        // first, the first source parameter stores "3".
        StoreFixedText(param.Value, std::to_string(study->slot_table.size() - 1));
    }
    // One snapshot entry per slot, slot 0 included.
    study->snapshot.resize(study->slot_table.size());
    if (study->IsSecurity())
        study->data = std::make_unique<SecurityData>();

    // A free handle index, or a new one; generations survive reuse.
    std::uint32_t index = 0;
    while (index < slots_.size() && slots_[index])
        ++index;
    if (index == slots_.size()) {
        slots_.emplace_back();
        generations_.push_back(0);
    }
    study->index = index;
    // Pre-increment: the first study at a new index gets generation 1; a reused index gets the
    // next generation, so handles of the removed study no longer pass FromHandle.
    study->generation = ++generations_[index];
    HostedStudy* raw = study.get();
    slots_[index] = std::move(study);
    // Creation order drives FindStudy, every recalc loop and the newest-first finalize.
    order_.push_back(raw);
    return raw;
}

// One series per named line entry, named study_Word_n with n counted per word inside the study:
// study "MA1" with two plain lines and a candle gives MA1_Line_1, MA1_Line_2 and MA1_Candle_1.
// Each series is registered by name and by owner, and the line gets a slot pointing at it.
void StudyHost::CreateLines(HostedStudy& study) {
    std::map<std::string, int> used;
    for (const TRegLine& entry : study.type->Record.Lines) {
        if (entry.LineName[0] == 0)
            continue;
        const char* word = KindWord(entry.Kind);
        const int n = ++used[word];
        auto series = std::make_unique<HostSeries>(
            study.name + "_" + word + "_" + std::to_string(n), entry.Kind);
        StudyLine line;
        line.entry = &entry;
        line.line_name = std::string(BoundedText(entry.LineName));
        line.series = series.get();
        // May be null; Recalc skips lines without procs.
        line.procs = study.type->FindLineProcs(line.line_name);
        line.mirror = study.IsSecurity() && IsMirrorLine(entry);
        owners_[series.get()] = &study;
        series_[series->Name()] = std::move(series);
        study.lines.push_back(line);
        StudySlot slot;
        slot.name = line.line_name;
        slot.line = static_cast<int>(study.lines.size() - 1);
        slot.series = line.series;
        study.slot_table.push_back(slot);
    }
}

HostedStudy* StudyHost::FindStudy(std::string_view name) const {
    for (HostedStudy* s : order_)
        if (s->name == name)
            return s;
    return nullptr;
}

HostSeries* StudyHost::FindSeries(std::string_view series_name) const {
    auto it = series_.find(series_name);
    return it == series_.end() ? nullptr : it->second.get();
}

HostedStudy* StudyHost::OwnerOf(const HostSeries* series) const {
    auto it = owners_.find(series);
    return it == owners_.end() ? nullptr : it->second;
}

// Generation in the high 32 bits, index + 1 in the low 32 bits, so no valid handle has a zero low
// half; index 0 with generation 1 gives 0x0000000100000001.
VelqStudyHandle StudyHost::HandleOf(const HostedStudy& study) const {
    return (static_cast<VelqStudyHandle>(study.generation) << 32) |
           static_cast<VelqStudyHandle>(study.index + 1);
}

// Null for low half 0, an index past the table, an empty slot, or a generation that no longer
// matches, as with a handle kept from a removed study.
HostedStudy* StudyHost::FromHandle(VelqStudyHandle handle) const {
    const std::uint64_t low = handle & 0xFFFFFFFFu;
    if (low == 0 || low > slots_.size())
        return nullptr;
    HostedStudy* study = slots_[low - 1].get();
    if (study == nullptr || study->generation != static_cast<std::uint32_t>(handle >> 32))
        return nullptr;
    return study;
}

// Null for slot 0 or an out-of-range slot; a source slot also yields null until LinkInput gives it
// a series.
HostSeries* StudyHost::SlotSeries(const HostedStudy& study, int slot) const {
    if (slot <= 0 || static_cast<std::size_t>(slot) >= study.slot_table.size())
        return nullptr;
    return study.slot_table[slot].series;
}

// Source and placement parameters are refused here; source ones change only through LinkInput. An
// unknown name returns false.
bool StudyHost::SetParam(HostedStudy& study, std::string_view param_name, std::string_view text) {
    TRegParam* param = study.FindParam(param_name);
    if (param == nullptr || param->ParamType == VELQ_PARAM_SOURCE ||
        param->ParamType == VELQ_PARAM_PLACEMENT)
        return false;
    StoreFixedText(param->Value, text);
    return true;
}

bool StudyHost::LinkInput(HostedStudy& study, std::string_view param_name,
                          std::string_view series_name, int source_code) {
    TRegParam* param = study.FindParam(param_name);
    HostSeries* series = FindSeries(series_name);
    if (param == nullptr || param->ParamType != VELQ_PARAM_SOURCE || series == nullptr)
        return false;
    // A study's own series is refused as its input; the 0..255 range matches the uint8_t
    // SourceCode written below.
    if (OwnerOf(series) == &study || source_code < 0 || source_code > 255)
        return false;
    const int slot = study.SlotOf(param_name);
    if (slot == 0)
        return false;
    study.slot_table[slot].series = series;
    param->SourceCode = static_cast<std::uint8_t>(source_code);
    // The slot's last values are reset because they belonged to the previously linked series.
    study.snapshot[slot] = LastValues{};
    return true;
}

// Ignored for non-security studies. Replaces the data, clears its overrides and own snapshot,
// clears every mirror series, then binds the mirrors to the new columns.
void StudyHost::SetData(HostedStudy& security, SecurityData data) {
    if (!security.IsSecurity())
        return;
    *security.data = std::move(data);
    security.data->ClearOverrides();
    security.own_snapshot = LastValues{};
    for (StudyLine& line : security.lines)
        if (line.mirror)
            line.series->Clear();
    SyncMirrors(security);
}

// Only clears mirror series; they are rebuilt by the next SyncMirrors, from Recalc or SetData.
void StudyHost::SetTimeIsDate(bool on) {
    options_.time_is_date = on;
    for (HostedStudy* study : order_)
        if (study->IsSecurity())
            for (StudyLine& line : study->lines)
                if (line.mirror)
                    line.series->Clear();
}

// For each mirror line: y follows the close column (volume for Volume lines), candles also follow
// open, high and low, and x follows the stored time column or, in index mode, holds bar numbers.
void StudyHost::SyncMirrors(HostedStudy& security) {
    if (!security.data)
        return;
    SecurityData& d = *security.data;
    const std::size_t dirty = d.TakeDirtyFrom();
    const std::size_t n = d.Count();
    for (StudyLine& line : security.lines) {
        if (!line.mirror)
            continue;
        HostSeries& s = *line.series;
        s.BeforeChange();
        // The drawn series follow the history's columns: no values are copied, and a
        // rewritten last bar shows through without another pass.
        if (options_.time_is_date) {
            s.x.Follow(d.Column(Field::X));
        } else {
            // Index mode keeps the valid prefix: with 100 entries, dirty from 98 and 101 bars, x
            // is cut to 98 and 98, 99, 100 are appended.
            const std::size_t from = std::min({dirty, s.x.size(), n});
            s.x.Truncate(from);
            for (std::size_t i = from; i < n; ++i)
                s.x.push_back(static_cast<double>(i));
        }
        s.y.Follow(d.EffectiveColumn(s.Kind() == VELQ_LINE_VOLUME ? Field::V : Field::C));
        if (s.Kind() == VELQ_LINE_CANDLE) {
            s.open.Follow(d.EffectiveColumn(Field::O));
            s.high.Follow(d.EffectiveColumn(Field::H));
            s.low.Follow(d.EffectiveColumn(Field::L));
        }
    }
}

void StudyHost::RemoveCreated(const HostedStudy& study) {
    // Handles are gathered first because RemoveStudy edits order_; FromHandle rechecks each, as an
    // earlier removal may already have taken a later one with it.
    std::vector<VelqStudyHandle> created;
    for (const HostedStudy* s : order_)
        if (!s->created_by.empty() && s->created_by == study.name)
            created.push_back(HandleOf(*s));
    for (VelqStudyHandle h : created)
        if (HostedStudy* s = FromHandle(h))
            RemoveStudy(s);
}

// A busy study is refused with an error. Init runs on full (argument 1) and reload (0) passes;
// interactive studies then get only Reset and return. Others sync mirrors, run each line's proc
// set on its input slot, run the study-level set, drop unclosed windows, sync again and take the
// snapshot.
void StudyHost::Recalc(HostedStudy& study, int mode) {
    if (study.busy)
        return RecordError("Recalc", "study already computing: " + study.name);
    // Done before the busy flag is set: RemoveStudy refuses when any study it would remove is
    // busy.
    if (mode == kRecalcFull && study.type->Init && !study.type->IsInteractive())
        RemoveCreated(study);
    BusyScope busy(study);
    const VelqStudyHandle handle = HandleOf(study);
    const TTypeStudio& type = *study.type;
    if ((mode == kRecalcFull || mode == kRecalcReload) && type.Init)
        type.Init(&table_, handle, mode == kRecalcFull ? 1 : 0);
    if (type.IsInteractive()) {
        const auto& interactive = static_cast<const TTypeInteractiveStudio&>(type);
        if (interactive.Reset)
            interactive.Reset(&table_, handle, options_.time_is_date ? 1 : 0,
                              mode != kRecalcFull ? 1 : 0);
        return;
    }
    if (study.IsSecurity())
        SyncMirrors(study);
    for (std::size_t i = 0; i < study.lines.size(); ++i) {
        StudyLine& line = study.lines[i];
        if (line.procs == nullptr)
            continue;
        HostSeries* input = SlotSeries(study, line.input_slot);
        // Counter and refused flag travel through locals and are stored back by index, so no
        // reference into the lines vector is held across the plug-in call.
        int counter = line.counter;
        bool refused = line.refused;
        RunSet(study, *line.procs, input, counter, refused, mode);
        study.lines[i].counter = counter;
        study.lines[i].refused = refused;
    }
    if (!study.lines.empty())
        RunSet(study, type.StudyProcs, nullptr, study.study_counter, study.study_refused, mode);
    DropOpenWindows(study);
    if (study.IsSecurity())
        SyncMirrors(study);
    TakeSnapshot(study);
}

// Counter holds the point count seen by the last pass. Example with counter 100: n 103 picks
// CalcMany, 101 picks Calc, 100 picks LastReCalc, n 0 picks nothing; if n shrinks to 90, nothing
// runs and the counter becomes 90.
void StudyHost::RunSet(HostedStudy& study, const TCalcProcEvent& set, HostSeries* input,
                       int& counter, bool& refused, int mode) {
    const VelqStudyHandle handle = HandleOf(study);
    // Reset zeroes the counter so the next choice treats every point as new, and re-asks
    // CheckReset whether the parameters are accepted.
    if ((mode == kRecalcFull || mode == kRecalcReset) && set.Reset) {
        set.Reset(&table_, handle);
        counter = 0;
        refused = set.CheckReset && set.CheckReset(&table_, handle) == 0;
    }
    // Parameters refused by CheckReset: no pass computes until a Reset accepts them.
    if (refused)
        return;
    std::int64_t n = 0;
    if (study.IsSecurity()) {
        if (!study.data)
            return;
        n = static_cast<std::int64_t>(study.data->Count());
    } else {
        if (input == nullptr)
            return;
        n = static_cast<std::int64_t>(input->Count());
    }
    // The rule picks one entry point; a set that lacks it does nothing in this pass.
    const std::int64_t n0 = counter;
    VelqStudyProcFn chosen = nullptr;
    if (n - n0 > 1)
        chosen = set.CalcMany;
    else if (n > n0)
        chosen = set.Calc;
    else if (n > 0 && n == n0)
        chosen = set.LastReCalc;
    if (chosen)
        chosen(&table_, handle);
    // Windows the chosen proc left open are dropped and reported after every set, not only at the
    // end of Recalc.
    DropOpenWindows(study);
    counter = static_cast<int>(n);
}

// A security stores the last bar's seven fields in own_snapshot, read failures ignored. Other
// studies store, per slot from 1, the last point of the slot's series; any failing field marks
// that slot invalid. Empty or unlinked slots stay default.
void StudyHost::TakeSnapshot(HostedStudy& study) {
    static constexpr Field kFields[] = {Field::X, Field::Y, Field::O, Field::H,
                                        Field::L, Field::C, Field::V};
    // Only a sink for ReadValues; the reason is discarded here.
    const char* reason = nullptr;
    if (study.IsSecurity()) {
        study.own_snapshot = LastValues{};
        if (study.data && study.data->Count() > 0) {
            const auto last = static_cast<std::int64_t>(study.data->Count() - 1);
            study.own_snapshot.valid = true;
            for (Field f : kFields)
                ReadValues(study, 0, f, last, 1, &study.own_snapshot.value[static_cast<int>(f)],
                           reason);
        }
        return;
    }
    study.snapshot.assign(study.slot_table.size(), LastValues{});
    for (std::size_t s = 1; s < study.slot_table.size(); ++s) {
        const HostSeries* series = study.slot_table[s].series;
        if (series == nullptr || series->Empty())
            continue;
        LastValues values;
        values.valid = true;
        const auto last = static_cast<std::int64_t>(series->Count() - 1);
        for (Field f : kFields)
            if (!ReadValues(study, static_cast<int>(s), f, last, 1,
                            &values.value[static_cast<int>(f)], reason))
                values.valid = false;
        study.snapshot[s] = values;
    }
}

// A security reads its own raw columns, but has no stored X in index mode. Otherwise the slot's
// series decides: X reads its own x; a series owned by a security with data and value_type other
// than 5 reads that security's effective columns, counted up to the shorter of the two; any other
// reads y, or a candle's open, high and low.
bool StudyHost::ColumnOf(const HostedStudy& caller, int slot, Field field, SeriesColumn& column,
                         const char*& reason) const {
    if (caller.IsSecurity()) {
        const SecurityData* d = caller.data.get();
        if (d == nullptr) {
            reason = "invalid index";
            return false;
        }
        if (field == Field::X && !options_.time_is_date) {
            reason = "no stored column";
            return false;
        }
        // Its own reads see the raw columns: the percentage view is written from them.
        column = {d->Column(field).data(), d->Count(), d->Generation(), &d->Column(field)};
        return true;
    }
    const HostSeries* series = SlotSeries(caller, slot);
    if (series == nullptr) {
        reason = "invalid seriesdata";
        return false;
    }
    if (field == Field::X) {
        column = {series->x.data(), series->Count(), series->Generation(), &series->x};
        return true;
    }
    const HostedStudy* owner = OwnerOf(series);
    if (owner && owner->IsSecurity() && owner->value_type != 5 && owner->data) {
        const SecurityData& d = *owner->data;
        column = {d.EffectiveColumn(field).data(), std::min(series->Count(), d.Count()),
                  d.Generation() ^ (series->Generation() << 16), &d.EffectiveColumn(field)};
        return true;
    }
    const SharedColumn* values = &series->y;
    if (series->Kind() == VELQ_LINE_CANDLE) {
        if (field == Field::O)
            values = &series->open;
        else if (field == Field::H)
            values = &series->high;
        else if (field == Field::L)
            values = &series->low;
    }
    column = {values->data(), series->Count(), series->Generation(), values};
    return true;
}

// Copies count values starting at index first; a negative index or count, or a range past the
// column's end, fails with "invalid index". In index mode a security's X reads are made up: first
// 5, count 3 gives 5, 6, 7.
bool StudyHost::ReadValues(const HostedStudy& caller, int slot, Field field, std::int64_t first,
                           std::int64_t count, double* out, const char*& reason) const {
    if (first < 0 || count < 0) {
        reason = "invalid index";
        return false;
    }
    if (caller.IsSecurity() && field == Field::X && !options_.time_is_date) {
        if (!caller.data || first + count > static_cast<std::int64_t>(caller.data->Count())) {
            reason = "invalid index";
            return false;
        }
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = static_cast<double>(first + i);
        return true;
    }
    SeriesColumn column;
    if (!ColumnOf(caller, slot, field, column, reason))
        return false;
    if (first + count > static_cast<std::int64_t>(column.count)) {
        reason = "invalid index";
        return false;
    }
    // A count of 0 copies nothing and succeeds.
    std::copy_n(column.data + first, count, out);
    return true;
}

// kNoWindow and any fault not listed keep the default text; the message names the series and goes
// to the study's message list.
void StudyHost::RecordRefusedWrite(const HostedStudy& study, const HostSeries& series,
                                   WindowFault fault) {
    const char* what = "finestra di scrittura non piu' valida";
    if (fault == WindowFault::kBadCount)
        what = "numero di punti fuori dalla finestra di scrittura";
    else if (fault == WindowFault::kNotFinite)
        what = "valori non numerici o infiniti";
    else if (fault == WindowFault::kOverrun)
        what = "scrittura oltre la fine della finestra";
    RecordMessage(study, "Valori di " + series.Name() + " rifiutati: " + what);
}

void StudyHost::DropOpenWindows(HostedStudy& study) {
    for (StudyLine& line : study.lines)
        if (const bool line_window = line.series->HasLineWindow(); line.series->DropWindow()) {
            RecordError(line_window ? "CommitLineWindow" : "CommitSeriesWindow",
                        "window not committed");
            RecordRefusedWrite(study, *line.series, WindowFault::kNoWindow);
        }
}

// Only slots with a non-negative param and a linked series count; true when that series' owner is
// in sources. Series with no owner never match.
bool StudyHost::DependsOn(const HostedStudy& study,
                          const std::vector<const HostedStudy*>& sources) const {
    for (std::size_t s = 1; s < study.slot_table.size(); ++s) {
        if (study.slot_table[s].param < 0 || study.slot_table[s].series == nullptr)
            continue;
        const HostedStudy* owner = OwnerOf(study.slot_table[s].series);
        if (std::find(sources.begin(), sources.end(), owner) != sources.end())
            return true;
    }
    return false;
}

void StudyHost::RecalcSecurity(HostedStudy& security, int mode) {
    // Dependents, transitively, found before any computation (the list may not change
    // while it is walked).
    std::vector<const HostedStudy*> sources{&security};
    bool grew = true;
    while (grew) {
        grew = false;
        for (HostedStudy* s : order_)
            if (std::find(sources.begin(), sources.end(), s) == sources.end() &&
                DependsOn(*s, sources)) {
                sources.push_back(s);
                grew = true;
            }
    }
    std::vector<VelqStudyHandle> todo;
    for (HostedStudy* s : order_)
        if (std::find(sources.begin(), sources.end(), s) != sources.end())
            todo.push_back(HandleOf(*s));
    for (VelqStudyHandle h : todo)
        if (HostedStudy* s = FromHandle(h))
            Recalc(*s, mode);
}

// An interactive study whose CheckReset answers 0 after its first full pass is removed; on false
// the caller must not use the pointer again.
bool StudyHost::Activate(HostedStudy& study) {
    Recalc(study, kRecalcFull);
    study.visible = true;
    if (study.type->IsInteractive() && study.type->StudyProcs.CheckReset &&
        study.type->StudyProcs.CheckReset(&table_, HandleOf(study)) == 0) {
        RemoveStudy(&study);
        return false;
    }
    return true;
}

// The opaque reference is turned into a pointer without reading through it; only series still
// registered in owners_ are returned.
HostSeries* StudyHost::SeriesOf(VelqSeriesRef ref) const {
    auto* series = reinterpret_cast<HostSeries*>(ref);
    return series != nullptr && owners_.count(series) != 0 ? series : nullptr;
}

// Rejects null and studies no longer registered. Gathers the study, every study reading a gathered
// study's series, and interactive drawings placed on one, repeating for each new entry. Nothing
// changes if any of them is busy.
bool StudyHost::RemoveStudy(HostedStudy* study) {
    if (study == nullptr || FromHandle(HandleOf(*study)) != study)
        return false;
    // Everything to remove: the study, users of its series (recursively), drawings on it.
    std::vector<HostedStudy*> doomed{study};
    for (std::size_t k = 0; k < doomed.size(); ++k) {
        std::vector<const HostedStudy*> source{doomed[k]};
        for (HostedStudy* s : order_) {
            if (std::find(doomed.begin(), doomed.end(), s) != doomed.end())
                continue;
            const bool drawing_on_it = s->type->IsInteractive() && s->placement == doomed[k]->name;
            if (DependsOn(*s, source) || drawing_on_it)
                doomed.push_back(s);
        }
    }
    for (HostedStudy* s : doomed)
        if (s->busy)
            return false;
    // Survivors still placed on a removed study lose their placement.
    for (HostedStudy* s : order_)
        for (HostedStudy* d : doomed)
            if (s->placement == d->name &&
                std::find(doomed.begin(), doomed.end(), s) == doomed.end())
                s->placement.clear();
    // Reverse discovery order destroys users before the studies they read.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        Destroy(*it);
    return true;
}

// Finalize runs while the study is still registered so its handle resolves; then its series leave
// both maps, it leaves order_ and its slot is emptied. generations_ keeps the count, so the next
// study at that index gets a new generation.
void StudyHost::Destroy(HostedStudy* study) {
    if (study->type->Finalize)
        study->type->Finalize(&table_, HandleOf(*study));
    for (StudyLine& line : study->lines) {
        owners_.erase(line.series);
        series_.erase(line.series->Name());
    }
    // Inputs of surviving studies never point at these series (their users were removed).
    order_.erase(std::remove(order_.begin(), order_.end(), study), order_.end());
    // This frees the study; the pointer is not valid after this line.
    slots_[study->index].reset();
}

void StudyHost::ClearDiagnostics() {
    errors_.clear();
    messages_.clear();
}

// At kMaxDiagnostics entries the oldest is dropped before appending, keeping the newest ones;
// entries read "callback: reason".
void StudyHost::RecordError(const char* callback, std::string_view reason) {
    if (errors_.size() >= kMaxDiagnostics)
        errors_.erase(errors_.begin());
    errors_.push_back(std::string(callback) + ": " + std::string(reason));
}

// Same bound as errors; each message is prefixed with the study's name.
void StudyHost::RecordMessage(const HostedStudy& study, std::string_view text) {
    if (messages_.size() >= kMaxDiagnostics)
        messages_.erase(messages_.begin());
    messages_.push_back(study.name + ": " + std::string(text));
}

} // namespace velq
