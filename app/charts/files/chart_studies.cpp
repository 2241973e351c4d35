/*
 * Saves a chart's studies and restores them. Each study becomes an INI section holding its
 * settings, parameters and line visibility; its pane end, creator and pen colors go into the
 * layout block. RestoreStudies creates every listed study and reads its section first. Only then
 * does it link inputs, so a study can take input from one listed after it. It then applies the
 * layout values, recalculates the new studies and resyncs and relayouts the manager. Legacy and
 * template files name the security study "TIT", which is rewritten to "SEC" on reading.
 */
#include "charts/files/chart_studies.h"

#include "base/numbers.h"
#include "charts/studies/fixed_text.h"
#include "charts/studies/param_values.h"

#include <cmath>

namespace velq {
namespace {

// Strips trailing digits: "SEC1" gives "SEC". Outside current files, "TIT12" gives "SEC".
std::string CodeOfName(std::string_view name, ChartSource source) {
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
        --end;
    std::string code(name.substr(0, end));
    if (source != ChartSource::kCurrent && code == "TIT")
        code = "SEC";
    return code;
}

std::string TitToSec(std::string text) {
    // Replaces every "TIT": "TIT1_Close" becomes "SEC1_Close". The search resumes after each
    // replacement, which has the same length.
    for (std::size_t at = text.find("TIT"); at != std::string::npos; at = text.find("TIT", at + 3))
        text.replace(at, 3, "SEC");
    return text;
}

void WriteParam(IniFile& ini, const std::string& section, const TStudio& s, const TRegParam& p,
                bool as_template) {
    const std::string name(BoundedText(p.ParamName));
    if (name.empty() || p.ParamType == VELQ_PARAM_PLACEMENT)
        return;
    // In a template, parameters with EditedElsewhere text are not stored.
    if (as_template && BoundedText(p.EditedElsewhere).size() > 0)
        return;
    switch (p.ParamType) {
    case VELQ_PARAM_SOURCE: {
        // Slot 0 and unknown slots (SlotOf not above 0) write an empty series name.
        const int slot = s.Host->SlotOf(name);
        const HostSeries* in = slot > 0 ? s.Host->slot_table[static_cast<std::size_t>(slot)].series
                                        : nullptr;
        std::string series = in ? in->Name() : std::string();
        // A template names the security study only; the reader adds the line again.
        if (as_template && !series.empty())
            series = series.substr(0, series.find('_'));
        ini.WriteString(section, name, series);
        ini.WriteInteger(section, name + "Value", p.SourceCode);
        break;
    }
    case VELQ_PARAM_TEXT:
        ini.WriteString(section, name, BoundedText(p.Value));
        break;
    case VELQ_PARAM_VALUE_LINK:
        ini.WriteString(section, name, BoundedText(p.Value));
        ini.WriteString(section, name + "Supp", BoundedText(p.Extra));
        break;
    default:
        if (IsRealParam(p)) {
            const auto v = ParamNumber(p);
            // A non-finite or unconvertible real is written as 0, so the file always holds a
            // number.
            ini.WriteString(section, name, FormatDouble(v && std::isfinite(*v) ? *v : 0));
        } else {
            ini.WriteInteger(section, name, ParamInteger(p));
        }
    }
}

void ReadParam(const IniFile& ini, const std::string& section, TRegParam& p) {
    const std::string name(BoundedText(p.ParamName));
    // Sources are skipped here; LinkInputs connects them once every study exists.
    if (name.empty() || p.ParamType == VELQ_PARAM_PLACEMENT || p.ParamType == VELQ_PARAM_SOURCE)
        return;
    const auto text = ini.Find(section, name);
    if (!text)
        return;
    if (IsTextParam(p)) {
        // The whole stored text, cut only to what the record can hold.
        StoreFixedText(p.Value, *text);
        if (p.ParamType == VELQ_PARAM_VALUE_LINK)
            StoreFixedText(p.Extra, ini.ReadString(section, name + "Supp"));
        return;
    }
    const auto v = ParseChartReal(*text);
    if (!v)
        return; // a value that does not convert keeps the current one
    if (IsRealParam(p))
        StoreFixedText(p.Value, FormatDouble(*v));
    else if (std::fabs(*v) < 2147483647.0)
        StoreFixedText(p.Value, FormatInt(static_cast<std::int64_t>(std::llround(*v))));
}

void ReadSettings(const IniFile& ini, TStudio& s, const StudyRestore& how) {
    const std::string& section = s.Name();
    HostedStudy& h = *s.Host;
    const bool tmpl = how.source == ChartSource::kTemplate;
    if (s.IsSecurity()) {
        // A template takes the code, description and period from the chart being opened, not from
        // the file.
        s.Code = tmpl ? how.chart_code : ini.ReadString(section, "CodiceISIN", how.chart_code);
        s.Description = tmpl ? how.chart_description
                             : ini.ReadString(section, "DescrSecurity", how.chart_description);
        h.value_type = int(ini.ReadInteger(section, "ValueSt", h.type->Record.ValueType));
        s.Period = tmpl ? how.period : int(ini.ReadInteger(section, "DataPeriod", how.period));
    }
    s.Visible = ini.ReadBool(section, "Visible", true);
    h.visible = s.Visible;
    // A template's volume study keeps its current placement. Other studies read theirs, with "TIT"
    // rewritten outside current files.
    if (!(tmpl && CodeOfName(s.Name(), how.source) == "VOL")) {
        std::string placement = ini.ReadString(section, "Collocazione");
        if (how.source != ChartSource::kCurrent)
            placement = TitToSec(placement);
        h.placement = placement;
    }
    h.combine_axis = ini.ReadBool(section, "RiunisciStudiAsse", h.type->Record.DefaultCombineAxis);
    h.other_axis = ini.ReadBool(section, "AssociaValoriAltroAsse", h.type->Record.DefaultOtherAxis);
    s.PaneNumber = int(ini.ReadInteger(section, "NumeroAsseIndipendente", 0));
    s.AbsoluteValues = ini.ReadBool(section, "ValoriAssoluti", false);
    for (TRegParam& p : h.params)
        ReadParam(ini, section, p);
    for (TStudioSeries& line : s.Lines)
        line.Visible = ini.ReadBool(section, line.Key + "Visible", line.Visible);
}

void LinkInputs(TStudioManager& m, const IniFile& ini, TStudio& s, const StudyRestore& how) {
    // Slot 0 is skipped, as are slots without a parameter and those with no stored input name.
    for (std::size_t k = 1; k < s.Host->slot_table.size(); ++k) {
        const StudySlot& slot = s.Host->slot_table[k];
        if (slot.param < 0)
            continue;
        const TRegParam& p = s.Host->params[static_cast<std::size_t>(slot.param)];
        std::string input = ini.ReadString(s.Name(), slot.name);
        if (input.empty())
            continue;
        if (how.source == ChartSource::kTemplate && !s.IsSecurity())
            input = TemplateInputName(input);
        const long long code = ini.ReadInteger(s.Name(), slot.name + "Value", p.SourceCode);
        // An input that no longer exists leaves the slot empty: the study waits for a link.
        m.LinkInput(s, slot.name, input, int(code));
    }
}

} // namespace

std::vector<std::string> WriteStudies(IniFile& ini, const TStudioManager& m, bool as_template) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < m.StudyCount(); ++i) {
        const TStudio& s = *m.StudyAt(i);
        // Templates keep only non-interactive studies, plus interactive "HLN".
        if (as_template && s.IsInteractive() && s.Host->type->Code() != "HLN")
            continue;
        const std::string& section = s.Name();
        // Erasing the section first removes keys left over from an earlier save of the same name.
        ini.EraseSection(section);
        if (s.IsSecurity()) {
            // A template stores no code or description; reading a template takes both from the
            // chart.
            if (!as_template) {
                ini.WriteString(section, "CodiceISIN", s.Code);
                ini.WriteString(section, "DescrSecurity", s.Description);
            }
            ini.WriteInteger(section, "ValueSt", s.ValueType());
            ini.WriteInteger(section, "DataPeriod", s.Period);
        }
        ini.WriteBool(section, "Visible", s.Visible);
        ini.WriteString(section, "Collocazione", s.Placement());
        ini.WriteBool(section, "RiunisciStudiAsse", s.CombineAxis());
        ini.WriteBool(section, "AssociaValoriAltroAsse", s.OtherAxis());
        ini.WriteInteger(section, "NumeroAsseIndipendente", s.PaneNumber);
        ini.WriteBool(section, "ValoriAssoluti", s.AbsoluteValues);
        for (const TRegParam& p : s.Host->params)
            WriteParam(ini, section, s, p, as_template);
        for (const TStudioSeries& line : s.Lines)
            ini.WriteBool(section, line.Key + "Visible", line.Visible);
        names.push_back(section);
    }
    return names;
}

void WriteStudyLayout(LayoutBlock& block, const TStudioManager& m) {
    block.values.clear();
    block.foreign_lines.clear();
    // Both lists were cleared above, so this block replaces any foreign block that was read.
    for (std::size_t i = 0; i < m.StudyCount(); ++i) {
        const TStudio& s = *m.StudyAt(i);
        if (m.OwnsPane(s))
            block.values.emplace_back("pane." + s.Name(), FormatDouble(s.PaneEnd));
        if (!s.Host->created_by.empty())
            block.values.emplace_back("created." + s.Name(), s.Host->created_by);
        for (const TStudioSeries& line : s.Lines) {
            // A zero pen color with a series attached saves the series' own color instead.
            const std::uint32_t c = line.Color != 0 || line.Series == nullptr ? line.Color
                                                                              : line.Series->color;
            block.values.emplace_back("pen." + line.Key, ColorText(c));
        }
    }
}

std::vector<TStudio*> RestoreStudies(TStudioManager& m, const IniFile& ini,
                                     const std::vector<std::string>& names,
                                     const LayoutBlock& layout, const StudyRestore& how) {
    std::vector<TStudio*> created;
    for (const std::string& stored : names) {
        const std::string code = CodeOfName(stored, how.source);
        std::string name = stored;
        if (how.source != ChartSource::kCurrent)
            name = TitToSec(name);
        // Names that already exist are skipped, as are codes that AddStudy rejects. Neither is
        // returned or linked.
        if (m.FindStudy(name) != nullptr)
            continue;
        TStudio* s = m.AddStudy(code, name);
        if (s == nullptr)
            continue;
        ReadSettings(ini, *s, how);
        created.push_back(s);
    }
    for (TStudio* s : created)
        LinkInputs(m, ini, *s, how);
    for (const auto& [key, value] : layout.values) {
        // Pane ends are accepted only when they parse and lie in (0, 100]. Keys naming unknown
        // studies or lines are ignored.
        if (key.rfind("pane.", 0) == 0) {
            if (TStudio* s = m.FindStudy(key.substr(5)))
                if (const auto end = ParseChartReal(value); end && *end > 0 && *end <= 100)
                    s->PaneEnd = *end;
        } else if (key.rfind("created.", 0) == 0) {
            if (TStudio* s = m.FindStudy(key.substr(8)))
                s->Host->created_by = value;
        } else if (key.rfind("pen.", 0) == 0) {
            if (TStudioSeries* line = m.FindSeries(key.substr(4))) {
                // An unparseable color keeps the line's current one. The attached series receives
                // the same color.
                line->Color = ColorFromText(value, line->Color);
                if (line->Series != nullptr)
                    line->Series->color = line->Color;
            }
        }
    }
    // The new studies are recalculated only after inputs and colors are set, and then the manager
    // is synced with the host.
    for (TStudio* s : created)
        m.Host().Recalc(*s->Host, kRecalcReload);
    m.SyncWithHost();
    // Relayout gets 1 when layout values were read and 2 when there were none.
    m.Relayout(layout.values.empty() ? 2 : 1);
    return created;
}

} // namespace velq
