#pragma once
// The rules around applying a scenario: where a window may be placed, which tab is selected,
// which tables get a tab back, and what a scenario may be called.
#include "scenarios/scenario_doc.h"

#include <string>
#include <string_view>
#include <vector>

namespace velq {

// A window rectangle against the screens' available areas: when it meets one, its left and top
// move to where it meets the first such screen; when it meets none, the main window goes to the
// first screen's top-left and any other window to `main_top_left`. Width and height are kept.
ScenarioRect ClampToScreens(ScenarioRect rect, const std::vector<ScenarioRect>& screens,
                            bool is_main, ScenarioRect main_top_left);

// The tab to select: the caption equal to `remembered` (without case); else `remembered` as a
// valid index; else the last tab. -1 when there is none.
int ChooseTab(const std::vector<std::string>& captions, std::string_view remembered);

// Tables that have neither a tab nor a detached window (names compared without case), in the
// order of `tables`.
std::vector<std::string> MissingTableTabs(const std::vector<std::string>& tables,
                                          const std::vector<std::string>& tab_names,
                                          const std::vector<std::string>& detached);

// One rule for scenario and table names typed by the user: blanks, "-", "_", digits and ASCII
// letters; not empty, not only blanks, no leading or trailing blank.
bool IsValidObjectName(std::string_view name);

} // namespace velq
