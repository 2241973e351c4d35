#pragma once
// "Ricerca titoli": the market tree the service answers line by line, the instruments of the
// chosen group, and handing them to a table (button, menu, double click, Enter, dragging onto
// a grid) or to a chart that asked for one instrument. One window per run, hidden on close.
#include "search/hand_back_route.h"
#include "search/search_page_scripts.h"
#include "search/search_tree.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace velq {

class SearchPage;
class SearchResultList;
class WebContext;

class TFormSearch : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        // "ILIST <node>", sent with a lone CR.
        std::function<void(const std::string& line)> send_request;
        // AggiungiTitoliDaLista on the table named so (cp1252 names and texts).
        std::function<void(const std::string& destination, std::vector<SearchEntry> entries)>
            add_to_table;
        // Tables that can take instruments (tabs in order, then detached windows) and the one
        // shown now.
        std::function<std::vector<std::string>()> destinations;
        std::function<std::string()> current_table;
        std::function<void(const std::string&)> log;
        // The page layer (null: no "Ricerca" page), the search page's address
        // (_UrlFormRicerca) and who is logged in (cp1252), for the page.
        WebContext* web = nullptr;
        std::function<std::string()> page_url;
        std::function<std::string()> user_id;
        std::function<std::string()> login_domain;
    };

    // Tree items keep their node's code here.
    static constexpr int kNodeCodeRole = Qt::UserRole + 1;
    static constexpr int kDefaultWidth = 702;
    static constexpr int kDefaultHeight = 375;

    TFormSearch(Setup setup, QWidget* parent);
    ~TFormSearch() override;

    // Window geometry and list layout from the user's settings.ini, section "Ricerca"; written
    // back by SaveSettings.
    void LoadSettings(const std::string& settings_file);
    void SaveSettings() const;

    // The service's market list arrived (once per run; later lists change nothing).
    void CaricaMercati(const std::vector<std::string>& exchange_list);
    // IGROUP-*/ILIST-* lines; false when the line is not one of them.
    bool HandleLine(std::string_view line);

    // Refills the destination box and selects `current` (else the first).
    void AggiornaDestinazioni(const std::string& current);
    // Refills the box, selects `destination` (else the current table, else the first) and shows
    // the window for tables.
    void MostraRicerca(const std::string& destination);
    // Shows the window for a chart: the first instrument chosen is handed to `chosen`, once;
    // closing the window without a choice hands nothing.
    void ChooseForChart(
        std::function<void(const std::string& code, const std::string& description)> chosen);
    // Hands the selected instruments over (to `destination`, else the box's table).
    void AggiungiSelezionati(const std::string& destination = {});
    // Shows the "Ricerca" page and searches the derivatives of an underlying there: 2 index
    // options, 3 stock options, 4 covered warrants, 5 futures.
    void CercaPerSottostante(int kind, const std::string& isin);
    // The instruments the search page handed back (its "addtovlq"), routed by caller.
    void PageHandedBack(std::vector<SearchEntry> entries, const std::string& table);

    SearchTree& Tree() { return tree_; }
    SearchCaller Caller() const { return caller_; }
    QTreeWidget* MarketTree() const { return markets_; }
    SearchResultList* ResultList() const { return list_; }
    QComboBox* DestinationBox() const { return destination_; }
    SearchPage* Page() const { return search_page_; }
    QTabWidget* Pages() const { return pages_; }
    QPushButton* AddButton() const { return add_button_; }
    QString StatusText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void HandToChart(const HandBackRoute& route);
    void BuildSelectionPage(QWidget* page);
    void RebuildChildren(QTreeWidgetItem* item, const SearchNode& node);
    QTreeWidgetItem* ItemFor(const SearchNode& node) const;
    void ApplyExpansion(QTreeWidgetItem* item, const SearchNode& node);
    void OpenNode(SearchNode& node);
    void ShowContent(const SearchNode& node);
    void SetWaiting(bool waiting);
    void OnListActivated(QTreeWidgetItem* row);
    void UpdateAddState();
    void SetCaller(SearchCaller caller);
    void SetStatus(const QString& text);
    void PageChanged();
    SearchPageFill PageValues() const;

    Setup setup_;
    SearchTree tree_;
    SearchCaller caller_ = SearchCaller::Tables;
    std::function<void(const std::string&, const std::string&)> chart_chosen_;
    std::string settings_file_;

    QTabWidget* pages_ = nullptr;
    SearchPage* search_page_ = nullptr;
    QTreeWidget* markets_ = nullptr;
    QStackedWidget* list_place_ = nullptr;
    SearchResultList* list_ = nullptr;
    QProgressBar* waiting_ = nullptr;
    QPushButton* add_button_ = nullptr;
    QComboBox* destination_ = nullptr;
    QLabel* status_ = nullptr;
    QMenu* list_menu_ = nullptr;
    QTimer wait_timer_;
};

} // namespace velq
