/*
 * Pulls a secondary window against the main window's frame when it is moved near it. WindowSnapper
 * filters every Move event of the application, and for a visible top-level window owned by the
 * main window asks SnapToAnchor for a new position, then applies it on a zero timer. Snapping is
 * off until SetEnabled(true).
 */
#include "frame/ui/window_snapper.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace velq {

namespace {

// The offset (within `distance`) that moves `edge` onto one of `targets`, or none.
std::optional<int> Pull(int edge, std::initializer_list<int> targets, int distance) {
    // The strict < keeps the earlier target on a tie, and a delta of 0 counts, so an edge already
    // in place wins.
    std::optional<int> best;
    for (int target : targets) {
        const int delta = target - edge;
        if (std::abs(delta) <= distance && (!best || std::abs(delta) < std::abs(*best)))
            best = delta;
    }
    return best;
}

} // namespace

std::optional<QPoint> SnapToAnchor(const QRect& w, const QRect& a, int distance) {
    // Only windows beside the anchor along an axis snap on the other axis' edges.
    const bool overlaps_vertically = w.top() <= a.bottom() + distance && w.bottom() >= a.top() - distance;
    const bool overlaps_horizontally =
        w.left() <= a.right() + distance && w.right() >= a.left() - distance;
    std::optional<int> dx, dy;
    // Example: anchor 0..99 on both axes and a window at left 105, top 20, 50 square: the left
    // edge pulls by -5 to 100, no vertical edge is within 12, so the result is (100, 20).
    if (overlaps_vertically) {
        const auto left = Pull(w.left(), {a.right() + 1, a.left()}, distance);
        const auto right = Pull(w.right(), {a.left() - 1, a.right()}, distance);
        // Between a left and a right pull the smaller wins; on equal size the left one does.
        dx = !left ? right : !right ? left : std::abs(*left) <= std::abs(*right) ? left : right;
    }
    if (overlaps_horizontally) {
        const auto top = Pull(w.top(), {a.bottom() + 1, a.top()}, distance);
        const auto bottom = Pull(w.bottom(), {a.top() - 1, a.bottom()}, distance);
        dy = !top ? bottom : !bottom ? top : std::abs(*top) <= std::abs(*bottom) ? top : bottom;
    }
    // Deltas absent or 0 on both axes mean the window is already in place.
    if ((!dx || *dx == 0) && (!dy || *dy == 0))
        return std::nullopt;
    return w.topLeft() + QPoint(dx.value_or(0), dy.value_or(0));
}

WindowSnapper::WindowSnapper(QWidget& main) : QObject(&main), main_(main) {
    qApp->installEventFilter(this);
}

bool WindowSnapper::eventFilter(QObject* watched, QEvent* event) {
    if (!enabled_ || moving_ || event->type() != QEvent::Move || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || window == &main_ || !window->isVisible() ||
        window->parentWidget() == nullptr || window->parentWidget()->window() != &main_)
        return false;
    const auto to = SnapToAnchor(window->frameGeometry(), main_.frameGeometry(), kDistance);
    if (!to)
        return false;
    // Moved after the event: a move from inside its own notification is not kept everywhere.
    QPointer<QWidget> target(window);
    const QPoint at = *to;
    QTimer::singleShot(0, this, [this, target, at] {
        // The QPointer is null when the window was destroyed before the timer fired.
        if (!target)
            return;
        // moving_ makes the filter ignore Move events that arrive while this move runs.
        moving_ = true;
        target->move(at);
        moving_ = false;
    });
    // Always false, so the Move event still reaches the window.
    return false;
}

} // namespace velq
