#pragma once
// Window rectangles between Qt and a scenario: the normal (not minimized or maximized)
// rectangle a window is saved with, and placing a window clamped to the screens' available
// areas.
#include "scenarios/window_kinds.h"

class QWidget;

namespace velq {

ScenarioRect NormalRect(const QWidget& window);
// The available areas of the screens, the primary first.
std::vector<ScenarioRect> AvailableScreens();
// Moves and sizes `window` to `rect`, clamped; the main window is placed first and others fall
// back to its top-left corner.
void PlaceWindow(QWidget& window, const ScenarioRect& rect, const RestoreContext& context,
                 bool is_main = false);

} // namespace velq
