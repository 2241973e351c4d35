#pragma once
// The login dialog: user id, password (masked), the domain, "Ricorda la password".
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

namespace velq {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const QString& domain, const QString& user, const QString& password, bool remember,
                QWidget* parent = nullptr);
    QString UserId() const { return user_->text().trimmed(); }
    QString Password() const { return password_->text(); }
    bool Remember() const { return remember_->isChecked(); }

private:
    QLineEdit* user_;
    QLineEdit* password_;
    QCheckBox* remember_;
};

} // namespace velq
