#pragma once
// TStudioManager: the studies of one chart on the headless study host: adding with fresh
// or substituted names, placement on another study, inputs linked from other studies'
// series (cycles refused), the pane layout, recomputation from the chart's histories,
// removal, titles and colours. Plain C++.
#include "charts/history/data_set.h"
#include "charts/studies/study_host.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velq {

class TStudioManager;

// One output line of a study as the chart shows it.
struct TStudioSeries {
    std::string Key;     // chart series name, e.g. "MAC1_Line_1"
    std::string Caption; // the line's caption
    int Kind = 0;        // VELQ_LINE_*
    bool Visible = true;
    bool Fixed = false;
    std::uint32_t Color = 0;
    std::uint32_t AllowedSources = 0;
    HostSeries* Series = nullptr;
};

struct TStudio {
    HostedStudy* Host = nullptr; // the host's instance (name, type, params, data, placement)
    std::string Code, Description;
    int Period = 0;
    bool Visible = false;
    bool AbsoluteValues = false;
    int PaneNumber = 0;
    double PaneStart = 0, PaneEnd = 100; // percent of the chart height
    bool LabelsShown = true;
    std::vector<TStudioSeries> Lines;

    const std::string& Name() const { return Host->name; }
    const std::string& Placement() const { return Host->placement; }
    bool IsSecurity() const { return Host->IsSecurity(); }
    bool IsInteractive() const { return Host->type->IsInteractive(); }
    bool CombineAxis() const { return Host->combine_axis; }
    bool OtherAxis() const { return Host->other_axis; }
    int ValueType() const { return Host->value_type; }
    bool AnyLineVisible() const;
};

class TStudioManager {
public:
    TStudioManager(const TTypeManager& types, bool advanced, StudyHostOptions options = {});
    ~TStudioManager();
    TStudioManager(const TStudioManager&) = delete;
    TStudioManager& operator=(const TStudioManager&) = delete;

    // New study of type `code`. Empty name: a fresh one (code + smallest free number);
    // substitute: the given name with its first three characters replaced by the code
    // wherever they occur. nullptr for an unknown type, a name in use, or a second
    // security outside advanced mode.
    TStudio* AddStudy(std::string_view code, std::string_view name = {}, bool substitute = false);
    bool RemoveStudy(TStudio* study);
    // Takes in the studies the plug-ins created on the host (reference lines) and drops
    // those the host removed. Every path that computes studies ends with it.
    void SyncWithHost();
    TStudio* FindStudy(std::string_view name) const;
    TStudio* StudyAt(std::size_t i) const;
    std::size_t StudyCount() const { return studies_.size(); }
    TStudio* FindStudyBySeries(std::string_view series_name) const;
    TStudioSeries* FindSeries(std::string_view series_name) const;
    std::vector<std::string> SecurityCodes() const;

    // Places `study` in the pane of `target` (empty: its own pane). Refused when it would
    // make a cycle of placements.
    bool SetPlacement(TStudio& study, std::string_view target);
    // Links a type-3 input of `study` to a series of another study. Refused when the
    // series' owner already depends on `study` (a cycle of inputs).
    bool LinkInput(TStudio& study, std::string_view param, std::string_view series_name,
                   int source_code);
    // Links the study's first type-3 input to series_name with the type's own source code.
    bool LinkFirstInput(TStudio& study, std::string_view series_name);
    // Does `study` use `source`'s series, directly or through other studies?
    bool DependsOn(const TStudio& study, const TStudio& source) const;

    // Shows and computes a new study (mode 0); hides or shows one, then lays out again.
    bool Activate(TStudio& study);
    void SetVisible(TStudio& study, bool visible);

    // Lays out the panes: 2 = from scratch, 1 = the user moved a pane's end (start
    // positions follow the stored ends), 0 = re-apply the stored positions.
    void Relayout(int kind);
    // The studies that own a pane, top to bottom, after Relayout.
    std::vector<TStudio*> PaneOwners() const;
    // The pane-owning study whose pane `study` is drawn in (itself when it owns one).
    TStudio* PaneOwnerOf(const TStudio& study) const;
    // The study whose axis `study` is drawn against (an overlay uses its placement's).
    const TStudio* AxisOwnerOf(const TStudio& study) const;
    bool OwnsPane(const TStudio& study) const;
    // Sets a pane's end (percent) after a pane border drag; then Relayout(1).
    bool ResizePane(TStudio& owner, double end_pct);

    // Attaches the current history to every security study showing `code` and recomputes
    // it and its dependents with `mode`.
    void RecalcSecurity(const TMyDataSet& set, int mode);

    std::string Title(const TStudio& study) const;
    std::string ShortTitle(const TStudio& study, bool with_source) const;

    // The colours a new series takes, by the number of series already on the chart.
    std::vector<std::uint32_t> Palette;

    StudyHost& Host() { return host_; }
    bool Advanced() const { return advanced_; }
    bool MultiSecurity() const;

private:
    void CreateLines(TStudio& study);
    const TStudio* Owner(const HostSeries* series) const;
    bool OwnsPaneImpl(const TStudio& study, int depth) const;
    void SyncData(TStudio& security, const TMyDataSet& set);

    StudyHost host_;
    bool advanced_;
    std::vector<std::unique_ptr<TStudio>> studies_; // creation order
    std::size_t series_on_chart_ = 0;
};

// Pane extents in percent (start, end) for k panes stacked from the top: up to three
// panes the lower ones take 25 % each, beyond that all share the height equally.
std::vector<std::pair<double, double>> PaneExtents(std::size_t k);
// "#RRGGBB" or "$RRGGBB" as 0x00BBGGRR, or a decimal integer; `fallback` for anything else.
std::uint32_t ColorFromText(std::string_view text, std::uint32_t fallback);
// An input series name of a template for another instrument ("TIT" becomes "SEC"; a bare
// study name gets the series suffix of its price or volume line).
std::string TemplateInputName(std::string_view stored);

} // namespace velq
