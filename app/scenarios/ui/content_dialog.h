#pragma once
// "Gestione contenuti": the user's scenarios, tables and saved charts (opened, renamed in place
// with F2, deleted with Delete), the account's web and information pages, the factory restore
// and the profile folder. The dialog only chooses and edits: what is chosen is opened by the
// caller once the dialog has closed with OK (Result()).
#include "scenarios/content_charts.h"
#include "scenarios/content_rules.h"

#include <QDialog>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace velq {

class ObjectStore;

class ContentDialog final : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        ObjectStore* store = nullptr;      // not owned; the user's scenarios and tables
        std::filesystem::path user_dir;    // the profile folder ("grafici", settings.ini)
        bool save_geometry = true;         // false: another copy of the program owns the folder
        ContentPage page = ContentPage::Scenari;
        bool charts_shown = false;         // the account's chart level allows charts
        bool charts_open = false;          // a chart can be opened from its file
        bool kds_shown = false;
        std::vector<std::string> web_pages;
        std::function<std::string(int code)> period_keyword;
        // The workspace follows a table renamed or deleted here (its tab, the grid shown).
        std::function<void(const std::string& old_name, const std::string& name)> table_renamed;
        std::function<void(const std::string& name)> table_deleted;
        // A table that may not be renamed or deleted here (shown with unsaved state that the
        // workspace cannot follow); the reason to show, else empty.
        std::function<std::string(const std::string& name)> table_busy;
        // The factory restore; `done` after it, the lists are refilled then. Empty: no button.
        std::function<void(QWidget* parent, std::function<void()> done)> factory_restore;
        // Shows a folder in the desktop's file manager.
        std::function<bool(const std::filesystem::path& folder)> open_folder;
    };
    struct Choice {
        std::string name;        // scenario, table, chart file (without ".chd"), page caption
        std::string description; // a chart's
    };

    ContentDialog(Setup setup, QWidget* parent);
    ~ContentDialog() override;

    // The page whose button is down.
    ContentPage Page() const { return page_; }
    // What "&Apri" chose; nullopt when nothing was selected.
    const std::optional<Choice>& Result() const { return result_; }

    void ShowPage(ContentPage page);
    // The buttons, as the dialog offers them (tests).
    QPushButton* ApriButton() const { return apri_; }
    QPushButton* EliminaButton() const { return elimina_; }
    QPushButton* RinominaButton() const { return rinomina_; }
    QPushButton* FactoryButton() const { return factory_; }
    QPushButton* FolderButton() const { return folder_; }
    QAbstractButton* SideButton(ContentPage page) const;
    QListWidget* List(ContentPage page) const; // all but the charts
    QTreeWidget* Charts() const { return charts_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // content_dialog.cpp
    void BuildLayout();
    void UpdateButtons();
    void Apri();
    void Elimina();
    void Rinomina();
    void AskProfileFolder();
    void FactoryRestore();
    void LoadGeometry();
    void SaveGeometry() const;
    void Ask(const QString& text, std::function<void()> yes);
    void Message(const QString& caption, const QString& text, bool error);
    int SelectedCount() const;
    QString FirstSelectedText() const;

    // content_pages.cpp
    void Fill(ContentPage page);
    void FillList(QListWidget* list, const std::vector<std::string>& names);
    void FillCharts();
    void DeleteScenario(const std::string& name);
    void DeleteTable(const std::string& name);
    void DeleteCharts(std::vector<ChartEntry> charts);
    void ListEdited(ContentPage page, QListWidgetItem* item);
    void ChartEdited(QTreeWidgetItem* item, int column);
    void RenameScenario(QListWidgetItem* item, const std::string& old_name, const std::string& name);
    void RenameTable(QListWidgetItem* item, const std::string& old_name, const std::string& name);
    std::vector<ChartEntry> SelectedCharts() const;
    std::filesystem::path ChartsFolder() const { return setup_.user_dir / "grafici"; }

    Setup setup_;
    ContentPage page_ = ContentPage::Scenari;
    std::optional<Choice> result_;
    QButtonGroup* side_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::array<QListWidget*, kContentPages> lists_{};
    QTreeWidget* charts_ = nullptr;
    std::vector<ChartEntry> chart_entries_;
    std::vector<std::string> scenario_names_; // the store's, for the rename check
    std::vector<std::string> table_names_;
    QPushButton* apri_ = nullptr;
    QPushButton* elimina_ = nullptr;
    QPushButton* rinomina_ = nullptr;
    QPushButton* factory_ = nullptr;
    QPushButton* folder_ = nullptr;
    QTimer* timer_ = nullptr;
    bool filling_ = false; // item changes while a list is filled are no edits
};

} // namespace velq
