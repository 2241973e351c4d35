#pragma once
// "Impostazione Alert": the condition, the limits, how the alert signals and the remarks of one
// alert. Opened without a nested event loop; the caller reads Result() when it is accepted.
#include "alerts/alert_data.h"
#include "alerts/alert_texts.h"

#include <QDialog>
#include <QLineEdit>

class QCheckBox;
class QComboBox;
class QLabel;

namespace velq {

// A limit field: "." typed becomes the decimal separator; only digits, "-" and the decimal
// separator are accepted from the keyboard (pasted text is read by the same reader on OK).
class LimitEdit final : public QLineEdit {
    Q_OBJECT
public:
    LimitEdit(QChar decimal, QWidget* parent = nullptr);

signals:
    void refused(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QChar decimal_;
};

class AlertDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kExampleAddress = "mario.rossi@esempio.it";

    AlertDialog(const TDatiAlert& alert, AlertNumberStyle style, QWidget* parent = nullptr);

    // The alert as edited (valid once accepted).
    const TDatiAlert& Result() const { return result_; }

    // Tests and keyboard users reach the fields by these.
    QComboBox* Condition() const { return when_; }
    LimitEdit* Minimum() const { return min_; }
    LimitEdit* Maximum() const { return max_; }
    QCheckBox* Beep() const { return beep_; }
    QCheckBox* Mail() const { return mail_; }
    QLineEdit* Address() const { return address_; }
    QLineEdit* Remarks() const { return remarks_; }
    QCheckBox* Disabled() const { return disabled_; }
    // The message shown last (a refusal of OK or of a key), for tests.
    QString LastMessage() const { return last_message_; }

    // OK: checks, stores into Result() and accepts, or tells what is wrong and stays open.
    void TryAccept();

private:
    void ConditionChanged();
    void Error(const QString& text, QWidget* focus);
    int SelectedParam() const;

    TDatiAlert result_;
    AlertNumberStyle style_;
    QComboBox* when_;
    LimitEdit* min_;
    LimitEdit* max_;
    QLabel* min_label_;
    QLabel* max_label_;
    QCheckBox* beep_;
    QCheckBox* mail_;
    QLineEdit* address_;
    QLineEdit* remarks_;
    QCheckBox* disabled_;
    QString last_message_;
};

} // namespace velq
