/*
 * Builds the portfolio's entry dialogs and the two message helpers they share. Each dialog sends
 * its OK button to TryAccept rather than accept, so the text typed is first converted with ToCp
 * and checked by a Check* function from portfolio_entry. A failed check shows a warning and puts
 * focus back on a field. A check that asks for confirmation opens a yes/no box whose yes accepts.
 * Otherwise the dialog accepts at once. The check's result stays in result_ for callers to read
 * after the accepted signal, and message boxes open without blocking and delete themselves when
 * closed.
 */
#include "portfolio/ui/portfolio_dialogs.h"

#include "qtext/cp1252_qstring.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velq {

namespace {

// Writes a number with at most four decimals, drops trailing zeros and then a bare point, and uses
// the given decimal separator. For example 12.5 gives "12.5000", then "12.5", then "12,5" with a
// comma, and 3.0 gives "3.0000", then "3.", then "3".
QString Number(double v, QChar decimal) {
    QString s = QString::number(v, 'f', 4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s.replace(QLatin1Char('.'), decimal);
}

} // namespace

// Both cases use the warning icon; only the caption depends on `error`.
void ShowPortfolioMessage(QWidget* parent, const QString& text, bool error) {
    auto* box = new QMessageBox(QMessageBox::Warning,
                                error ? QStringLiteral("Errore") : QStringLiteral("Attenzione"),
                                text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("PortfolioMessage"));
    // open() returns at once, so the box has no other owner to free it once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The box is returned so the caller can hold it, and it is also deleted on close, so callers keep
// it in a QPointer.
QMessageBox* AskPortfolioQuestion(QWidget* parent, const QString& text, std::function<void()> yes) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Attenzione"), text,
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setObjectName(QStringLiteral("PortfolioQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // No is the default, so pressing Enter does not confirm by accident.
    box->setDefaultButton(QMessageBox::No);
    // The box itself is the connection's context, so the lambda and the captured `yes` go away
    // with it. Any answer other than Yes, including closing the box, does nothing.
    QObject::connect(box, &QMessageBox::finished, box, [yes = std::move(yes)](int result) {
        if (result == QMessageBox::Yes)
            yes();
    });
    box->open();
    return box;
}

NewAccountDialog::NewAccountDialog(std::vector<std::string> existing, QWidget* parent)
    : QDialog(parent), existing_(std::move(existing)) {
    setWindowTitle(QStringLiteral("Definizione di un nuovo conto"));
    auto* form = new QFormLayout(this);
    code_ = new QLineEdit(this);
    // The same limit as the account name in the book, so a longer name cannot even be typed.
    code_->setMaxLength(static_cast<int>(kMaxAccountName));
    commission_ = new QLineEdit(QStringLiteral("0"), this);
    form->addRow(QStringLiteral("&Codice del conto:"), code_);
    form->addRow(QStringLiteral("C&ommissioni %:"), commission_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    // Accepted goes to TryAccept, not accept, so the dialog stays open when the entry is refused.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { TryAccept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void NewAccountDialog::TryAccept() {
    // The existing names let the check refuse a duplicate; an empty `name` in the result means the
    // entry was refused and `message` says why.
    result_ = CheckNewAccount(ToCp(code_->text()), ToCp(commission_->text()), existing_);
    if (!result_.name) {
        last_message_ = FromCp(result_.message);
        ShowPortfolioMessage(this, last_message_);
        // Focus goes back to the code field, whichever field the message is about.
        code_->setFocus();
        return;
    }
    accept();
}

TradeDialog::TradeDialog(Setup setup, QWidget* parent) : QDialog(parent), setup_(std::move(setup)) {
    setWindowTitle(setup_.sale ? QStringLiteral("Registrazione vendita titoli")
                               : QStringLiteral("Registrazione acquisto titoli"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(setup_.title, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    account_ = new QComboBox(this);
    account_->addItems(setup_.accounts);
    // With selected at -1 nothing is current and ChosenAccount is empty, which keeps the register
    // button disabled.
    account_->setCurrentIndex(setup_.selected);
    // A fixed account (the sale case) leaves the combo shown but unchangeable.
    account_->setEnabled(!setup_.account_fixed);
    date_ = new QDateEdit(QDate::currentDate(), this);
    date_->setCalendarPopup(true);
    price_ = new QLineEdit(Number(setup_.price, setup_.decimal), this);
    quantity_ = new QLineEdit(this);
    // Price and commission start as the caller's values, written with the caller's decimal
    // separator.
    commission_ = new QLineEdit(Number(setup_.commission, setup_.decimal), this);
    available_ = new QLabel(this);
    form->addRow(QStringLiteral("Conto:"), account_);
    form->addRow(setup_.sale ? QStringLiteral("Data della vendita:")
                             : QStringLiteral("Data dell'acquisto:"), date_);
    form->addRow(setup_.sale ? QStringLiteral("Prezzo di vendita:")
                             : QStringLiteral("Prezzo di acquisto:"), price_);
    form->addRow(setup_.sale ? QStringLiteral("Quantit\u00E0 venduta:")
                             : QStringLiteral("Quantit\u00E0 acquistata:"), quantity_);
    form->addRow(QStringLiteral("Commissione %:"), commission_);
    form->addRow(available_);
    auto* buttons = new QDialogButtonBox(this);
    register_ = buttons->addButton(setup_.sale ? QStringLiteral("&Registra la vendita")
                                               : QStringLiteral("&Registra l'acquisto"),
                                   QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { TryAccept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(account_, &QComboBox::currentIndexChanged, this, [this] { AccountChanged(); });
    // Called once by hand, since setCurrentIndex ran before the connect, so the available text,
    // the commission and the register button match the first account.
    AccountChanged();
    quantity_->setFocus();
}

QString TradeDialog::ChosenAccount() const {
    return account_->currentText();
}

void TradeDialog::AccountChanged() {
    const QString account = ChosenAccount();
    register_->setEnabled(!account.isEmpty());
    if (setup_.available_text)
        available_->setText(account.isEmpty() ? QString() : setup_.available_text(account));
    // A fixed account keeps the commission the caller passed; otherwise each change of account
    // replaces the typed commission with that account's default.
    if (!setup_.account_fixed && setup_.default_commission && !account.isEmpty())
        commission_->setText(Number(setup_.default_commission(account), setup_.decimal));
}

void TradeDialog::TryAccept() {
    if (ChosenAccount().isEmpty())
        return;
    // Liquidity for a purchase or the held quantity for a sale; without a callback the check gets
    // 0.
    const double available = setup_.available ? setup_.available(ChosenAccount()) : 0;
    result_ = CheckTrade(setup_.sale, ToCp(price_->text()), ToCp(quantity_->text()),
                         ToCp(commission_->text()), available);
    if (!result_.ok) {
        last_message_ = FromCp(result_.message);
        ShowPortfolioMessage(this, last_message_, result_.error_caption);
        // The field the check blames gets focus with its text selected, so it can be typed over;
        // any field other than price or quantity means the commission.
        QLineEdit* field = result_.field == EntryField::Price      ? price_
                           : result_.field == EntryField::Quantity ? quantity_
                                                                   : commission_;
        field->setFocus();
        field->selectAll();
        return;
    }
    if (!result_.confirm.empty()) {
        last_message_ = FromCp(result_.confirm);
        // The question is not modal on its own; the dialog accepts only if it is answered yes, and
        // it stays open with the entry otherwise.
        question_ = AskPortfolioQuestion(this, last_message_, [this] { accept(); });
        return;
    }
    accept();
}

BankingDialog::BankingDialog(double liquidity, QWidget* parent)
    : QDialog(parent), liquidity_(liquidity) {
    setWindowTitle(QStringLiteral("Operazioni bancarie"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    date_ = new QDateEdit(QDate::currentDate(), this);
    date_->setCalendarPopup(true);
    amount_ = new QLineEdit(this);
    form->addRow(QStringLiteral("&Data operazione:"), date_);
    form->addRow(QStringLiteral("&Importo (in Euro):"), amount_);
    auto* kind = new QGroupBox(QStringLiteral(" &Tipo operazione "), this);
    auto* kinds = new QVBoxLayout(kind);
    deposit_ = new QRadioButton(QStringLiteral("Versamento sul Conto"), kind);
    withdrawal_ = new QRadioButton(QStringLiteral("Prelievo dal Conto"), kind);
    deposit_->setChecked(true);
    kinds->addWidget(deposit_);
    kinds->addWidget(withdrawal_);
    layout->addWidget(kind);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { TryAccept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    amount_->setFocus();
}

char BankingDialog::Tipo() const {
    // 'P' for a withdrawal and 'E' for a deposit; this character becomes the movement's Tipo.
    return withdrawal_->isChecked() ? 'P' : 'E';
}

void BankingDialog::TryAccept() {
    // The liquidity passed at construction lets the check compare a withdrawal against what the
    // account holds.
    result_ = CheckBanking(Tipo() == 'P', ToCp(amount_->text()), liquidity_);
    if (!result_.ok) {
        last_message_ = FromCp(result_.message);
        ShowPortfolioMessage(this, last_message_);
        amount_->setFocus();
        return;
    }
    if (!result_.confirm.empty()) {
        last_message_ = FromCp(result_.confirm);
        question_ = AskPortfolioQuestion(this, last_message_, [this] { accept(); });
        return;
    }
    accept();
}

} // namespace velq
