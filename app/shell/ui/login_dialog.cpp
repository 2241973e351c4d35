/*
 * Builds the login form: the user field with a fixed "@domain" label beside it, a masked password
 * field, the remember check box, and OK and Cancel wired to accept and reject. After exec, the
 * header's getters read the fields back, with the user id trimmed.
 */
#include "shell/ui/login_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace velq {

LoginDialog::LoginDialog(const QString& domain, const QString& user, const QString& password,
                         bool remember, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Login"));
    setObjectName(QStringLiteral("LoginDialog"));
    // Constructing the form with this makes it the dialog's layout, and every widget parented to
    // the dialog is freed with it.
    auto* form = new QFormLayout(this);
    auto* user_row = new QHBoxLayout;
    user_ = new QLineEdit(this);
    user_->setObjectName(QStringLiteral("EditUserId"));
    user_row->addWidget(user_);
    // The domain is shown but cannot be edited; UserId returns only the typed part.
    user_row->addWidget(new QLabel(QStringLiteral("@") + domain, this));
    form->addRow(QStringLiteral("Utente"), user_row);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("EditPassword"));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password"), password_);
    remember_ = new QCheckBox(QStringLiteral("Ricorda la password"), this);
    remember_->setObjectName(QStringLiteral("CheckRemember"));
    remember_->setChecked(remember);
    form->addRow(remember_);
    // Pre-filled only when the user asked to remember the password.
    if (remember) {
        user_->setText(user);
        password_->setText(password);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

} // namespace velq
