/*
 * Builds the new-table dialog from a list of typical uses and reads back the trimmed cp1252 name,
 * the chosen use's code and the state of the properties check box. The combo lists the uses in the
 * order given, so its current index points straight into uses_. accept() checks the name with
 * IsValidNewTableName; on failure it shows a non-modal warning and returns, so the dialog only
 * closes through OK with a valid name.
 */
#include "tables/ui/new_table_dialog.h"

#include "base/ascii.h"
#include "base/cp1252.h"
#include "tables/table_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velq {

NewTableDialog::NewTableDialog(std::vector<TypicalUse> uses, QWidget* parent)
    : QDialog(parent), uses_(std::move(uses)) {
    setWindowTitle(QStringLiteral("Creazione di una nuova tabella"));
    setObjectName(QStringLiteral("NewTableDialog"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("EditNome"));
    use_ = new QComboBox(this);
    use_->setObjectName(QStringLiteral("ComboUso"));
    // Descriptions are kept in cp1252 and converted to UTF-8 for Qt. Item i of the combo is
    // uses_[i], which UseCode relies on.
    for (const TypicalUse& use : uses_)
        use_->addItem(QString::fromStdString(Cp1252ToUtf8(use.description)));
    // With an empty list the combo has no current item (index -1), and UseCode then falls back to
    // "ALL".
    if (use_->count() > 0)
        use_->setCurrentIndex(0);
    open_properties_ =
        new QCheckBox(QStringLiteral("Apre subito la finestra \"Proprietà tabella\""), this);
    open_properties_->setObjectName(QStringLiteral("CheckApriProprieta"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* name_label = new QLabel(QStringLiteral("Assegnare un nome alla nuova tabella:"), this);
    name_label->setBuddy(name_);
    layout->addWidget(name_label);
    layout->addWidget(name_);
    layout->addWidget(new QLabel(QStringLiteral("Pre-selezione iniziale delle colonne"), this));
    layout->addWidget(use_);
    layout->addWidget(open_properties_);
    layout->addWidget(buttons);
}

std::string NewTableDialog::Name() const {
    // The text is converted to cp1252 before trimming, so the name is validated in the same
    // encoding the store uses for names.
    return std::string(Trim(Utf8ToCp1252(name_->text().toStdString())));
}

std::string NewTableDialog::UseCode() const {
    const int at = use_->currentIndex();
    // An index of -1 (empty combo) and a use with an empty code both give "ALL".
    if (at < 0 || static_cast<std::size_t>(at) >= uses_.size() || uses_[at].code.empty())
        return "ALL";
    return uses_[static_cast<std::size_t>(at)].code;
}

bool NewTableDialog::OpenProperties() const {
    return open_properties_->isChecked();
}

void NewTableDialog::accept() {
    const std::string name = Name();
    if (!IsValidNewTableName(name)) {
        // The box is opened with open(), not exec(), so accept returns at once. WA_DeleteOnClose
        // frees the box when the user dismisses it.
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Attenzione"),
                                    QString::fromStdString(Cp1252ToUtf8(InvalidNameMessage(name))),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("InvalidNameBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return; // the dialog stays open for another name
    }
    QDialog::accept();
}

} // namespace velq
