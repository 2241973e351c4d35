/*
 * Shows the current alert preferences in a form, and `Values` reads them back from the widgets
 * when the caller wants them. "Prova" runs the hook once with the settings typed so far, then puts
 * the hook's previous settings back. The result text arrives through a callback and is written
 * into `outcome_`.
 */
#include "alerts/ui/alert_preferences_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

namespace velq {

AlertPreferencesPage::AlertPreferencesPage(const AlertPreferences& current, AlertHook& hook,
                                           QWidget* parent)
    : QGroupBox(QStringLiteral(" Alert "), parent), hook_(hook) {
    setObjectName(QStringLiteral("AlertPreferences"));
    auto* form = new QFormLayout(this);
    notifications_ = new QCheckBox(QStringLiteral("&Notifiche sul desktop"), this);
    notifications_->setChecked(current.desktop_notifications);
    form->addRow(notifications_);
    program_ = new QLineEdit(QString::fromStdString(current.hook.program), this);
    program_->setPlaceholderText(QStringLiteral("/home/utente/bin/avviso.sh"));
    auto* try_button = new QPushButton(QStringLiteral("&Prova"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(program_, 1);
    row->addWidget(try_button);
    auto* label = new QLabel(QStringLiteral("Esegui un programma quando scatta un alert:"), this);
    label->setBuddy(program_);
    form->addRow(label);
    form->addRow(row);
    per_minute_ = new QSpinBox(this);
    // The spin boxes keep both rates between 1 and 60; values outside that range are clamped to it
    // when set.
    per_minute_->setRange(1, 60);
    per_minute_->setValue(current.hook.per_minute);
    per_alert_ = new QSpinBox(this);
    per_alert_->setRange(1, 60);
    per_alert_->setValue(current.hook.per_alert_per_minute);
    form->addRow(QStringLiteral("Esecuzioni al minuto in tutto:"), per_minute_);
    form->addRow(QStringLiteral("Esecuzioni al minuto per alert:"), per_alert_);
    outcome_ = new QLabel(this);
    outcome_->setWordWrap(true);
    form->addRow(outcome_);
    connect(try_button, &QPushButton::clicked, this, &AlertPreferencesPage::Try);
}

AlertPreferences AlertPreferencesPage::Values() const {
    AlertPreferences p;
    p.desktop_notifications = notifications_->isChecked();
    // The path is trimmed, so a path made only of spaces is stored as empty.
    p.hook.program = program_->text().trimmed().toStdString();
    p.hook.per_minute = per_minute_->value();
    p.hook.per_alert_per_minute = per_alert_->value();
    return p;
}

void AlertPreferencesPage::Try() {
    // The live settings are saved first, so the trial cannot outlast this call.
    AlertHookSettings previous = hook_.Settings();
    AlertHookSettings trial = Values().hook;
    hook_.SetSettings(trial);
    outcome_->setText(QStringLiteral("Esecuzione in corso..."));
    // `QPointer` becomes null if the label is deleted before the callback runs, and the text is
    // then dropped.
    QPointer<QLabel> outcome = outcome_;
    hook_.Try([outcome](const std::string& text) {
        if (outcome)
            outcome->setText(QString::fromStdString(text));
    });
    hook_.SetSettings(previous); // the page's values count only once accepted
}

} // namespace velq
