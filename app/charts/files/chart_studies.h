#pragma once
// The studies of a chart in its file: one section per study (settings, parameters, inputs,
// line visibility), restored in the order of "Elenco" and linked afterwards; the window's
// own layout (pane ends, series pens, who created a reference line) in the layout block.
#include "charts/files/chart_file.h"
#include "charts/studies/studio_manager.h"

#include <string>
#include <vector>

namespace velq {

struct StudyRestore {
    ChartSource source = ChartSource::kCurrent;
    std::string chart_code;        // the window's instrument
    std::string chart_description; // and its description
    int period = 2;
};

// Writes every study's section (template rules: no instrument, no drawings but horizontal
// lines, no parameter edited elsewhere) and returns the names written, in creation order.
std::vector<std::string> WriteStudies(IniFile& ini, const TStudioManager& manager,
                                      bool as_template);
// The window's layout of the studies as key=value pairs for the layout block.
void WriteStudyLayout(LayoutBlock& block, const TStudioManager& manager);

// Creates the studies named in `names` from their sections, links their inputs, applies
// the layout and computes each once (mode 1). Unknown types create nothing. Returns the
// studies created, in order.
std::vector<TStudio*> RestoreStudies(TStudioManager& manager, const IniFile& ini,
                                     const std::vector<std::string>& names,
                                     const LayoutBlock& layout, const StudyRestore& how);

} // namespace velq
