// TFormVelquote, watchlist side: the tab strip, the live grid of the current table, the
// active set and the lines the tables take from the session.
#include "base/ascii.h"
#include "base/cp1252.h"
#include "shell/ui/form_velquote.h"
#include "shell/ui/lookup_rows.h"
#include "tables/table_conversion.h"
#include "tables/table_seed.h"
#include "tables/ui/table_grid_model.h"
#include "tables/ui/table_grid_view.h"

#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace velq {

namespace {

QString FromCp(const std::string& bytes) {
    return QString::fromStdString(Cp1252ToUtf8(bytes));
}

std::string ToCp(const QString& text) {
    return Utf8ToCp1252(text.toStdString());
}

// Typical use of the columns a new table starts with: every column marked for all uses.
constexpr const char* kNewTableUse = "ALL";

} // namespace

void TFormVelquote::BuildTablePages() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pages_ = new QStackedWidget(central);
    alert_page_ = new QLabel(QStringLiteral("Nessun alert impostato."), pages_);
    alert_page_->setAlignment(Qt::AlignCenter);
    empty_page_ = new QLabel(QStringLiteral(" "), pages_);
    pages_->addWidget(empty_page_);
    pages_->addWidget(alert_page_);
    tab_bar_ = new QTabBar(central);
    tab_bar_->setObjectName(QStringLiteral("TabControl1"));
    tab_bar_->setShape(QTabBar::RoundedSouth);
    tab_bar_->setExpanding(false);
    tab_bar_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(pages_, 1);
    layout->addWidget(tab_bar_);
    setCentralWidget(central);

    // The alert tab is always first.
    TTab alert;
    alert.Kind = TTabKind::ttAlert;
    alert.Name = "Alert";
    tabs_.push_back(alert);
    tab_bar_->addTab(QStringLiteral("Alert"));
    connect(tab_bar_, &QTabBar::currentChanged, this, [this](int index) {
        if (!filling_tabs_)
            OnTabSelected(index);
    });
    connect(tab_bar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int index = tab_bar_->tabAt(at);
        if (index >= 0)
            tab_bar_->setCurrentIndex(index); // right-click selects first
        ShowTableMenu(tab_bar_->mapToGlobal(at));
    });
}

void TFormVelquote::PrepareTables(const std::string& user_dir) {
    if (table_controller_)
        return; // one user per run: a change of user restarts the program
    namespace fs = std::filesystem;
    const fs::path prog(options_.folders.prog_dir);
    const fs::path user(user_dir);
    const SeedReport seeded = SeedUserTables(prog, user);
    if (!seeded.ok)
        log_.LogEvent("ERR", "factory tables: " + seeded.error);
    for (const std::string& error : UpgradeTableFolder(user / "tabelle").errors)
        log_.LogEvent("ERR", "table upgrade: " + error);
    table_store_ = std::make_unique<TableStore>(
        user / "tabelle", user / "modelli" / "TabDefault.tbd", prog / "modelli" / "TabDefault.tbd");
    TableController::Setup setup;
    setup.port = table_port_.get();
    setup.subsets = &subset_cache_;
    setup.store = table_store_.get();
    setup.market_marker = "OPN1";
    table_controller_ = std::make_unique<TableController>(setup);
    grid_sink_.AddFeed(&table_controller_->rows());
    connect(table_controller_.get(), &TableController::statusMessage, this,
            [this](const QString& text) { StatusMessage(text.toStdString(), false); });
    connect(table_controller_.get(), &TableController::activeSetResetWanted, this,
            [this] { active_set_->ForceReset(); });
}

void TFormVelquote::CatalogueLoaded() {
    catalogue_ = ColumnCatalogue::FromRows(LookupRowsOf(column_definitions_));
    main_handler_->Quotes().SetColumnDefinitions(column_definitions_);
    grid_sink_.SetCatalogue(catalogue_);
    if (!table_controller_ || grid_view_)
        return;
    grid_model_ = new TableGridModel(*table_controller_, catalogue_, this);
    grid_view_ = new TableGridView(*grid_model_, pages_);
    grid_view_->setObjectName(QStringLiteral("GridPush"));
    pages_->addWidget(grid_view_);
    connect(grid_view_, &TableGridView::contextMenuRequested, this,
            [this](const QPoint& at) { ShowTableMenu(at); });
    ConnectGridToCharts();
    FillTableTabs();
}

void TFormVelquote::FillTableTabs() {
    filling_tabs_ = true;
    while (tab_bar_->count() > 1)
        tab_bar_->removeTab(tab_bar_->count() - 1);
    tabs_.resize(1);
    for (const std::string& name : table_store_->List()) {
        TTab tab;
        tab.Kind = TTabKind::ttPush;
        tab.Name = name;
        AddTab(tab);
    }
    filling_tabs_ = false;
    // The first table is shown at start.
    const int first = TrovaTab(tabs_, "*", TTabKind::ttPush);
    const int index = first >= 0 ? first : 0;
    if (tab_bar_->currentIndex() == index)
        OnTabSelected(index);
    else
        tab_bar_->setCurrentIndex(index);
}

int TFormVelquote::AddTab(TTab tab) {
    const QString caption = FromCp(tab.Name);
    const int index = InserisciTab(tabs_, std::move(tab));
    tab_bar_->insertTab(index, caption);
    return index;
}

int TFormVelquote::CurrentTabIndex() const {
    return tab_bar_->currentIndex();
}

bool TFormVelquote::SelectTable(const std::string& name) {
    const int index = TrovaTab(tabs_, name, TTabKind::ttPush);
    if (index < 0)
        return false;
    if (tab_bar_->currentIndex() == index)
        OnTabSelected(index);
    else
        tab_bar_->setCurrentIndex(index);
    return true;
}

void TFormVelquote::OnTabSelected(int index) {
    const TTab* tab =
        index >= 0 && static_cast<std::size_t>(index) < tabs_.size() ? &tabs_[index] : nullptr;
    // Table tabs name the window; the other kinds have no content of their own yet.
    if (tab && tab->Kind == TTabKind::ttPush && !session_->Switches().kiosk)
        setWindowTitle(FromCp(tab->Name) + QStringLiteral(" - ") +
                       QString::fromStdString(app_title_));
    if (tab && tab->Kind == TTabKind::ttPush && table_controller_ && grid_view_) {
        pages_->setCurrentWidget(grid_view_);
        table_controller_->CaricaTabella(tab->Name);
        active_set_->ForceReset();
        return;
    }
    // Leaving the tables: the shown table is saved, so no edit is lost on the way.
    if (table_controller_)
        table_controller_->Unload();
    pages_->setCurrentWidget(tab && tab->Kind == TTabKind::ttAlert ? alert_page_ : empty_page_);
}

std::vector<std::string> TFormVelquote::VisibleTableCodes() const {
    if (!table_controller_ || !grid_view_ || !grid_view_->isVisible() || isMinimized())
        return {};
    return table_controller_->VisibleCodes();
}

// ---- commands ----------------------------------------------------------------------------

void TFormVelquote::ShowTableMenu(const QPoint& global_pos) {
    if (!table_store_)
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("&Nuova tabella..."), this, [this] { NewTable(); });
    const bool on_table = table_controller_ && table_controller_->has_table();
    QAction* rename =
        menu->addAction(QStringLiteral("&Rinomina tabella..."), this, [this] { RenameTable(); });
    QAction* remove =
        menu->addAction(QStringLiteral("&Elimina tabella"), this, [this] { DeleteTable(); });
    rename->setEnabled(on_table);
    remove->setEnabled(on_table);
    menu->popup(global_pos);
}

void TFormVelquote::NewTable() {
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Nuova tabella"));
    dialog->setLabelText(QStringLiteral("Nome della nuova tabella:"));
    connect(dialog, &QInputDialog::textValueSelected, this, [this](const QString& text) {
        const std::string name(TrimBlanks(ToCp(text)));
        if (!IsValidNewTableName(name)) {
            QMessageBox::warning(this, QStringLiteral("Attenzione"),
                                 FromCp(InvalidNameMessage(name)));
            return;
        }
        if (table_store_->Exists(name)) {
            QMessageBox::warning(this, QStringLiteral("Attenzione"),
                                 QStringLiteral("Esiste già una tabella con questo nome."));
            return;
        }
        std::string error;
        if (!table_store_->CreateFromTemplate(name, catalogue_, kNewTableUse, &error)) {
            StatusMessage(error, false);
            return;
        }
        TTab tab;
        tab.Kind = TTabKind::ttPush;
        tab.Name = name;
        tab_bar_->setCurrentIndex(AddTab(tab));
    });
    dialog->open();
}

void TFormVelquote::RenameTable() {
    if (!table_controller_ || !table_controller_->has_table())
        return;
    const std::string old_name = table_controller_->table_name();
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Rinomina tabella"));
    dialog->setLabelText(QStringLiteral("Nuovo nome della tabella:"));
    dialog->setTextValue(FromCp(old_name));
    connect(dialog, &QInputDialog::textValueSelected, this, [this, old_name](const QString& text) {
        const std::string name(TrimBlanks(ToCp(text)));
        if (name == old_name || !table_controller_ || table_controller_->table_name() != old_name)
            return;
        table_controller_->SalvaTabella();
        switch (table_store_->Rename(old_name, name)) {
        case TableStore::RenameResult::Ok:
            break;
        case TableStore::RenameResult::InvalidName:
            QMessageBox::warning(this, QStringLiteral("Attenzione"),
                                 FromCp(InvalidNameMessage(name)));
            return;
        case TableStore::RenameResult::Exists:
            QMessageBox::warning(this, QStringLiteral("Attenzione"),
                                 QStringLiteral("Esiste già una tabella con questo nome."));
            return;
        case TableStore::RenameResult::Failed:
            StatusMessage("Impossibile rinominare la tabella.", false);
            return;
        }
        table_controller_->Rename(name);
        const int index = TrovaTab(tabs_, old_name, TTabKind::ttPush);
        if (index >= 0) {
            filling_tabs_ = true;
            tabs_.erase(tabs_.begin() + index);
            tab_bar_->removeTab(index);
            TTab tab;
            tab.Kind = TTabKind::ttPush;
            tab.Name = name;
            tab_bar_->setCurrentIndex(AddTab(tab));
            filling_tabs_ = false;
        }
    });
    dialog->open();
}

void TFormVelquote::DeleteTable() {
    if (!table_controller_ || !table_controller_->has_table())
        return;
    const std::string name = table_controller_->table_name();
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Confermare"),
                                QStringLiteral("Eliminare la tabella \"%1\"?").arg(FromCp(name)),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, name](int result) {
        if (result != QMessageBox::Yes || !table_controller_)
            return;
        std::string error;
        if (!table_store_->Remove(name, &error)) {
            StatusMessage(error, false);
            return;
        }
        if (table_controller_->table_name() == name)
            table_controller_->Forget();
        const int index = TrovaTab(tabs_, name, TTabKind::ttPush);
        if (index >= 0) {
            tabs_.erase(tabs_.begin() + index);
            tab_bar_->removeTab(index); // selects a neighbour, which loads it
        }
    });
    box->open();
}

// ---- session side ------------------------------------------------------------------------

void TFormVelquote::SessionBack() {
    active_set_->Reset();
}

bool TFormVelquote::ActiveSetEmpty() {
    return active_set_->state().active_set.empty();
}

void TFormVelquote::ResendActiveSet() {
    active_set_->AggiornaActiveSet(true);
}

void TFormVelquote::SubscriptionUpkeep(bool full) {
    active_set_->SetPullMode(session_->Switches().pull);
    active_set_->AggiornaActiveSet(full);
}

bool TFormVelquote::HandleServerLine(ServerLineKind kind, std::string_view line) {
    switch (kind) {
    case ServerLineKind::Subset: {
        const SubsetEvent event = ApplySubsetLine(subset_cache_, line);
        // A basket of the shown table arrived after the table was loaded: show its rows.
        if (event.kind == SubsetLineKind::End && table_controller_ &&
            table_controller_->has_table() &&
            ContainsNoCase(table_controller_->subsets(), event.basket))
            table_controller_->CaricaTabella(table_controller_->table_name());
        return event.kind != SubsetLineKind::None;
    }
    case ServerLineKind::DynaList:
        return dyna_lists_.HandleLine(line);
    case ServerLineKind::ResendActiveSet:
        active_set_->AggiornaActiveSet(true);
        return true;
    default:
        return false;
    }
}

} // namespace velq
