/*
 * Converts Qt window and screen rectangles into ScenarioRect values and places a window from a
 * saved rectangle. AvailableScreens builds the screen list, primary first, that
 * RestoreContext::screens expects, and PlaceWindow clamps against that list after raising tiny
 * sizes.
 */
#include "scenarios/ui/window_geometry.h"

#include "scenarios/scenario_rules.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace velq {

ScenarioRect NormalRect(const QWidget& window) {
    // A maximized or minimized window still saves the size it returns to. When Qt reports no valid
    // normal rectangle, the current geometry is used instead.
    const QRect r = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

std::vector<ScenarioRect> AvailableScreens() {
    std::vector<ScenarioRect> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    const auto add = [&out](const QScreen* s) {
        const QRect r = s->availableGeometry();
        out.push_back({r.x(), r.y(), r.width(), r.height()});
    };
    // Adding the primary first makes index 0 the primary. The loop below skips it, so it is never
    // listed twice. With no primary screen, the list holds only the other screens.
    if (primary != nullptr)
        add(primary);
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary)
            add(s);
    return out;
}

void PlaceWindow(QWidget& window, const ScenarioRect& rect, const RestoreContext& context,
                 bool is_main) {
    // A zero or negative size from a damaged file would make a window nobody can reach.
    ScenarioRect r = rect;
    // For example, a stored width of -5 becomes 100 and a height of 0 becomes 60. Larger sizes
    // pass through unchanged.
    r.width = std::max(r.width, 100);
    r.height = std::max(r.height, 60);
    const ScenarioRect placed = ClampToScreens(r, context.screens, is_main, context.main);
    window.setGeometry(placed.left, placed.top, placed.width, placed.height);
}

} // namespace velq
