#pragma once
// What is wrong in a chart file, as a list of Italian texts (empty: nothing found).
#include "charts/files/chart_file.h"
#include "charts/studies/study_types.h"

#include <string>
#include <vector>

namespace velq {

std::vector<std::string> CheckChartFile(const IniFile& ini, const LayoutBlock& block,
                                        const TTypeManager& types);

} // namespace velq
