#pragma once
// "Imposta Modello Tabella": makes the given appearance the template of new tables, or
// restores the factory template, and optionally hands it to the tables that exist.
#include "tables/table_template.h"

#include <QDialog>

class QRadioButton;

namespace velq {

class TableTemplateDialog final : public QDialog {
    Q_OBJECT
public:
    TableTemplateDialog(const TableStore& store, const TableAppearance& current,
                        TemplateTargets targets, QWidget* parent = nullptr);

    // Runs the choice, then closes.
    void accept() override;
    const TemplateOutcome& Outcome() const { return outcome_; }

signals:
    void statusMessage(const QString& text);
    // The template changed; `restored`: the factory settings came back, and the caller's
    // appearance controls show `appearance` again.
    void templateChanged(const velq::TableAppearance& appearance, bool restored);

private:
    const TableStore& store_;
    TableAppearance current_;
    TemplateTargets targets_;
    TemplateOutcome outcome_;
    QRadioButton* set_ = nullptr;
    QRadioButton* restore_ = nullptr;
    QRadioButton* leave_ = nullptr;
    QRadioButton* apply_ = nullptr;
};

} // namespace velq
