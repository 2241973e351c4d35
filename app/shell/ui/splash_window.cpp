/*
 * Builds a frameless, always-on-top splash with a bold, double-size title over a centred progress
 * line. It starts fully transparent and fades in on the timer. SetTitle and SetServerLine only
 * replace label text.
 */
#include "shell/ui/splash_window.h"

#include <QVBoxLayout>

namespace velq {

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Splash"));
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(QStringLiteral("Quovera"), this);
    QFont f = title_->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    title_->setFont(f);
    title_->setAlignment(Qt::AlignCenter);
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("SplashServerLine"));
    line_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    layout->addWidget(line_);
    setMinimumSize(360, 160);
    setWindowOpacity(0.0);
    // Fade in: +8/255 every 50 ms until opaque.
    connect(&fade_, &QTimer::timeout, this, [this] {
        // Starting from 0, it takes 32 ticks (255 / 8 ≈ 31.9), about 1.6 s, and the last step is
        // clamped to exactly 1.0.
        const double next = windowOpacity() + 8.0 / 255.0;
        setWindowOpacity(next >= 1.0 ? 1.0 : next);
        if (next >= 1.0)
            fade_.stop();
    });
    fade_.start(50);
}

void SplashWindow::SetTitle(const QString& title) {
    title_->setText(title);
}

void SplashWindow::SetServerLine(const QString& text) {
    line_->setText(text);
}

} // namespace velq
