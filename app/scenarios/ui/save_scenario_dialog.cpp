/*
 * Lets the user pick a name to save the current scenario under. The list shows the known names
 * without "default", sorted regardless of case. Clicking an item copies it into the name field.
 * Each edit re-checks the cp1252 form of the name with IsValidObjectName, which enables or
 * disables Save. A name already in the list asks for confirmation first. Only then is the dialog
 * accepted and the name passed to `chosen_`.
 */
#include "scenarios/ui/save_scenario_dialog.h"

#include "base/ascii.h"
#include "qtext/cp1252_qstring.h"
#include "scenarios/scenario_rules.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velq {

SaveScenarioDialog::SaveScenarioDialog(const std::vector<std::string>& names, QWidget* parent,
                                       std::function<void(const std::string&)> chosen)
    : QDialog(parent), chosen_(std::move(chosen)) {
    setObjectName(QStringLiteral("DlgSalvaScenario"));
    setWindowTitle(QStringLiteral("Memorizza scenario"));
    auto* layout = new QVBoxLayout(this);
    auto* list_label = new QLabel(QStringLiteral("Scenari già &definiti:"), this);
    list_ = new QListWidget(this);
    list_label->setBuddy(list_);
    std::vector<std::string> sorted;
    // "default" is dropped without regard to case, so a typed "default" never matches a list item
    // and TrySave asks no confirmation for it.
    for (const std::string& n : names)
        if (!EqualsNoCase(n, "default"))
            sorted.push_back(n);
    // Sorts by ASCII-lowercased copies, so "beta", "Alfa" becomes "Alfa", "beta". std::sort is not
    // stable, so names that differ only in case have no fixed order.
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return ToLowerAscii(a) < ToLowerAscii(b);
    });
    for (const std::string& n : sorted)
        list_->addItem(FromCp(n));
    // No row is selected at first, so the name starts empty.
    list_->setCurrentRow(-1);
    auto* name_label = new QLabel(QStringLiteral("&Nome scenario:"), this);
    name_ = new QLineEdit(this);
    name_->setMaxLength(100);
    name_label->setBuddy(name_);
    auto* buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton(QStringLiteral("&Salva"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    save_->setDefault(true);
    layout->addWidget(list_label);
    layout->addWidget(list_);
    layout->addWidget(name_label);
    layout->addWidget(name_);
    layout->addWidget(buttons);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { name_->setText(item->text()); });
    connect(name_, &QLineEdit::textChanged, this, [this] { UpdateButton(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { TrySave(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Run once by hand, because textChanged has not fired yet for the empty field.
    UpdateButton();
    name_->setFocus();
}

void SaveScenarioDialog::UpdateButton() {
    save_->setEnabled(IsValidObjectName(ToCp(name_->text())));
}

void SaveScenarioDialog::TrySave() {
    const QString text = name_->text();
    const std::string name = ToCp(text);
    if (!IsValidObjectName(name))
        return;
    bool listed = false;
    for (int i = 0; i < list_->count(); ++i)
        listed = listed || list_->item(i)->text().compare(text, Qt::CaseInsensitive) == 0;
    if (!listed) {
        accept();
        chosen_(name);
        return;
    }
    auto* box = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Confermare"),
        QStringLiteral("Sovrascrivere lo scenario \"%1\" già esistente?").arg(text),
        QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("ConfermaSovrascrittura"));
    // The name is captured by value as it was when Save was pressed. Any answer but Yes leaves the
    // dialog open for another name.
    connect(box, &QMessageBox::finished, this, [this, name](int result) {
        if (result != QMessageBox::Yes)
            return;
        accept();
        chosen_(name);
    });
    // open() returns at once; the answer only arrives through `finished`.
    box->open();
}

} // namespace velq
