#pragma once
// The portfolio's dialogs: a new account, a purchase or a sale, a deposit or a withdrawal. Each
// opens without a nested event loop; OK checks what was typed, says what is wrong (focus back
// on the field) or asks its question first, and accepts only with a complete entry.
#include "portfolio/portfolio_entry.h"

#include <QDate>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

class QPushButton;
class QRadioButton;

namespace velq {

class NewAccountDialog final : public QDialog {
    Q_OBJECT
public:
    NewAccountDialog(std::vector<std::string> existing, QWidget* parent);
    QLineEdit* Code() const { return code_; }
    QLineEdit* Commission() const { return commission_; }
    const AccountCheck& Result() const { return result_; }
    QString LastMessage() const { return last_message_; }
    void TryAccept();

private:
    std::vector<std::string> existing_;
    QLineEdit* code_;
    QLineEdit* commission_;
    AccountCheck result_;
    QString last_message_;
};

// "Registrazione acquisto titoli" or "Registrazione vendita titoli".
class TradeDialog final : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        bool sale = false;
        QString title;
        QStringList accounts;
        int selected = -1;
        bool account_fixed = false;
        double price = 0;
        double commission = 0;
        // Liquidity (purchase) or holding (sale) of an account, and the text that shows it.
        std::function<double(const QString& account)> available;
        std::function<QString(const QString& account)> available_text;
        // The account's default commission, proposed when the account changes.
        std::function<double(const QString& account)> default_commission;
        QChar decimal = QLatin1Char(',');
    };
    TradeDialog(Setup setup, QWidget* parent);

    QComboBox* Account() const { return account_; }
    QDateEdit* Date() const { return date_; }
    QLineEdit* Price() const { return price_; }
    QLineEdit* Quantity() const { return quantity_; }
    QLineEdit* CommissionEdit() const { return commission_; }
    QPushButton* Register() const { return register_; }
    QMessageBox* Question() const { return question_; }
    QString LastMessage() const { return last_message_; }
    const EntryCheck& Result() const { return result_; }
    QString ChosenAccount() const;
    void TryAccept();

private:
    void AccountChanged();

    Setup setup_;
    QComboBox* account_;
    QDateEdit* date_;
    QLineEdit* price_;
    QLineEdit* quantity_;
    QLineEdit* commission_;
    QLabel* available_;
    QPushButton* register_;
    QPointer<QMessageBox> question_;
    EntryCheck result_;
    QString last_message_;
};

// "Operazioni bancarie".
class BankingDialog final : public QDialog {
    Q_OBJECT
public:
    BankingDialog(double liquidity, QWidget* parent);
    QDateEdit* Date() const { return date_; }
    QLineEdit* Amount() const { return amount_; }
    QRadioButton* Deposit() const { return deposit_; }
    QRadioButton* Withdrawal() const { return withdrawal_; }
    QMessageBox* Question() const { return question_; }
    QString LastMessage() const { return last_message_; }
    const EntryCheck& Result() const { return result_; }
    char Tipo() const;
    void TryAccept();

private:
    double liquidity_;
    QDateEdit* date_;
    QLineEdit* amount_;
    QRadioButton* deposit_;
    QRadioButton* withdrawal_;
    QPointer<QMessageBox> question_;
    EntryCheck result_;
    QString last_message_;
};

// A warning box captioned "Attenzione" (or "Errore"), shown without waiting.
void ShowPortfolioMessage(QWidget* parent, const QString& text, bool error = false);
// A yes/no question shown without waiting; `yes` runs when it is answered yes.
QMessageBox* AskPortfolioQuestion(QWidget* parent, const QString& text, std::function<void()> yes);

} // namespace velq
