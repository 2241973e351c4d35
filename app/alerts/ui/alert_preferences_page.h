#pragma once
// The "Alert" page of the preferences: desktop notifications and the program run when an alert
// fires (its path, its runs per minute overall and per alert, a "Prova" button).
#include "alerts/alert_hook.h"

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace velq {

struct AlertPreferences {
    bool desktop_notifications = true;
    AlertHookSettings hook;
};

class AlertPreferencesPage final : public QGroupBox {
    Q_OBJECT
public:
    // `hook` runs the "Prova" with the path typed so far.
    AlertPreferencesPage(const AlertPreferences& current, AlertHook& hook,
                         QWidget* parent = nullptr);
    AlertPreferences Values() const;

    QLineEdit* Program() const { return program_; }
    QLabel* Outcome() const { return outcome_; }
    void Try();

private:
    AlertHook& hook_;
    QCheckBox* notifications_;
    QLineEdit* program_;
    QSpinBox* per_minute_;
    QSpinBox* per_alert_;
    QLabel* outcome_;
};

} // namespace velq
