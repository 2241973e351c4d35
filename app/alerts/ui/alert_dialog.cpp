/*
 * Builds the "Impostazione Alert" dialog from one alert, lets the user edit it, and writes the
 * edited values into `result_` only when OK passes every check. `LimitEdit` filters keystrokes in
 * the two limit fields. A refused key emits `refused`, which the dialog shows through `Error` with
 * the focus sent back to that field. Choosing the condition enables or greys out the limits.
 * `TryAccept` checks the address first, then the limits, and only then copies everything into
 * `result_` and accepts. A failed check leaves `result_` untouched and the dialog open.
 */
#include "alerts/ui/alert_dialog.h"

#include "alerts/alert_limit_text.h"
#include "alerts/alert_mail.h"
#include "base/ascii.h"
#include "qtext/cp1252_qstring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velq {

// The separator is kept so that a typed '.' can be swapped for it and so that it passes the key
// filter.
LimitEdit::LimitEdit(QChar decimal, QWidget* parent) : QLineEdit(parent), decimal_(decimal) {}

// A key with no single printable character, or one pressed with Ctrl or Alt, goes to `QLineEdit`
// unchanged, so Backspace, arrows, undo and paste keep working. With the decimal separator set to
// ',', typing '.' inserts ',' and typing 'x' is swallowed and emits `refused`.
void LimitEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Characters below space and DEL come from editing keys such as Backspace, Tab or Enter, so
    // they are treated as editing, not as typed text.
    if (text.size() != 1 || text[0].unicode() < 0x20 || text[0].unicode() == 0x7f ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(event); // editing keys, shortcuts (paste included)
        return;
    }
    const QChar c = text[0];
    // When the separator is already '.', this branch is skipped and '.' is accepted by the digit
    // test below.
    if (c == QLatin1Char('.') && decimal_ != QLatin1Char('.')) {
        // `insert` puts the separator at the cursor, replacing any selection, in place of the '.'
        // that was typed.
        insert(QString(decimal_));
        return;
    }
    // '-' is accepted at any position; a misplaced sign or a repeated separator is caught later,
    // when OK parses the text.
    if (c.isDigit() || c == QLatin1Char('-') || c == decimal_) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The key is dropped; the message reaches `AlertDialog::Error` through the connection made in
    // the dialog's constructor.
    emit refused(QStringLiteral("E' consentito digitare solo caratteri numerici o il separatore "
                                "decimale \"%1\"")
                     .arg(decimal_));
}

// `result_` starts as a full copy of the alert, so fields the dialog never shows, such as
// `Codice`, `Isin` and `Descrizione`, come back unchanged in `Result()`.
AlertDialog::AlertDialog(const TDatiAlert& alert, AlertNumberStyle style, QWidget* parent)
    : QDialog(parent), result_(alert), style_(style) {
    setObjectName(QStringLiteral("DlgAlert"));
    setWindowTitle(QStringLiteral("Impostazione Alert"));
    auto* layout = new QVBoxLayout(this);
    // The title is read-only and is built from the stored code and description, converted to
    // `QString` by `FromCp`.
    auto* title =
        new QLabel(FromCp(alert.Codice) + QStringLiteral(" - ") + FromCp(alert.Descrizione), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    auto* condition = new QGroupBox(QStringLiteral("Condizione di Alert"), this);
    auto* cg = new QGridLayout(condition);
    when_ = new QComboBox(condition);
    // A news alert needs the instrument's ISIN: without one it could never fire.
    const int choices = alert.Isin.empty() ? kParamNews : kParamCount;
    // Each item's data is its parameter number, so `SelectedParam` reads the data rather than the
    // row. With an empty ISIN, only numbers below `kParamNews` are listed.
    for (int p = 0; p < choices; ++p)
        when_->addItem(FromCp(ConditionChoice(p)), p);
    auto* when_label = new QLabel(QStringLiteral("&Quando"), condition);
    when_label->setBuddy(when_);
    // Both limit fields use the same separator as the number style, which `TryAccept` parses with.
    min_ = new LimitEdit(QChar::fromLatin1(style.decimal), condition);
    max_ = new LimitEdit(QChar::fromLatin1(style.decimal), condition);
    // The '&' marks the mnemonic letter, and `setBuddy` makes that letter move the focus to the
    // edit field.
    min_label_ = new QLabel(QStringLiteral("\u00e8 &minore di"), condition);
    max_label_ = new QLabel(QStringLiteral("o m&aggiore di"), condition);
    min_label_->setBuddy(min_);
    max_label_->setBuddy(max_);
    cg->addWidget(when_label, 0, 0);
    cg->addWidget(when_, 0, 1, 1, 3);
    cg->addWidget(min_label_, 1, 0);
    cg->addWidget(min_, 1, 1);
    cg->addWidget(max_label_, 1, 2);
    cg->addWidget(max_, 1, 3);
    layout->addWidget(condition);

    auto* how = new QGroupBox(QStringLiteral("Esecuzione Alert"), this);
    auto* hg = new QGridLayout(how);
    beep_ = new QCheckBox(QStringLiteral("&Emetti segnale acustico"), how);
    mail_ = new QCheckBox(QStringLiteral("Email &verso:"), how);
    address_ = new QLineEdit(how);
    address_->setObjectName(QStringLiteral("AlertAddress"));
    address_->setMinimumWidth(220);
    auto* example = new QLabel(QStringLiteral("(es. %1)").arg(QLatin1String(kExampleAddress)), how);
    hg->addWidget(beep_, 0, 0, 1, 3);
    hg->addWidget(mail_, 1, 0);
    hg->addWidget(address_, 1, 1);
    hg->addWidget(example, 1, 2);
    layout->addWidget(how);

    auto* other = new QGroupBox(QStringLiteral("Altri dettagli"), this);
    auto* og = new QGridLayout(other);
    remarks_ = new QLineEdit(other);
    auto* remarks_label = new QLabel(QStringLiteral("Annotazioni:"), other);
    remarks_label->setBuddy(remarks_);
    disabled_ = new QCheckBox(QStringLiteral("&Temporaneamente disabilitato"), other);
    og->addWidget(remarks_label, 0, 0);
    og->addWidget(remarks_, 0, 1);
    og->addWidget(disabled_, 1, 0, 1, 2);
    layout->addWidget(other);

    // OK is routed to `TryAccept`, not to `accept`, so the dialog closes only after validation
    // succeeds.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    connect(buttons, &QDialogButtonBox::accepted, this, &AlertDialog::TryAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // If the stored parameter is not in the list (a news alert whose ISIN is empty, for example),
    // `findData` returns -1 and the first condition is selected.
    const int at = when_->findData(static_cast<int>(alert.Parametro));
    when_->setCurrentIndex(at >= 0 ? at : 0);
    // The limits are filled in even for a news alert; `ConditionChanged` then disables them, and
    // `TryAccept` leaves the stored values unchanged.
    min_->setText(QString::fromStdString(LimitFieldText(alert.Minimo, style)));
    max_->setText(QString::fromStdString(LimitFieldText(alert.Massimo, style)));
    // `Segnalazione` is a bit set: each checkbox shows one bit, and both can be on.
    beep_->setChecked(alert.Segnalazione & kSignalBeep);
    mail_->setChecked(alert.Segnalazione & kSignalMail);
    address_->setText(FromCp(alert.Email));
    // This has to be set by hand because the `toggled` connection is made only after the checkbox
    // has been filled.
    address_->setEnabled(mail_->isChecked());
    remarks_->setText(FromCp(alert.Annotazioni));
    disabled_->setChecked(alert.Stato == kStateDisabled);
    connect(mail_, &QCheckBox::toggled, address_, &QWidget::setEnabled);
    // `setCurrentIndex` ran before this connection existed, which is why `ConditionChanged` is
    // also called once explicitly at the end.
    connect(when_, &QComboBox::currentIndexChanged, this, [this] { ConditionChanged(); });
    // Each field's refusal is shown with the focus returned to that same field.
    for (LimitEdit* edit : {min_, max_})
        connect(edit, &LimitEdit::refused, this,
                [this, edit](const QString& m) { Error(m, edit); });
    ConditionChanged();
}

int AlertDialog::SelectedParam() const {
    // The value is the parameter number stored as the item's data when the combo was filled.
    return when_->currentData().toInt();
}

void AlertDialog::ConditionChanged() {
    // Only the news condition goes without limits. Its fields and labels are disabled and their
    // background is painted with the Button colour so they look inactive.
    const bool limits = SelectedParam() != kParamNews;
    for (QWidget* w : std::initializer_list<QWidget*>{min_, max_, min_label_, max_label_}) {
        w->setEnabled(limits);
        QPalette p = w->palette();
        // The colours come from the dialog's own palette, so switching back to a limit condition
        // restores the normal Base background.
        p.setColor(QPalette::Base, palette().color(limits ? QPalette::Base : QPalette::Button));
        w->setPalette(p);
    }
}

// The box is opened non-modally, so no nested event loop runs. `last_message_` keeps the text for
// tests.
void AlertDialog::Error(const QString& text, QWidget* focus) {
    last_message_ = text;
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Errore"), text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The focus is set now and again when the box closes, because the open box takes the focus.
    // Using `focus` as the context drops the connection if that field is destroyed.
    connect(box, &QMessageBox::finished, focus, [focus] { focus->setFocus(); });
    box->open();
    focus->setFocus();
}

void AlertDialog::TryAccept() {
    const int param = SelectedParam();
    // The address is trimmed before it is checked, so spaces at either end do not count as
    // "Unsafe".
    std::string address = ToCp(address_->text().trimmed());
    if (mail_->isChecked()) {
        switch (CheckAlertAddress(address)) {
        case AddressCheck::Empty:
            Error(QStringLiteral("Se si desidera un alert via posta elettronica, l'indirizzo di "
                                 "email non pu\u00f2 essere omesso."),
                  address_);
            return;
        case AddressCheck::Unsafe:
            Error(QStringLiteral("L'indirizzo di email non \u00e8 valido: non pu\u00f2 contenere "
                                 "spazi, \"|\", \"&\" o caratteri di controllo.\nEsempio: %1")
                      .arg(QLatin1String(kExampleAddress)),
                  address_);
            return;
        case AddressCheck::BadForm:
            Error(QStringLiteral("L'indirizzo di email non \u00e8 valido: non ha la forma "
                                 "\"nome@dominio.estensione\"\nEsempio: %1")
                      .arg(QLatin1String(kExampleAddress)),
                  address_);
            return;
        case AddressCheck::Ok:
            break;
        }
    } else if (!address.empty() && CheckAlertAddress(address) == AddressCheck::Unsafe) {
        address.clear(); // not used, and never to be used as it is
    }
    // Limits are parsed only for conditions other than news. The minimum is parsed first, so a bad
    // minimum is reported before the maximum.
    double limits[2] = {0, 0};
    if (param != kParamNews) {
        LimitEdit* fields[2] = {min_, max_};
        for (int i = 0; i < 2; ++i) {
            const auto v = ParseLimitText(ToCp(fields[i]->text()), style_);
            if (!v) {
                Error(QStringLiteral("\"%1\" non \u00e8 un valore numerico valido.")
                          .arg(fields[i]->text()),
                      fields[i]);
                return;
            }
            limits[i] = *v;
        }
    }
    result_.Parametro = static_cast<std::uint8_t>(param);
    // A news alert keeps its previous `Minimo` and `Massimo`.
    if (param != kParamNews) {
        result_.Minimo = limits[0];
        result_.Massimo = limits[1];
    }
    // Rebuilt from the two checkboxes alone, so any other bit is cleared; with only beep checked
    // the result is `kSignalBeep`.
    result_.Segnalazione =
        (beep_->isChecked() ? kSignalBeep : 0) | (mail_->isChecked() ? kSignalMail : 0);
    result_.Email = address;
    // Every accepted edit sets the state to waiting or disabled, so an alert that had fired is
    // reset to waiting unless "disabled" is ticked.
    result_.Stato = disabled_->isChecked() ? kStateDisabled : kStateWaiting;
    result_.Annotazioni = ToCp(remarks_->text());
    accept();
}

} // namespace velq
