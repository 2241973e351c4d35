/*
 * Asks whether the appearance given at construction becomes the template for new tables or the
 * factory template comes back, and whether existing tables take it too; both groups start on their
 * first choice. OK runs that choice through ImpostaModelloTabella with the store and targets,
 * reports progress and failures on statusMessage, emits templateChanged and only then closes, so
 * Outcome() is filled by the time accepted fires.
 */
#include "tables/ui/table_template_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velq {

TableTemplateDialog::TableTemplateDialog(const TableStore& store, const TableAppearance& current,
                                         TemplateTargets targets, QWidget* parent)
    : QDialog(parent), store_(store), current_(current), targets_(std::move(targets)) {
    setWindowTitle(QStringLiteral("Imposta Modello Tabella"));
    setObjectName(QStringLiteral("TableTemplateDialog"));
    auto* text = new QLabel(QStringLiteral("Quando si crea una nuova tabella, viene utilizzato un "
                                           "modello che definisce i colori, il tipo di carattere "
                                           "e altri attributi di tipo grafico."),
                            this);
    text->setWordWrap(true);

    // Each group box parents its own pair of radio buttons, and Qt keeps radio buttons exclusive
    // per parent, so the two questions are answered independently.
    auto* what = new QGroupBox(this);
    set_ = new QRadioButton(QStringLiteral("I parametri della tabella attuale faranno da modello "
                                           "per tutte le tabelle che verranno create in futuro"),
                            what);
    set_->setObjectName(QStringLiteral("RadioImposta"));
    restore_ = new QRadioButton(
        QStringLiteral("Ripristina le impostazioni di fabbrica per il modello delle tabelle"),
        what);
    restore_->setObjectName(QStringLiteral("RadioRipristina"));
    set_->setChecked(true);
    auto* what_layout = new QVBoxLayout(what);
    what_layout->addWidget(set_);
    what_layout->addWidget(restore_);

    auto* spread = new QGroupBox(QStringLiteral("Propagazione delle impostazioni"), this);
    leave_ = new QRadioButton(QStringLiteral("Lascia inalterate le tabelle già esistenti"), spread);
    leave_->setObjectName(QStringLiteral("RadioLascia"));
    apply_ = new QRadioButton(QStringLiteral("Applica le impostazioni anche alle tabelle già "
                                             "esistenti"),
                              spread);
    apply_->setObjectName(QStringLiteral("RadioApplica"));
    leave_->setChecked(true);
    auto* spread_layout = new QVBoxLayout(spread);
    spread_layout->addWidget(leave_);
    spread_layout->addWidget(apply_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    // Connecting &QDialog::accept still reaches the override below, because a pointer to a virtual
    // member function calls through the vtable.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(what);
    layout->addWidget(spread);
    layout->addWidget(buttons);
}

void TableTemplateDialog::accept() {
    TemplateChoice choice;
    choice.restore_factory = restore_->isChecked();
    choice.apply_to_existing = apply_->isChecked();
    choice.appearance = current_;
    // The applying notice is emitted before the work runs, and only when existing tables are to be
    // changed.
    if (choice.apply_to_existing)
        emit statusMessage(QString::fromUtf8(kApplyingTemplateStatus));
    outcome_ = ImpostaModelloTabella(store_, choice, targets_);
    // Only the first failure is reported, and any failure suppresses the success notice even when
    // existing tables were to be updated.
    if (!outcome_.failures.empty())
        emit statusMessage(QString::fromStdString(outcome_.failures.front()));
    else if (choice.apply_to_existing)
        emit statusMessage(QString::fromUtf8(kTemplateAppliedStatus));
    // Sent whatever the outcome, with the outcome's appearance rather than current_; the restore
    // flag tells a listener whether to reload its controls.
    emit templateChanged(outcome_.appearance, choice.restore_factory);
    QDialog::accept();
}

} // namespace velq
