#pragma once
// "Proprietà tabella Push": automatic insertion, baskets, columns and appearance of one table.
// The dialog edits copies; the caller applies the result on OK (TableController::
// ApplyProperties). The "Titoli" page shows the service's auto-selection page (when the page
// layer gives one) and follows AutoSelectionFlow: OK with the box ticked asks the page to verify
// and closes on its answer.
#include "tables/column_catalogue.h"
#include "tables/table_document.h"
#include "tables/ui/auto_selection_flow.h"
#include "tables/ui/auto_selection_page.h"

#include <QDialog>
#include <QTimer>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace velq {

class TablePropertiesDialog final : public QDialog {
    Q_OBJECT
public:
    struct Input {
        std::vector<std::string> subsets; // the table's baskets and "=" criteria (cp1252)
        std::vector<ColumnLayout> columns;
        TableAppearance appearance;
        std::vector<std::string> baskets; // names known to the basket cache
        long long max_instruments = 5000; // session parameter _ITL
        AutoSelectionPageFactory auto_selection; // the service's page (none: without it)
    };
    // How long the page may take to answer a verification.
    static constexpr int kVerifyMs = 15000;

    TablePropertiesDialog(const ColumnCatalogue& catalogue, Input input, QWidget* parent = nullptr);

    // The result of the dialog (meaningful after OK).
    std::vector<std::string> Subsets() const;
    std::vector<ColumnLayout> Columns() const;
    TableAppearance Appearance() const;

    // The appearance controls show `look` (restoring the template loads them again).
    void SetAppearance(const TableAppearance& look);
    // The auto-selection page reported a criterion and the number of instruments it selects.
    void SetCriterion(const std::string& criterion, long long count);
    bool OkAllowed() const;
    const AutoSelectionFlow& Flow() const { return flow_; }
    AutoSelectionPage* SelectionPage() const { return page_; }

    void accept() override;

signals:
    // "Imposta come modello...": the caller opens the template dialog with this appearance.
    void templateRequested(const velq::TableAppearance& appearance);

private:
    QWidget* BuildTitoli();
    QWidget* BuildPanieri(const std::vector<std::string>& baskets);
    QWidget* BuildColonne();
    QWidget* BuildAspetto();
    void MoveSelected(QListWidget* from, QListWidget* to);
    void MoveCurrent(int step);
    void UpdateColumnButtons();
    void UpdateOk();
    void Apply(const AutoSelectionFlow::Step& step);
    void ShowCriterion();
    void UpdateSample();
    void ChooseFont();
    void ChooseBackground();

    const ColumnCatalogue& catalogue_;
    Input input_;
    AutoSelectionFlow flow_; // the criterion without its leading "="
    AutoSelectionPage* page_ = nullptr;
    QTimer verify_timer_;
    bool closing_ = false;
    TableAppearance look_; // font and colours chosen through their dialogs

    QTabWidget* pages_ = nullptr;
    QWidget* titoli_ = nullptr;
    QCheckBox* auto_insert_ = nullptr;
    QLabel* criterion_label_ = nullptr;
    QLabel* selection_message_ = nullptr;
    QListWidget* baskets_ = nullptr;
    QListWidget* available_ = nullptr;
    QListWidget* visible_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QCheckBox* grid_lines_ = nullptr;
    QLabel* sample_ = nullptr;
    QRadioButton* steady_ = nullptr;
    QRadioButton* fading_ = nullptr;
    QRadioButton* no_highlight_ = nullptr;
    QCheckBox* histogram_ = nullptr;
    QSpinBox* histogram_max_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace velq
