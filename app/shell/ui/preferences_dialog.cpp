/*
 * Builds "Preferenze" with a "Generale" group of four check boxes set from the given
 * GeneralPreferences, above OK and Cancel. AddPage slots subsystem pages between the group and the
 * buttons. Values reads the boxes back into a new GeneralPreferences.
 */
#include "shell/ui/preferences_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace velq {

PreferencesDialog::PreferencesDialog(const GeneralPreferences& current, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Preferenze"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" Generale "), this);
    auto* inner = new QVBoxLayout(group);
    // The "&" marks the letter used as the keyboard mnemonic.
    status_bar_ = new QCheckBox(QStringLiteral("&Barra di stato visibile"), group);
    snap_ = new QCheckBox(QStringLiteral("&Finestre secondarie vincolate alla principale"), group);
    hide_banner_ = new QCheckBox(QStringLiteral("&Nascondi banner in testa alle tabelle"), group);
    bottom_tabs_ = new QCheckBox(
        QStringLiteral("Striscia di selezione pagine in fondo alla finestra principale"), group);
    // The boxes are shown top to bottom in this order.
    for (QCheckBox* box : {status_bar_, snap_, hide_banner_, bottom_tabs_})
        inner->addWidget(box);
    status_bar_->setChecked(current.status_bar);
    snap_->setChecked(current.snap_windows);
    hide_banner_->setChecked(current.hide_banner);
    bottom_tabs_->setChecked(current.bottom_tabs);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void PreferencesDialog::AddPage(QWidget* page) {
    // The cast holds because layout() is the QVBoxLayout made in the constructor, whose last item
    // is the button box. Inserting at count() - 1 puts each page just above the buttons: with only
    // the group and the buttons (count 2), the first page goes to index 1, and the next one to
    // index 2, so pages keep call order.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(box->count() - 1, page);
}

// Aggregate order must match the struct's fields (status_bar, snap_windows, hide_banner,
// bottom_tabs); reordering either side silently swaps values.
GeneralPreferences PreferencesDialog::Values() const {
    return {status_bar_->isChecked(), snap_->isChecked(), hide_banner_->isChecked(),
            bottom_tabs_->isChecked()};
}

} // namespace velq
