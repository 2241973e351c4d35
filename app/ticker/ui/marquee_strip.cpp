/*
 * Paints a navy strip with a drawn logo and the service text. A 50 ms timer calls Step, which
 * advances MarqueeScroll and rebuilds the picture with the latest text once the old one has left.
 * DisegnaStriscia redraws the logo, lays out the text and rebuilds the scroll on construction,
 * enable, disable, resize and each wrap; double click and the menu toggle the timer.
 */
#include "ticker/ui/marquee_strip.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace velq {
namespace {

const QColor kNavy(0, 0, 128);

// The program's own mark: a gold "V" on a rounded tile, as high as the strip.
QPixmap DrawLogo(int height, qreal ratio) {
    // For a 22 px strip the tile is 18 px high and 36 wide; it is never under 8 high.
    const int side = std::max(8, height - 4);
    // Sized in device pixels and tagged with the ratio so it stays sharp on scaled screens.
    QPixmap pixmap(QSize(side * 2, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(214, 170, 40));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, side * 2 - 1, side - 1), 3, 3);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(std::max(6, side - 6));
    p.setFont(font);
    p.setPen(kNavy);
    p.drawText(QRect(0, 0, side * 2, side), Qt::AlignCenter, QStringLiteral("VQ"));
    return pixmap;
}

} // namespace

MarqueeStrip::MarqueeStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MarqueeStrip"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("Abilita/disabilita il Ticker dei principali indici di Borsa Italiana"));
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &MarqueeStrip::Step);
    shown_.setTextFormat(Qt::PlainText);
    shown_.setPerformanceHint(QStaticText::AggressiveCaching);
    DisegnaStriscia(QString(), false);
}

QSize MarqueeStrip::sizeHint() const {
    return {kWidth, std::max(18, fontMetrics().height() + 4)};
}

QString MarqueeStrip::ToggleCaption(bool running) {
    return running ? QStringLiteral("Disabilita Ticker") : QStringLiteral("Abilita Ticker");
}

void MarqueeStrip::SetText(const QString& text) {
    // The text is stored cut but not shown: the current picture keeps scrolling until it leaves.
    text_ = QString::fromStdString(MarqueeShownText(text.toStdString()));
}

void MarqueeStrip::SetEnabled(bool enabled) {
    if (enabled) {
        DisegnaStriscia(text_, true);
        timer_.start();
    } else {
        timer_.stop();
        // Disabled: an empty text, not entering, so the logo stands still in the middle.
        DisegnaStriscia(QString(), false);
    }
}

void MarqueeStrip::DisegnaStriscia(const QString& text, bool entering) {
    // Before the first layout height and width may be zero, so the size hint's height and kWidth
    // are used instead.
    logo_ = DrawLogo(height() > 0 ? height() : sizeHint().height(), devicePixelRatioF());
    const QString trimmed = text.trimmed();
    shown_.setText(trimmed);
    shown_.prepare(QTransform(), font());
    const int text_width =
        trimmed.isEmpty() ? 0 : static_cast<int>(std::ceil(shown_.size().width()));
    const int logo_width = static_cast<int>(logo_.width() / logo_.devicePixelRatio());
    scroll_.Build(width() > 0 ? width() : kWidth, logo_width, text_width, entering);
    update();
}

void MarqueeStrip::Step() {
    const QWidget* top = window();
    // Ticks are skipped, not queued, while minimized or hidden, so the picture resumes where it
    // stopped.
    if (top != nullptr && (top->isMinimized() || !isVisible()))
        return;
    if (scroll_.Tick())
        DisegnaStriscia(text_, true);
    else
        update();
}

void MarqueeStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kNavy);
    const int x = scroll_.Position();
    const qreal logo_h = logo_.height() / logo_.devicePixelRatio();
    p.drawPixmap(QPointF(x, (height() - logo_h) / 2), logo_);
    if (!shown_.text().isEmpty()) {
        p.setPen(Qt::white);
        p.setFont(font());
        p.drawStaticText(QPointF(x + scroll_.TextX(), (height() - shown_.size().height()) / 2),
                         shown_);
    }
}

void MarqueeStrip::resizeEvent(QResizeEvent*) {
    // A resize rebuilds the picture for the new width; a running strip restarts its text from the
    // right edge.
    DisegnaStriscia(Running() ? text_ : QString(), Running());
}

void MarqueeStrip::Toggle() {
    const bool enable = !Running();
    SetEnabled(enable);
    emit enabledToggled(enable);
}

void MarqueeStrip::mouseDoubleClickEvent(QMouseEvent*) {
    Toggle();
}

void MarqueeStrip::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(ToggleCaption(Running()), this, &MarqueeStrip::Toggle);
    menu->popup(event->globalPos());
}

} // namespace velq
