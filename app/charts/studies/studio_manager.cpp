/*
 * Owns one TStudio wrapper for each study of the host and drives the host through them: adding and
 * removing studies, linking inputs, placing studies on one another and feeding security data.
 * Wrappers point at host studies, so after host calls that may add or drop studies, SyncWithHost
 * matches the list again. Placement chains decide which visible studies own a pane. Relayout gives
 * pane owners vertical extents in percent and copies them to the studies placed on them;
 * SetVisible, Activate, RemoveStudy and ResizePane call it. Titles are built from the type record,
 * the study name and the first linked input.
 */
#include "charts/studies/studio_manager.h"

#include "base/numbers.h"
#include "charts/studies/fixed_text.h"

#include <algorithm>
#include <cstdio>

namespace velq {
namespace {

// Placement chains are short; anything longer than the studies on a chart is a cycle.
constexpr int kMaxDepth = 256;

// Volume lines get mask 0, point-and-figure and horizontal bars mask 1. Other lines of a security
// get 0x3FE, candles of other studies 0x3C, and the rest 0.
std::uint32_t AllowedSourcesFor(const HostedStudy& study, int kind) {
    switch (kind) {
    case VELQ_LINE_VOLUME:
        return 0;
    case VELQ_LINE_POINT_FIGURE:
    case VELQ_LINE_HORIZ_BAR:
        return 1;
    default:
        break;
    }
    if (study.IsSecurity())
        return 0x3FE;
    return kind == VELQ_LINE_CANDLE ? 0x3C : 0;
}

// -1 for anything that is not a hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Up to three panes, every pane after the first gets 25 and the first takes the rest: k = 3 gives
// (0,50), (50,75), (75,100), and k = 1 gives (0,100). More panes share 100/k each (k = 6: about
// 16.67), and the last end is set to 100 so rounding leaves no gap.
std::vector<std::pair<double, double>> PaneExtents(std::size_t k) {
    std::vector<std::pair<double, double>> out;
    if (k == 0)
        return out;
    const double h = k <= 3 ? 25.0 : 100.0 / static_cast<double>(k);
    double start = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const double size = (i == 0 && k <= 3) ? 100.0 - h * static_cast<double>(k - 1) : h;
        const double end = i + 1 == k ? 100.0 : start + size;
        out.emplace_back(start, end);
        start = end;
    }
    return out;
}

bool TStudio::AnyLineVisible() const {
    return std::any_of(Lines.begin(), Lines.end(),
                       [](const TStudioSeries& l) { return l.Visible; });
}

// After trimming spaces and tabs, "#RRGGBB" or "$RRGGBB" must be exactly seven characters and is
// packed with red in the lowest byte: "#FF8000" gives 0x0080FF. Otherwise a whole number from 0 to
// 0xFFFFFFFF is taken as it is; blank or other text gives the fallback.
std::uint32_t ColorFromText(std::string_view text, std::uint32_t fallback) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty())
        return fallback;
    if (text.front() == '#' || text.front() == '$') {
        if (text.size() != 7)
            return fallback;
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            const int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
            if (hi < 0 || lo < 0)
                return fallback;
            rgb[i] = hi * 16 + lo;
        }
        return static_cast<std::uint32_t>(rgb[2] << 16 | rgb[1] << 8 | rgb[0]);
    }
    const auto v = ParseInt(text);
    if (!v || *v < 0 || *v > 0xFFFFFFFFll)
        return fallback;
    return static_cast<std::uint32_t>(*v);
}

// Every "TIT" becomes "SEC", then the suffix depends on whether "SEC" appears: "TIT2" gives
// "SEC2_Line_1", and "ABC" gives "ABC_Volume_1".
std::string TemplateInputName(std::string_view stored) {
    std::string name(stored);
    for (std::size_t at = name.find("TIT"); at != std::string::npos; at = name.find("TIT", at + 3))
        name.replace(at, 3, "SEC");
    name += name.find("SEC") != std::string::npos ? "_Line_1" : "_Volume_1";
    return name;
}

TStudioManager::TStudioManager(const TTypeManager& types, bool advanced, StudyHostOptions options)
    : host_(types, options), advanced_(advanced) {}

TStudioManager::~TStudioManager() = default;

TStudio* TStudioManager::AddStudy(std::string_view code, std::string_view name, bool substitute) {
    std::string study_name(name);
    // Every occurrence of the name's first three characters is replaced by code, and the search
    // resumes after the inserted code so that code is not replaced again: "TIT1" with code "SEC"
    // gives "SEC1".
    if (substitute && study_name.size() >= 3) {
        const std::string prefix = study_name.substr(0, 3);
        for (std::size_t at = study_name.find(prefix); at != std::string::npos;
             at = study_name.find(prefix, at + code.size()))
            study_name.replace(at, prefix.size(), code);
    }
    // An empty name becomes code plus the smallest unused number: when "MA1" exists, "MA2".
    if (study_name.empty())
        for (int n = 1;; ++n) {
            study_name = std::string(code) + std::to_string(n);
            if (!FindStudy(study_name))
                break;
        }
    // A chart outside advanced mode shows one security.
    if (!advanced_ && study_name.rfind("SEC", 0) == 0 && study_name.size() >= 4 &&
        study_name[3] != '1')
        return nullptr;
    // The check above lets "SEC1" and a bare "SEC" through and refuses "SEC2". The host may still
    // refuse the study, in which case nothing is added.
    HostedStudy* host = host_.AddStudy(code, study_name);
    if (host == nullptr)
        return nullptr;
    auto study = std::make_unique<TStudio>();
    study->Host = host;
    // The new study starts hidden; its axis flags and value type come from the type record's
    // defaults.
    host->visible = false;
    host->combine_axis = host->type->Record.DefaultCombineAxis != 0;
    host->other_axis = host->type->Record.DefaultOtherAxis != 0;
    host->value_type = host->type->Record.ValueType;
    TStudio* raw = study.get();
    // The wrapper is stored before CreateLines, and the returned raw pointer stays valid while
    // studies_ holds it.
    studies_.push_back(std::move(study));
    CreateLines(*raw);
    return raw;
}

// Each line takes the palette colour at the running count of lines on the chart. Once the count
// passes the palette, the line keeps its default Color, and either way the host series is given
// the line's colour.
void TStudioManager::CreateLines(TStudio& study) {
    bool first = true;
    for (const StudyLine& line : study.Host->lines) {
        TStudioSeries s;
        s.Key = line.series->Name();
        s.Caption = std::string(BoundedText(line.entry->Caption));
        s.Kind = line.entry->Kind;
        s.Fixed = line.entry->Fixed != 0;
        s.Series = line.series;
        // A new indicator shows every line; a new security only its first.
        s.Visible = !study.IsSecurity() || first;
        s.AllowedSources = AllowedSourcesFor(*study.Host, s.Kind);
        if (series_on_chart_ < Palette.size())
            s.Color = Palette[series_on_chart_];
        line.series->color = s.Color;
        ++series_on_chart_;
        study.Lines.push_back(std::move(s));
        first = false;
    }
}

// First drops wrappers whose host study is gone, then wraps the host studies not yet known, in
// host order.
void TStudioManager::SyncWithHost() {
    auto hosted = [this](const HostedStudy* h) {
        for (std::size_t i = 0; i < host_.StudyCount(); ++i)
            if (host_.StudyAt(i) == h)
                return true;
        return false;
    };
    studies_.erase(std::remove_if(studies_.begin(), studies_.end(),
                                  [&](const std::unique_ptr<TStudio>& s) { return !hosted(s->Host); }),
                   studies_.end());
    for (std::size_t i = 0; i < host_.StudyCount(); ++i) {
        HostedStudy* h = host_.StudyAt(i);
        const bool known = std::any_of(studies_.begin(), studies_.end(),
                                       [h](const auto& s) { return s->Host == h; });
        if (known)
            continue;
        auto study = std::make_unique<TStudio>();
        study->Host = h;
        study->Visible = h->visible;
        TStudio* raw = study.get();
        studies_.push_back(std::move(study));
        // The creator chose the colours; the palette does not override them.
        std::vector<std::uint32_t> colors;
        // The colours are read before CreateLines, which writes palette colours into the host
        // series. A colour of 0 counts as not chosen and leaves the palette colour.
        for (const StudyLine& line : h->lines)
            colors.push_back(line.series->color);
        CreateLines(*raw);
        for (std::size_t k = 0; k < raw->Lines.size() && k < colors.size(); ++k)
            if (colors[k] != 0) {
                raw->Lines[k].Color = colors[k];
                raw->Lines[k].Series->color = colors[k];
            }
    }
}

bool TStudioManager::RemoveStudy(TStudio* study) {
    if (study == nullptr)
        return false;
    // If the host refuses, the wrappers stay as they were.
    if (!host_.RemoveStudy(study->Host))
        return false;
    // The host removed users of its series and drawings on it, and cleared placements.
    studies_.erase(std::remove_if(studies_.begin(), studies_.end(),
                                  [this](const std::unique_ptr<TStudio>& s) {
                                      // Wrappers survive only while the host still lists their
                                      // study, so studies the host removed along with this one go
                                      // too.
                                      for (std::size_t i = 0; i < host_.StudyCount(); ++i)
                                          if (host_.StudyAt(i) == s->Host)
                                              return false;
                                      return true;
                                  }),
                   studies_.end());
    // The set of pane owners may have changed, so the layout starts from scratch.
    Relayout(2);
    return true;
}

// Returns the first wrapper with that name, by linear search.
TStudio* TStudioManager::FindStudy(std::string_view name) const {
    for (const auto& s : studies_)
        if (s->Name() == name)
            return s.get();
    return nullptr;
}

TStudio* TStudioManager::StudyAt(std::size_t i) const {
    return i < studies_.size() ? studies_[i].get() : nullptr;
}

TStudio* TStudioManager::FindStudyBySeries(std::string_view series_name) const {
    for (const auto& s : studies_)
        for (const TStudioSeries& l : s->Lines)
            if (l.Key == series_name)
                return s.get();
    return nullptr;
}

// The pointer points into a study's Lines vector, so it holds only while that vector is not
// changed.
TStudioSeries* TStudioManager::FindSeries(std::string_view series_name) const {
    for (const auto& s : studies_)
        for (TStudioSeries& l : s->Lines)
            if (l.Key == series_name)
                return &l;
    return nullptr;
}

std::vector<std::string> TStudioManager::SecurityCodes() const {
    std::vector<std::string> codes;
    // Value type 7 and empty codes are left out; the rest is sorted and duplicates are dropped.
    for (const auto& s : studies_)
        if (s->ValueType() != 7 && !s->Code.empty())
            codes.push_back(s->Code);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

bool TStudioManager::MultiSecurity() const {
    int n = 0;
    for (const auto& s : studies_)
        n += s->IsSecurity() && s->ValueType() == 0 ? 1 : 0;
    return n > 1;
}

const TStudio* TStudioManager::Owner(const HostSeries* series) const {
    // nullptr when the host knows no owner or no wrapper holds that owner.
    const HostedStudy* host = host_.OwnerOf(series);
    for (const auto& s : studies_)
        if (s->Host == host)
            return s.get();
    return nullptr;
}

bool TStudioManager::SetPlacement(TStudio& study, std::string_view target) {
    if (target.empty()) {
        study.Host->placement.clear();
        return true;
    }
    // An unknown target or the study itself is refused. Example: with A placed on B and B on C,
    // placing C on A walks A, B, then C, meets C, and is refused.
    const TStudio* t = FindStudy(target);
    if (t == nullptr || t == &study)
        return false;
    // Walk the target's chain: meeting `study` again would be a cycle.
    for (int depth = 0; t != nullptr && depth < kMaxDepth; ++depth) {
        if (t == &study)
            return false;
        t = t->Placement().empty() ? nullptr : FindStudy(t->Placement());
    }
    // A chain that does not end within kMaxDepth steps is refused as well.
    if (t != nullptr)
        return false;
    study.Host->placement = std::string(target);
    return true;
}

// Walks input slots from index 1 that have a parameter and a linked series, moving to the owner of
// each series; `seen` stops revisits through shared inputs. Returns true once `source` is reached
// at any depth.
bool TStudioManager::DependsOn(const TStudio& study, const TStudio& source) const {
    std::vector<const TStudio*> todo{&study}, seen;
    while (!todo.empty()) {
        const TStudio* s = todo.back();
        todo.pop_back();
        if (std::find(seen.begin(), seen.end(), s) != seen.end())
            continue;
        seen.push_back(s);
        for (std::size_t k = 1; k < s->Host->slot_table.size(); ++k) {
            const StudySlot& slot = s->Host->slot_table[k];
            if (slot.param < 0 || slot.series == nullptr)
                continue;
            const TStudio* owner = Owner(slot.series);
            if (owner == &source)
                return true;
            if (owner != nullptr)
                todo.push_back(owner);
        }
    }
    return false;
}

bool TStudioManager::LinkInput(TStudio& study, std::string_view param, std::string_view series_name,
                               int source_code) {
    const TStudio* owner = Owner(host_.FindSeries(series_name));
    // Refuses series with no owner, the study's own series, and owners already reading from
    // `study`: if B reads A, linking A's input to B's series would close a loop.
    if (owner == nullptr || owner == &study || DependsOn(*owner, study))
        return false;
    return host_.LinkInput(*study.Host, param, series_name, source_code);
}

bool TStudioManager::LinkFirstInput(TStudio& study, std::string_view series_name) {
    // Only the first slot with a parameter is tried, with that parameter's source code, and its
    // result is returned.
    for (std::size_t k = 1; k < study.Host->slot_table.size(); ++k) {
        const StudySlot& slot = study.Host->slot_table[k];
        if (slot.param < 0)
            continue;
        const TRegParam& param = study.Host->params[static_cast<std::size_t>(slot.param)];
        return LinkInput(study, slot.name, series_name, param.SourceCode);
    }
    return false;
}

bool TStudioManager::Activate(TStudio& study) {
    // The wrapper is marked visible before the host activates it, and SyncWithHost runs whatever
    // the host answers.
    study.Visible = true;
    const bool kept = host_.Activate(*study.Host);
    SyncWithHost();
    if (!kept)
        return false;
    // The layout is redone only when the host kept the study.
    Relayout(2);
    return true;
}

void TStudioManager::SetVisible(TStudio& study, bool visible) {
    study.Visible = visible;
    study.Host->visible = visible;
    Relayout(2);
}

// An unplaced study owns a pane when it is visible, has a visible line and is not interactive. A
// placed one owns a pane only when its target is missing or owns none. Example: A on B on C, with
// C unplaced, gives C owning a pane, B none, and A one again. Past kMaxDepth the answer is false.
bool TStudioManager::OwnsPaneImpl(const TStudio& study, int depth) const {
    // A drawing lives in the pane it is placed on; one not placed yet owns none either.
    if (depth > kMaxDepth || !study.Visible || !study.AnyLineVisible() || study.IsInteractive())
        return false;
    if (study.Placement().empty())
        return true;
    const TStudio* target = FindStudy(study.Placement());
    return target == nullptr || !OwnsPaneImpl(*target, depth + 1);
}

bool TStudioManager::OwnsPane(const TStudio& study) const {
    return OwnsPaneImpl(study, 0);
}

// Owners come in studies_ order, which Relayout uses as pane order from the top.
std::vector<TStudio*> TStudioManager::PaneOwners() const {
    std::vector<TStudio*> out;
    for (const auto& s : studies_)
        if (OwnsPane(*s))
            out.push_back(s.get());
    return out;
}

// Walks the placement chain from the study itself; nullptr when the chain ends or passes kMaxDepth
// without finding a pane owner.
TStudio* TStudioManager::PaneOwnerOf(const TStudio& study) const {
    const TStudio* s = &study;
    for (int depth = 0; s != nullptr && depth < kMaxDepth; ++depth) {
        if (OwnsPane(*s))
            return const_cast<TStudio*>(s);
        s = s->Placement().empty() ? nullptr : FindStudy(s->Placement());
    }
    return nullptr;
}

// A study keeps its own axis unless it combines axes, uses the other axis, is placed, and owns no
// pane; only then does it take its target's axis owner. A missing target gives the study itself.
const TStudio* TStudioManager::AxisOwnerOf(const TStudio& study) const {
    if (!study.CombineAxis() || OwnsPane(study) || !study.OtherAxis() || study.Placement().empty())
        return &study;
    const TStudio* target = FindStudy(study.Placement());
    return target ? AxisOwnerOf(*target) : &study;
}

void TStudioManager::Relayout(int kind) {
    const std::vector<TStudio*> owners = PaneOwners();
    const std::size_t k = owners.size();
    // Kind 2 always lays out afresh. Other kinds do so when the owners' pane numbers are not
    // exactly 0..k-1, as in {0,2}.
    bool fresh = kind == 2;
    if (!fresh) {
        // The number of panes changed: lay out from scratch.
        std::vector<int> numbers;
        for (TStudio* o : owners)
            numbers.push_back(o->PaneNumber);
        std::sort(numbers.begin(), numbers.end());
        for (std::size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] != static_cast<int>(i))
                fresh = true;
    }
    if (fresh) {
        // Extents are assigned in owner order, and each owner is renumbered by its position.
        const auto extents = PaneExtents(k);
        for (std::size_t i = 0; i < k; ++i) {
            owners[i]->PaneStart = extents[i].first;
            owners[i]->PaneEnd = extents[i].second;
            owners[i]->PaneNumber = static_cast<int>(i);
            owners[i]->LabelsShown = true;
        }
    } else {
        // Stored ends kept; starts follow top-down; the last pane ends at the bottom.
        double start = 0;
        // Example with stored ends 60, 75 and 90: (0,60), (60,75), (75,100). An end below its
        // start is clamped to the start, leaving a pane of zero height.
        for (std::size_t i = 0; i < k; ++i) {
            TStudio* o = owners[i];
            o->PaneStart = start;
            if (i + 1 == k)
                o->PaneEnd = 100;
            o->PaneEnd = std::clamp(o->PaneEnd, start, 100.0);
            o->LabelsShown = true;
            start = o->PaneEnd;
        }
    }
    // Studies placed on a pane owner copy its extents and number and hide their labels. Studies
    // using the other axis, and those with no owner, keep their values.
    for (const auto& s : studies_) {
        if (OwnsPane(*s) || s->OtherAxis())
            continue;
        if (const TStudio* owner = PaneOwnerOf(*s)) {
            s->PaneStart = owner->PaneStart;
            s->PaneEnd = owner->PaneEnd;
            s->PaneNumber = owner->PaneNumber;
            s->LabelsShown = false;
        }
    }
}

// The owner must own a pane that is not the last one, and the new end must lie strictly between
// its start and the next pane's end; the negated comparisons make NaN fail. Example with (0,50),
// (50,75), (75,100): 60 is accepted and Relayout(1) starts the next pane at 60, while 75 is
// refused.
bool TStudioManager::ResizePane(TStudio& owner, double end_pct) {
    const std::vector<TStudio*> owners = PaneOwners();
    const auto it = std::find(owners.begin(), owners.end(), &owner);
    if (it == owners.end() || it + 1 == owners.end())
        return false; // the last pane always ends at the bottom
    const double next_end = (*(it + 1))->PaneEnd;
    if (!(end_pct > owner.PaneStart) || !(end_pct < next_end))
        return false;
    owner.PaneEnd = end_pct;
    Relayout(1);
    return true;
}

void TStudioManager::SyncData(TStudio& security, const TMyDataSet& set) {
    SecurityData* data = host_.Data(*security.Host);
    // With no data yet, have is 0 and a new history is built.
    const std::size_t have = data ? data->Count() : 0;
    // Appends and a rewritten last bar: the columns are followed on, nothing is copied;
    // anything else starts a new history (which follows the columns as well).
    if (data != nullptr && have > 0 && data->Follows(set)) {
        // Reading resumes at the last stored bar, so a rewritten last bar is taken in.
        data->Follow(set, have - 1);
        return;
    }
    SecurityData fresh;
    fresh.code = set.Code;
    fresh.description = set.Description;
    // A RifPrec of 0 leaves previous_reference at its default.
    if (set.RifPrec != 0)
        fresh.previous_reference = set.RifPrec;
    fresh.Follow(set, 0);
    // The fresh history is moved to the host and replaces the study's data.
    host_.SetData(*security.Host, std::move(fresh));
}

void TStudioManager::RecalcSecurity(const TMyDataSet& set, int mode) {
    std::vector<TStudio*> targets;
    // Every security study with the set's code is updated, as several studies can show the same
    // security.
    for (const auto& s : studies_)
        if (s->IsSecurity() && s->Code == set.Code)
            targets.push_back(s.get());
    for (TStudio* s : targets) {
        SyncData(*s, set);
        if (SecurityData* d = host_.Data(*s->Host))
            if (set.RifPrec != 0)
                d->previous_reference = set.RifPrec;
        host_.RecalcSecurity(*s->Host, mode);
    }
    // Runs after all recalculations so the wrappers match whatever the host now holds.
    SyncWithHost();
}

std::string TStudioManager::Title(const TStudio& study) const {
    const std::string type_name(BoundedText(study.Host->type->Record.Name));
    const std::string code = study.Host->type->Code();
    if (!study.IsSecurity()) {
        // The number is the name after the type code: name "MA2" with code "MA" gives "2", and a
        // name shorter than the code gives empty text.
        const std::string number = study.Name().substr(std::min(code.size(), study.Name().size()));
        std::string source;
        // Only the first linked slot is used; if no wrapper owns its series, the source stays
        // empty.
        for (std::size_t k = 1; k < study.Host->slot_table.size(); ++k) {
            const StudySlot& slot = study.Host->slot_table[k];
            if (slot.param >= 0 && slot.series != nullptr) {
                if (const TStudio* owner = Owner(slot.series))
                    source = ShortTitle(*owner, false);
                break;
            }
        }
        return type_name + " (" + number + ") " + source;
    }
    // Value type 5 shows the type name, with the code in brackets when several securities are
    // shown; other securities show their description, or the code when it is empty.
    if (study.ValueType() == 5)
        return MultiSecurity() ? type_name + " (" + study.Code + ")" : type_name;
    return study.Description.empty() ? study.Code : study.Description;
}

std::string TStudioManager::ShortTitle(const TStudio& study, bool with_source) const {
    const std::string short_name(BoundedText(study.Host->type->Record.ShortName));
    if (study.IsSecurity()) {
        // Without the market prefix ("11_TAALN" -> "TAALN").
        std::string code = study.Code.size() > 2 ? study.Code.substr(2) : std::string();
        if (!code.empty() && code.front() == '_')
            code.erase(0, 1);
        if (code.size() >= 2 && code.back() == '~')
            code.resize(code.size() - 2);
        if (study.ValueType() == 5)
            return MultiSecurity() ? short_name + "-" + code : short_name;
        return code;
    }
    const std::string type_code = study.Host->type->Code();
    // Short name followed by the study's number, as in Title.
    std::string text =
        short_name + study.Name().substr(std::min(type_code.size(), study.Name().size()));
    // The source is added only when asked for and only when several securities are shown, taken
    // from the first linked slot.
    if (with_source && MultiSecurity())
        for (std::size_t k = 1; k < study.Host->slot_table.size(); ++k) {
            const StudySlot& slot = study.Host->slot_table[k];
            if (slot.param >= 0 && slot.series != nullptr) {
                if (const TStudio* owner = Owner(slot.series))
                    text += " " + ShortTitle(*owner, false);
                break;
            }
        }
    return text;
}

} // namespace velq
