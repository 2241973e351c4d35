#pragma once
// The scrolling strip at the right end of the menu band: the program's logo and the service's
// text in white on navy, one pixel every 50 ms while enabled. Only the strip repaints, and
// nothing moves while the main window is minimized.
#include "ticker/marquee_scroll.h"

#include <QPixmap>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

namespace velq {

class MarqueeStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 50;
    static constexpr int kWidth = 320;

    explicit MarqueeStrip(QWidget* parent = nullptr);

    // MarqueeText from the service; shown once the current picture has left.
    void SetText(const QString& text);
    QString Text() const { return text_; }
    void SetEnabled(bool enabled);
    bool Running() const { return timer_.isActive(); }
    const MarqueeScroll& Scroll() const { return scroll_; }

    QSize sizeHint() const override;
    // One tick of TimerMarquee: one pixel left, a new picture once this one has left.
    void Step();

    static QString ToggleCaption(bool running);

signals:
    // The user switched the strip on or off (double click or its menu).
    void enabledToggled(bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DisegnaStriscia(const QString& text, bool entering);
    void Toggle();

    QTimer timer_;
    QString text_;
    QStaticText shown_;
    QPixmap logo_;
    MarqueeScroll scroll_;
};

} // namespace velq
