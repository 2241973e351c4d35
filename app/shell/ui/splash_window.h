#pragma once
// The start-up splash: the program's name and one progress line; fades in.
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace velq {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);
    void SetTitle(const QString& title);
    void SetServerLine(const QString& text);
    QString ServerLine() const { return line_->text(); }

private:
    QLabel* title_;
    QLabel* line_;
    QTimer fade_;
};

} // namespace velq
