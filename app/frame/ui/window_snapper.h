#pragma once
// "Finestre secondarie vincolate alla principale": a secondary window moved close to an edge
// of the main window is pulled against it, so detached tables and charts line up with it.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <optional>

class QWidget;

namespace velq {

// Where `window` goes when one of its edges is within `distance` pixels of an edge of
// `anchor` (outside against it, or aligned with it); nothing when no edge is that close.
// Both are frame rectangles in screen coordinates.
std::optional<QPoint> SnapToAnchor(const QRect& window, const QRect& anchor, int distance);

class WindowSnapper final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDistance = 12;

    // Watches every top-level window of the program that `main` owns.
    explicit WindowSnapper(QWidget& main);

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& main_;
    bool enabled_ = false;
    bool moving_ = false;
};

} // namespace velq
