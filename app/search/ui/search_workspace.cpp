/*
 * Adds the search commands to the main window's Tabella menu. It builds the search window lazily
 * and wires its callbacks to the session's line port, the table workspace and the session's
 * parameters. MakeForm runs at the first online state or the first command, and the form is kept
 * for the run. Market lists that arrive before the form exists are held in pending_markets_ and
 * replayed when it is made. ActiveTable picks the destination, preferring an active detached push
 * window over the current tab. Strip and table-workspace events keep the form's destination list
 * in step.
 */
#include "search/ui/search_workspace.h"

#include "frame/ui/tab_strip.h"
#include "search/ui/form_search.h"
#include "search/underlying_search.h"
#include "service/service_session.h"
#include "tables/table_service_port.h"
#include "tables/ui/form_push.h"
#include "tables/ui/table_workspace.h"

#include <QAction>
#include <QMenu>

namespace velq {

SearchWorkspace::SearchWorkspace(MainWindowPort& main, Setup setup)
    : main_(main), setup_(std::move(setup)) {
    QMenu* menu = main_.Menu(MenuSlot::Tabella);
    QAction* search = menu->addAction(QStringLiteral("Cerc&a Titolo..."), this,
                                      [this] { ToggleSearch(); });
    search->setObjectName(QStringLiteral("ActionCercaTitolo"));
    search->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // Application-wide, so Ctrl+F also works from detached windows.
    search->setShortcutContext(Qt::ApplicationShortcut);
    main_.RegisterCommand(Command::CercaTitolo, search);

    QMenu* derivatives = menu->addMenu(QStringLiteral("C&erca"));
    derivatives->setObjectName(QStringLiteral("MenuCerca"));
    const auto add = [this, derivatives](const QString& caption, const char* name, int kind) {
        QAction* a = derivatives->addAction(caption, this, [this, kind] { CercaDerivati(kind); });
        a->setObjectName(QString::fromLatin1(name));
    };
    // Kind 0 is not a search kind: CercaDerivati turns it into 2 or 3 from the instrument's code.
    add(QStringLiteral("Cerca &Options"), "ActionCercaOptions", 0);
    add(QStringLiteral("Futures"), "ActionCercaFutures", 5);
    add(QStringLiteral("Covered Warrants"), "ActionCercaCW", 4);
    main_.RegisterCommand(Command::CercaStrumenti, derivatives->menuAction());

    // The destination box follows the table tabs and the detached windows.
    main_.Strip().AddSelectionListener([this](const TTab*) {
        // Ignored until the form exists.
        if (form_)
            form_->AggiornaDestinazioni(ActiveTable());
    });
    if (setup_.tables != nullptr)
        connect(setup_.tables, &TableWorkspace::destinationsChanged, this, [this] {
            if (form_)
                form_->AggiornaDestinazioni(ActiveTable());
        });
}

SearchWorkspace::~SearchWorkspace() {
    delete form_; // its callbacks reach this workspace
}

TFormSearch* SearchWorkspace::Form() const {
    return form_;
}

void SearchWorkspace::MakeForm() {
    if (form_)
        return;
    TFormSearch::Setup s;
    // Requests go out with a carriage-return line end; without a port they are dropped.
    s.send_request = [this](const std::string& line) {
        if (setup_.port != nullptr)
            setup_.port->SendLine(line, TableServicePort::LineEnd::Cr);
    };
    s.add_to_table = [this](const std::string& destination, std::vector<SearchEntry> entries) {
        if (setup_.tables == nullptr)
            return;
        std::vector<InstrumentEntry> list;
        list.reserve(entries.size());
        // Entries are moved into the table's own entry type, keeping code and description only.
        for (SearchEntry& e : entries)
            list.push_back({std::move(e.code), std::move(e.description)});
        setup_.tables->AggiungiTitoliDaLista(destination, list);
    };
    s.destinations = [this] {
        return setup_.tables != nullptr ? setup_.tables->DestinationNames()
                                        : std::vector<std::string>();
    };
    s.current_table = [this] { return ActiveTable(); };
    s.log = [this](const std::string& text) {
        if (setup_.log)
            setup_.log("SEARCH", text);
    };
    // Read from the session's parameters each time it is called; empty when the parameter is
    // absent.
    s.page_url = [this] {
        const auto url = main_.Session().Params().Value("_UrlFormRicerca");
        return url ? *url : std::string();
    };
    // The "Ricerca" page only when the service names one: the engine is heavy to start.
    s.web = setup_.web && !s.page_url().empty() ? setup_.web() : nullptr;
    s.user_id = [this] { return main_.Session().Config().user_id; };
    s.login_domain = [this] { return main_.Session().Config().login_domain; };
    form_ = new TFormSearch(std::move(s), main_.Window());
    // Settings load only when a user directory exists.
    if (const std::string dir = main_.UserDir(); !dir.empty())
        form_->LoadSettings(dir + "/settings.ini");
    // Markets that arrived before the form are applied now.
    if (!pending_markets_.empty())
        form_->CaricaMercati(pending_markets_);
}

void SearchWorkspace::SessionStateChanged(bool online) {
    // Going offline keeps the form; only going online can create it.
    if (!online)
        return;
    MakeForm();
}

void SearchWorkspace::ExchangeListChanged(const std::vector<std::string>& list) {
    pending_markets_ = list;
    if (form_)
        form_->CaricaMercati(list);
}

bool SearchWorkspace::HandleServerLine(ServerLineKind kind, std::string_view line) {
    // Only instrument-list lines are handled, and only once the form exists; everything else
    // returns false.
    if (kind != ServerLineKind::InstrumentList || !form_)
        return false;
    return form_->HandleLine(line);
}

std::string SearchWorkspace::ActiveTable() const {
    if (setup_.tables == nullptr)
        return {};
    // A detached push window counts only while it is the active window.
    if (TFormPush* push = setup_.tables->PushCommandTarget(); push != nullptr && push->isActiveWindow())
        return push->TableName();
    return setup_.tables->CurrentTableName();
}

void SearchWorkspace::ToggleSearch() {
    MakeForm();
    // MakeForm runs first, so form_ is not null here.
    if (form_->isVisible()) {
        form_->hide();
        return;
    }
    form_->MostraRicerca(ActiveTable());
}

void SearchWorkspace::CercaDerivati(int kind) {
    std::string code, isin;
    // Needs a current instrument with a non-empty ISIN; otherwise nothing is made or shown.
    if (!setup_.current_instrument || !setup_.current_instrument(code, isin) || isin.empty())
        return;
    MakeForm();
    // With a table in front the window also shows, for it.
    const std::string table = ActiveTable();
    if (!table.empty())
        form_->MostraRicerca(table);
    // Kind 0 comes from "Cerca Options": code "CBX1" gives 2, and any code not starting "CB" gives
    // 3.
    form_->CercaPerSottostante(kind == 0 ? OptionsSearchKind(code) : kind, isin);
}

void SearchWorkspace::CollectCommandFacts(CommandFacts& facts) const {
    std::string code, isin;
    // row_isin is left as it was when there is no current instrument.
    if (setup_.current_instrument && setup_.current_instrument(code, isin))
        facts.row_isin = isin;
}

void SearchWorkspace::CloseForExit() {
    if (!form_)
        return;
    // Settings are saved before hiding; the form itself stays until the workspace is destroyed.
    form_->SaveSettings();
    form_->hide();
}

} // namespace velq
