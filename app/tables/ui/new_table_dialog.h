#pragma once
// "Creazione di una nuova tabella": the name of the table, the typical use its first columns
// come from, and whether the properties dialog opens next. OK keeps the dialog open while the
// name is not valid.
#include "tables/column_catalogue.h"

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace velq {

class NewTableDialog final : public QDialog {
    Q_OBJECT
public:
    NewTableDialog(std::vector<TypicalUse> uses, QWidget* parent = nullptr);

    // The trimmed name (cp1252).
    std::string Name() const;
    // Code of the chosen typical use; "ALL" (the columns every table has) when there is none.
    std::string UseCode() const;
    bool OpenProperties() const;

    void accept() override;

private:
    std::vector<TypicalUse> uses_;
    QLineEdit* name_ = nullptr;
    QComboBox* use_ = nullptr;
    QCheckBox* open_properties_ = nullptr;
};

} // namespace velq
