/*
 * Mirrors a SearchTree in a tool window and hands the instruments it lists to a table or a chart.
 * The constructor builds an optional "Ricerca" web page tab, the "Selezione" tab (market tree on
 * the left, a stack holding the result list or a busy bar on the right) and a bottom bar with the
 * add button, the destination box and the status label. CaricaMercati fills the top-level items.
 * OpenNode asks tree_.Open what to do and either sends a request and shows the busy bar, or
 * applies the node's expansion and shows its content. HandleLine feeds answer lines to tree_,
 * rebuilds the matching items and ends the wait, and a one-second timer ends waits the service
 * never answers. caller_ (set through SetCaller) decides whether picked instruments go to
 * setup_.add_to_table or, once, to the chart callback.
 */
#include "search/ui/form_search.h"

#include "base/cp1252.h"
#include "base/ini_file.h"
#include "qtext/cp1252_qstring.h"
#include "search/ui/search_page.h"
#include "search/ui/search_result_list.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velq {
namespace {

// Section of the settings file read by LoadSettings and written by SaveSettings.
constexpr const char* kSection = "Ricerca";
const char* const kAddHint =
    "Per aggiungere titoli alla tabella corrente, è anche possibile trascinare i titoli con il "
    "mouse.";

// Fills %1 of a UTF-8 pattern with n, e.g. " Oggetti in elenco: %1" with 3 gives " Oggetti in
// elenco: 3".
QString WithCount(const char* pattern, int n) {
    return QString::fromUtf8(pattern).arg(n);
}

} // namespace

TFormSearch::TFormSearch(Setup setup, QWidget* parent)
    : QWidget(parent, Qt::Tool), setup_(std::move(setup)),
      tree_({}, [this](const std::string& text) {
          if (setup_.log)
              setup_.log(text);
      }) {
    setObjectName(QStringLiteral("FormSearch"));
    setWindowTitle(QStringLiteral("Ricerca titoli"));
    resize(kDefaultWidth, kDefaultHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    pages_ = new QTabWidget(this);
    // The web tab exists only with a web context. With it, "Selezione" is tab 1; without it, tab
    // 0. LoadSettings and SaveSettings offset the stored index for this.
    if (setup_.web != nullptr) {
        // The page gets a function rather than values, so each fill reads the current user,
        // markets, tables and caller.
        search_page_ = new SearchPage(
            *setup_.web, [this] { return PageValues(); }, pages_);
        pages_->addTab(search_page_, QStringLiteral("Ricerca"));
        pages_->setTabToolTip(0, QStringLiteral("Ricerca avanzata dei titoli."));
        connect(search_page_, &SearchPage::handedBack, this,
                [this](std::vector<SearchEntry> entries, const std::string& table) {
                    PageHandedBack(std::move(entries), table);
                });
    }
    auto* selection = new QWidget(pages_);
    BuildSelectionPage(selection);
    const int at = pages_->addTab(selection, QStringLiteral("Selezione"));
    pages_->setTabToolTip(at, QStringLiteral("Selezione diretta dei titoli."));
    // The window starts on "Selezione"; LoadSettings may switch tabs afterwards.
    pages_->setCurrentWidget(selection);
    layout->addWidget(pages_, 1);

    auto* bottom = new QHBoxLayout;
    add_button_ = new QPushButton(QStringLiteral("Aggiungi a"), this);
    add_button_->setObjectName(QStringLiteral("btnAggiungi"));
    add_button_->setToolTip(QString::fromUtf8(kAddHint));
    destination_ = new QComboBox(this);
    destination_->setObjectName(QStringLiteral("cbTabellaDest"));
    destination_->setEditable(false);
    destination_->setMinimumContentsLength(20);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusSearch"));
    bottom->addWidget(add_button_);
    bottom->addWidget(destination_);
    bottom->addWidget(status_, 1);
    layout->addLayout(bottom);

    connect(add_button_, &QPushButton::clicked, this, [this] { AggiungiSelezionati(); });
    connect(pages_, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    // In table mode the add button needs a chosen destination, so a change of box must re-check
    // it.
    connect(destination_, &QComboBox::currentIndexChanged, this, [this] { UpdateAddState(); });

    // A request the service never answers must not leave the list hidden for good.
    wait_timer_.setInterval(1000);
    // Runs only between SetWaiting(true) and SetWaiting(false). With the 15 s timeout, an
    // unanswered request shows the list again at most about a second after the deadline.
    connect(&wait_timer_, &QTimer::timeout, this, [this] {
        if (tree_.ExpireWait())
            SetWaiting(false);
    });
    // Sets the initial button state (disabled, since the list is empty) and which bottom controls
    // the current tab shows.
    UpdateAddState();
    PageChanged();
    // The page loads only when both the page and its address function exist.
    if (search_page_ != nullptr && setup_.page_url)
        search_page_->Load(setup_.page_url());
}

TFormSearch::~TFormSearch() = default;

// The destination box and its button belong to "Selezione"; the page has its own.
void TFormSearch::PageChanged() {
    // The destination box shows only in table mode. A chart takes one instrument and has no table
    // to pick.
    const bool selection = pages_->currentWidget() != search_page_ || search_page_ == nullptr;
    add_button_->setVisible(selection);
    destination_->setVisible(selection && caller_ == SearchCaller::Tables);
}

// Markets() items are "name=code", split at the first '=', e.g. "Borsa=MTA" gives ("Borsa",
// "MTA"). Items without '=' are skipped. The cp1252 texts are converted to UTF-8 for the page.
SearchPageFill TFormSearch::PageValues() const {
    SearchPageFill f;
    if (setup_.user_id)
        f.user_utf8 = Cp1252ToUtf8(setup_.user_id());
    if (setup_.login_domain)
        f.domain_utf8 = Cp1252ToUtf8(setup_.login_domain());
    for (const std::string& item : tree_.Markets()) {
        const std::size_t eq = item.find('=');
        if (eq != std::string::npos)
            f.markets_utf8.emplace_back(Cp1252ToUtf8(item.substr(0, eq)),
                                        Cp1252ToUtf8(item.substr(eq + 1)));
    }
    if (setup_.destinations)
        for (const std::string& name : setup_.destinations())
            f.tables_utf8.push_back(Cp1252ToUtf8(name));
    // The box holds Qt text, so toStdString already yields UTF-8 and needs no conversion. An empty
    // box leaves the destination unset.
    if (destination_->currentIndex() >= 0)
        f.destination_utf8 = destination_->currentText().toStdString();
    f.chart = caller_ == SearchCaller::Chart;
    f.signal = caller_ == SearchCaller::SignalDialog;
    return f;
}

// Does nothing without the web page; otherwise switches to its tab before searching.
void TFormSearch::CercaPerSottostante(int kind, const std::string& isin) {
    if (search_page_ == nullptr)
        return;
    pages_->setCurrentWidget(search_page_);
    search_page_->SearchByUnderlying(kind, Cp1252ToUtf8(isin));
}

void TFormSearch::PageHandedBack(std::vector<SearchEntry> entries, const std::string& table) {
    // The route is computed once from the entries and then used as the caller requires. In the
    // signal dialog case it is dropped together with the entries.
    HandBackRoute route = RouteHandBack(caller_, std::move(entries));
    if (caller_ == SearchCaller::Chart) {
        HandToChart(route);
        return;
    }
    if (caller_ == SearchCaller::SignalDialog) {
        // No signal dialog is open in this program yet: its codes have nowhere to go.
        SetCaller(SearchCaller::Tables);
        hide();
        return;
    }
    // The table the results frame names (UTF-8 from the page).
    const std::string target = ToCp(QString::fromStdString(table));
    if (!target.empty() && setup_.add_to_table)
        setup_.add_to_table(target, std::move(route.table_entries));
}

// The chart that asked gets its instrument; the window goes back to serving the tables.
void TFormSearch::HandToChart(const HandBackRoute& route) {
    // The callback is taken out and cleared before it runs, so it fires at most once. A callback
    // that calls ChooseForChart again keeps its new callback, because nothing clears chart_chosen_
    // after the call. The explicit nullptr matters because a moved-from std::function is left in
    // an unspecified state.
    auto chosen = std::move(chart_chosen_);
    chart_chosen_ = nullptr;
    SetCaller(SearchCaller::Tables);
    hide();
    // With no waiting chart or no chosen instrument, nothing is handed, but the window is still
    // hidden and back in table mode.
    if (chosen && route.chosen)
        chosen(route.chosen->code, route.chosen->description);
}

// The stack's page order matters: SetWaiting switches by index, so the list must be 0 and the busy
// page 1.
void TFormSearch::BuildSelectionPage(QWidget* page) {
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* split = new QSplitter(Qt::Horizontal, page);
    markets_ = new QTreeWidget(split);
    markets_->setObjectName(QStringLiteral("dxViewRicerca"));
    markets_->setHeaderLabels({QStringLiteral("Mercati")});
    markets_->setColumnCount(1);
    // Sorting reorders items by caption, so an item's position says nothing about its place in
    // Roots(); items are found by the code kept in kNodeCodeRole.
    markets_->setSortingEnabled(true);
    markets_->sortByColumn(0, Qt::AscendingOrder);
    // Expansion comes only from the node's state through ApplyExpansion, never from Qt's own
    // double-click toggle.
    markets_->setExpandsOnDoubleClick(false);

    list_place_ = new QStackedWidget(split);
    list_ = new SearchResultList(list_place_);
    waiting_ = new QProgressBar(list_place_);
    waiting_->setObjectName(QStringLiteral("AnimazioneAttesa"));
    // A range of 0..0 turns the bar into an indeterminate busy indicator.
    waiting_->setRange(0, 0); // a moving bar while the service answers
    waiting_->setTextVisible(false);
    auto* waiting_page = new QWidget(list_place_);
    auto* waiting_layout = new QVBoxLayout(waiting_page);
    waiting_layout->addStretch(1);
    waiting_layout->addWidget(waiting_);
    waiting_layout->addStretch(1);
    list_place_->addWidget(list_);
    list_place_->addWidget(waiting_page);
    split->addWidget(markets_);
    split->addWidget(list_place_);
    split->setStretchFactor(1, 2);
    layout->addWidget(split);

    // Maps an item back to its node through the stored code, converted back to cp1252. A code
    // TrovaNodo does not know is ignored.
    const auto open = [this](QTreeWidgetItem* item) {
        if (item == nullptr)
            return;
        if (SearchNode* node = tree_.TrovaNodo(ToCp(item->data(0, kNodeCodeRole).toString())))
            OpenNode(*node);
    };
    connect(markets_, &QTreeWidget::itemClicked, this,
            [open](QTreeWidgetItem* item) { open(item); });
    connect(markets_, &QTreeWidget::itemActivated, this,
            [open](QTreeWidgetItem* item) { open(item); });

    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row) { OnListActivated(row); });
    connect(list_, &SearchResultList::enterPressed, this,
            [this] { OnListActivated(list_->currentItem()); });
    // Both selection and focus changes re-check the button, since table mode looks at the focused
    // row as well as the selection.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateAddState(); });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { UpdateAddState(); });

    list_menu_ = new QMenu(list_);
    // The menu adds every selected instrument to the box's table, like the button.
    list_menu_->addAction(QStringLiteral("Aggiungi"), this, [this] { AggiungiSelezionati(); });
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { list_menu_->popup(list_->viewport()->mapToGlobal(at)); });
}

// ---- settings -------------------------------------------------------------------------------

void TFormSearch::LoadSettings(const std::string& settings_file) {
    // The path is kept even when loading fails, so SaveSettings can still create the file later.
    settings_file_ = settings_file;
    IniFile ini;
    std::string error;
    // A missing or unreadable file keeps the constructor's size, position and tab.
    if (!IniFile::Load(settings_file, ini, &error))
        return;
    // Left and Top default to -1, meaning no stored position. Width and Height default to the
    // built-in size.
    QRect geometry(static_cast<int>(ini.ReadInteger(kSection, "Left", -1)),
                   static_cast<int>(ini.ReadInteger(kSection, "Top", -1)),
                   static_cast<int>(ini.ReadInteger(kSection, "Width", kDefaultWidth)),
                   static_cast<int>(ini.ReadInteger(kSection, "Height", kDefaultHeight)));
    // Clamps the size, e.g. a stored 100x90 becomes 200x120 and 5000x5000 becomes 4000x3000.
    geometry.setSize(geometry.size().expandedTo(QSize(200, 120)).boundedTo(QSize(4000, 3000)));
    resize(geometry.size());
    // Only a position that is still on a screen (screens change between runs).
    if (geometry.left() >= 0 && geometry.top() >= 0 &&
        QGuiApplication::screenAt(geometry.center()) != nullptr)
        move(geometry.topLeft());
    // Only widths from 11 to 2999 apply; the default 0 leaves the column as it is.
    const auto column = ini.ReadInteger(kSection, "Column0Width", 0);
    if (column > 10 && column < 3000)
        list_->setColumnWidth(0, static_cast<int>(column));
    // The stored index counts the web tab, so without it the bool subtracts 1. A stored 1
    // ("Selezione") becomes 0, and a stored 0 ("Ricerca") becomes -1, which is rejected, so the
    // window stays on "Selezione".
    const auto page = ini.ReadInteger(kSection, "PageIndex", 1) - (search_page_ == nullptr);
    if (page >= 0 && page < pages_->count())
        pages_->setCurrentIndex(static_cast<int>(page));
}

void TFormSearch::SaveSettings() const {
    if (settings_file_.empty())
        return;
    IniFile ini;
    std::string error;
    // A failed load leaves the ini empty, so the first save creates the file with this section
    // alone.
    IniFile::Load(settings_file_, ini, &error); // other sections are kept
    ini.WriteInteger(kSection, "Left", x());
    ini.WriteInteger(kSection, "Top", y());
    ini.WriteInteger(kSection, "Width", width());
    ini.WriteInteger(kSection, "Height", height());
    ini.WriteInteger(kSection, "Column0Width", list_->columnWidth(0));
    // Without the page layer "Selezione" is alone, but it keeps its index in the file.
    ini.WriteInteger(kSection, "PageIndex", pages_->currentIndex() + (search_page_ == nullptr));
    // A failed save is only logged; the window goes on as before.
    if (!ini.Save(settings_file_, &error) && setup_.log)
        setup_.log("search window settings not saved: " + error);
}

// ---- the tree -------------------------------------------------------------------------------

void TFormSearch::CaricaMercati(const std::vector<std::string>& exchange_list) {
    // tree_ refuses an empty list and every list after the first; the widgets are then left
    // untouched.
    if (!tree_.CaricaMercati(exchange_list))
        return;
    // clear() deletes the old items. Each root gets a top-level item with its code in
    // kNodeCodeRole and a closed folder icon.
    markets_->clear();
    for (const auto& root : tree_.Roots()) {
        auto* item = new QTreeWidgetItem(markets_, {FromCp(root->caption)});
        item->setData(0, kNodeCodeRole, FromCp(root->info.code));
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    }
    if (markets_->topLevelItemCount() > 0)
        markets_->setCurrentItem(markets_->topLevelItem(0));
    // Again, so that the page's market selector is filled.
    if (search_page_ != nullptr)
        search_page_->Reload();
}

// Searches two levels (markets, then their groups), matching what TrovaNodo indexes. Returns
// nullptr when the node has no item yet, e.g. a group whose children were never rebuilt.
QTreeWidgetItem* TFormSearch::ItemFor(const SearchNode& node) const {
    const QString code = FromCp(node.info.code);
    for (int i = 0; i < markets_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = markets_->topLevelItem(i);
        if (root->data(0, kNodeCodeRole).toString() == code)
            return root;
        for (int j = 0; j < root->childCount(); ++j)
            if (root->child(j)->data(0, kNodeCodeRole).toString() == code)
                return root->child(j);
    }
    return nullptr;
}

void TFormSearch::RebuildChildren(QTreeWidgetItem* item, const SearchNode& node) {
    // takeChildren detaches the old items and qDeleteAll frees them. The new items carry only
    // captions and codes, since instruments appear in the list, not the tree.
    qDeleteAll(item->takeChildren());
    for (const auto& child : node.children) {
        auto* sub = new QTreeWidgetItem(item, {FromCp(child->caption)});
        sub->setData(0, kNodeCodeRole, FromCp(child->info.code));
    }
}

void TFormSearch::ApplyExpansion(QTreeWidgetItem* item, const SearchNode& node) {
    item->setExpanded(node.expanded);
    // A node looks open when expanded, when it holds entries, or when it is a market that already
    // has groups. E.g. a collapsed group with 3 entries gets the open icon; a collapsed market
    // with no groups yet gets the closed one.
    const bool open = node.expanded || !node.info.entries.empty() ||
                      (node.info.kind == 0 && !node.children.empty());
    item->setIcon(0,
                  style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
    // Child items and child nodes are paired by index, stopping at the shorter of the two.
    for (int i = 0; i < item->childCount() && i < static_cast<int>(node.children.size()); ++i)
        ApplyExpansion(item->child(i), *node.children[static_cast<std::size_t>(i)]);
}

bool TFormSearch::HandleLine(std::string_view line) {
    SearchLineEffect effect;
    // Lines that are not market answers return false, so the caller can route them elsewhere.
    if (!tree_.HandleLine(line, &effect))
        return false;
    if (effect.node != nullptr) {
        if (QTreeWidgetItem* item = ItemFor(*effect.node)) {
            // While an answer streams in, items are rebuilt only when the count differs. At its
            // end they are always rebuilt, so captions and codes match the final children even
            // when the count stayed the same.
            if (item->childCount() != static_cast<int>(effect.node->children.size()) ||
                effect.list_ended)
                RebuildChildren(item, *effect.node);
            ApplyExpansion(item, *effect.node);
            // At the end of a list, the answered node becomes current and its content fills the
            // list.
            if (effect.list_ended) {
                markets_->setCurrentItem(item);
                ShowContent(*effect.node);
            }
        }
    }
    // The wait ends even when no item matched the node, so the list is not left hidden.
    if (effect.list_ended)
        SetWaiting(false);
    return true;
}

void TFormSearch::OpenNode(SearchNode& node) {
    // Open has already applied the node's expansion in the tree; this method only mirrors it.
    const SearchOpenDecision decision = tree_.Open(node);
    QTreeWidgetItem* item = ItemFor(node);
    switch (decision.action) {
    case SearchOpen::Request:
        // The busy page is shown before the line is sent, so an answer delivered during
        // send_request still ends the wait afterwards. A request shows no content here; HandleLine
        // does that when the list ends.
        SetWaiting(true);
        if (setup_.send_request)
            setup_.send_request(decision.request_line);
        break;
    case SearchOpen::Collapse:
    case SearchOpen::Expand:
    case SearchOpen::Show:
        if (item != nullptr)
            ApplyExpansion(item, node);
        ShowContent(node);
        break;
    }
    if (item != nullptr)
        markets_->setCurrentItem(item);
    SetStatus({});
}

void TFormSearch::ShowContent(const SearchNode& node) {
    // Group content shows as a plain list without header or code column. Instrument content shows
    // caption and code as two columns.
    const SearchNodeContent content = SearchTree::Content(node);
    list_->clear();
    list_->setHeaderHidden(content.groups);
    list_->setColumnHidden(1, content.groups);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(content.rows.size()));
    for (const SearchListRow& row : content.rows) {
        auto* item = new QTreeWidgetItem({FromCp(row.caption), FromCp(row.code)});
        item->setData(0, SearchResultList::kNodeCodeRole, FromCp(row.node_code));
        // Rows with image 2 are instruments. Only they can be handed over; other rows open their
        // group.
        item->setData(0, SearchResultList::kIsInstrumentRole, row.image == 2);
        item->setIcon(0, style()->standardIcon(row.image == 2 ? QStyle::SP_FileIcon
                                                              : QStyle::SP_DirClosedIcon));
        rows.push_back(item);
    }
    list_->addTopLevelItems(rows);
    // Only instrument lists report a count in the status.
    if (!content.groups)
        SetStatus(WithCount(" Oggetti in elenco: %1", static_cast<int>(content.rows.size())));
    UpdateAddState();
}

void TFormSearch::SetWaiting(bool waiting) {
    // Index 1 is the busy page and 0 the list. The timer runs only while waiting.
    list_place_->setCurrentIndex(waiting ? 1 : 0);
    if (waiting)
        wait_timer_.start();
    else
        wait_timer_.stop();
}

// ---- handing instruments over ---------------------------------------------------------------

void TFormSearch::OnListActivated(QTreeWidgetItem* row) {
    if (row == nullptr)
        return;
    // Activating an instrument hands over every selected instrument, not only this row.
    if (row->data(0, SearchResultList::kIsInstrumentRole).toBool()) {
        AggiungiSelezionati();
        return;
    }
    // A group row opens that group.
    const std::string code = ToCp(row->data(0, SearchResultList::kNodeCodeRole).toString());
    if (SearchNode* market = tree_.TrovaNodo(code.substr(0, code.find('|'))))
        for (const auto& child : market->children)
            if (child->info.code == code) {
                OpenNode(*child);
                return;
            }
}

void TFormSearch::AggiungiSelezionati(const std::string& destination) {
    // Code comes from column 1 and description from column 0. Selected group rows are skipped.
    std::vector<SearchEntry> entries; // in list order, whatever order they were selected in
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list_->topLevelItem(i);
        if (row->isSelected() && row->data(0, SearchResultList::kIsInstrumentRole).toBool())
            entries.push_back({ToCp(row->text(1)), ToCp(row->text(0))});
    }
    if (entries.empty())
        return;
    // In chart mode the route picks the instrument for the chart and the window hides.
    if (caller_ == SearchCaller::Chart) {
        HandToChart(RouteHandBack(caller_, std::move(entries)));
        return;
    }
    // An explicit destination wins over the box. An empty target or a missing callback drops the
    // entries.
    const std::string target =
        destination.empty() ? ToCp(destination_->currentText()) : destination;
    if (!target.empty() && setup_.add_to_table)
        setup_.add_to_table(target, std::move(entries));
}

void TFormSearch::UpdateAddState() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    // Any selection enables the button. In table mode the focused row must also be a selected
    // instrument and a destination must be chosen.
    bool enabled = !selected.isEmpty();
    if (enabled && caller_ == SearchCaller::Tables) {
        const QTreeWidgetItem* focused = list_->currentItem();
        enabled = focused != nullptr && focused->isSelected() &&
                  focused->data(0, SearchResultList::kIsInstrumentRole).toBool() &&
                  destination_->currentIndex() >= 0;
    }
    add_button_->setEnabled(enabled);
    // When disabled, the status keeps its previous text.
    if (!enabled)
        return;
    // Several rows show their count; a single row shows its caption.
    if (selected.size() > 1)
        SetStatus(WithCount(" Oggetti selezionati: %1", static_cast<int>(selected.size())));
    else
        SetStatus(QStringLiteral(" ") + selected.front()->text(0));
}

void TFormSearch::SetStatus(const QString& text) {
    status_->setText(text);
}

QString TFormSearch::StatusText() const {
    return status_->text();
}

void TFormSearch::SetCaller(SearchCaller caller) {
    caller_ = caller;
    const bool tables = caller == SearchCaller::Tables;
    // Only table mode adds "to" a destination, so the label and tooltip follow the caller.
    add_button_->setText(tables ? QStringLiteral("Aggiungi a") : QStringLiteral("Aggiungi"));
    add_button_->setToolTip(tables ? QString::fromUtf8(kAddHint) : QStringLiteral("Aggiungi."));
    PageChanged();
    // The page refills so its chart and signal flags follow the new caller.
    if (search_page_ != nullptr)
        search_page_->Fill();
    // A chart takes one instrument, so chart mode allows a single selection and clears any earlier
    // multi-selection.
    list_->setSelectionMode(caller == SearchCaller::Chart ? QAbstractItemView::SingleSelection
                                                          : QAbstractItemView::ExtendedSelection);
    if (caller == SearchCaller::Chart)
        list_->clearSelection();
    UpdateAddState();
}

void TFormSearch::AggiornaDestinazioni(const std::string& current) {
    // Blocks currentIndexChanged while refilling, so UpdateAddState runs once at the end.
    const QSignalBlocker quiet(destination_);
    destination_->clear();
    if (setup_.destinations)
        for (const std::string& name : setup_.destinations())
            destination_->addItem(FromCp(name));
    // MatchFixedString compares whole text ignoring case, e.g. "tabella 2" finds "Tabella 2". With
    // no match the first item is taken, and an empty box gets -1.
    const int at = destination_->findText(FromCp(current), Qt::MatchFixedString);
    destination_->setCurrentIndex(at >= 0 ? at : (destination_->count() > 0 ? 0 : -1));
    UpdateAddState();
}

void TFormSearch::MostraRicerca(const std::string& destination) {
    // Dropping the pending callback means a chart that asked earlier gets nothing.
    chart_chosen_ = nullptr;
    SetCaller(SearchCaller::Tables);
    std::string chosen = destination;
    if (chosen.empty() && setup_.current_table)
        chosen = setup_.current_table();
    AggiornaDestinazioni(chosen);
    if (!isVisible()) {
        // Centred on the main window's screen the first time.
        if (parentWidget() != nullptr && pos() == QPoint(0, 0))
            move(parentWidget()->geometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

void TFormSearch::ChooseForChart(
    std::function<void(const std::string& code, const std::string& description)> chosen) {
    // Replaces any earlier chart callback, and the window keeps its current position.
    chart_chosen_ = std::move(chosen);
    SetCaller(SearchCaller::Chart);
    show();
    raise();
    activateWindow();
}

void TFormSearch::closeEvent(QCloseEvent* event) {
    // Never freed while the program runs: hidden, and a chart that asked gets nothing.
    event->ignore();
    // Stops the wait timer and the page's search, so nothing keeps running while the window is
    // hidden.
    SetWaiting(false);
    if (search_page_ != nullptr)
        search_page_->StopSearch();
    chart_chosen_ = nullptr;
    SetCaller(SearchCaller::Tables);
    hide();
}

} // namespace velq
