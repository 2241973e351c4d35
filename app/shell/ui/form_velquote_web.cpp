// The page layer and the market-depth windows in the main window: the shared browser context
// (its listed origins follow the session), and the depth windows over the main grid's rows.
#include "depth/ui/depth_window_kind.h"
#include "depth/ui/depth_workspace.h"
#include "scenarios/ui/scenario_workspace.h"
#include "shell/ui/auto_selection_page_on_web.h"
#include "shell/ui/form_velquote.h"
#include "tables/ui/table_workspace.h"
#include "web/ui/auto_selection_view.h"
#include "web/ui/web_window_kind.h"
#include "web/ui/web_workspace.h"

namespace velq {

// Builds the web workspace before the depth workspace, since the depth setup takes
// web_->Context(); tables_, main_handler_ and scenarios_ are used directly here, so they must
// already exist when this runs.
void TFormVelquote::BuildWebWorkspaces() {
    WebWorkspace::Setup web;
    // Browser data lives in a "browser" folder under the work directory.
    web.context.data_dir = QString::fromStdString(options_.folders.work_dir) + "/browser";
    web.context.version_tag = QString::fromStdString(options_.client_version_tag);
    web.context.expand = [this](std::string_view url, bool secrets) {
        return ExpandMacros(url, Macros(), secrets);
    };
    // Runs on every call: a non-empty session parameter "_WebDataServerAddress" wins, while a
    // missing or empty one falls back to settings_.web_data_server_address, so the address follows
    // the session.
    web.web_data_server = [this] {
        const auto param = session_->Params().Value("_WebDataServerAddress");
        return param && !param->empty() ? *param : settings_.web_data_server_address;
    };
    web.user_zones = ini_.ReadString("Main", "TrustedWebZones", "");
    web.quotes = &main_handler_->Quotes().Sinks();
    // "Aggiungi a tabella...": the table tabs, then the detached windows; the table workspace
    // adds (tab shown first, managed tables refused, a full cycle of the active set).
    web.destinations = [this] { return tables_->DestinationNames(); };
    web.add_to_table = [this](const std::string& table,
                              const std::vector<std::pair<std::string, std::string>>& list) {
        // Each (code, description) pair becomes one InstrumentEntry, in list order.
        std::vector<InstrumentEntry> entries;
        for (const auto& [code, description] : list)
            entries.push_back({code, description});
        tables_->AggiungiTitoliDaLista(table, entries);
    };
    web.open_chart = [this](const std::string& code, const std::string& description) {
        charts_->OpenChart(code, description);
    };
    web.selected_instrument = [this](std::string& code, std::string& description) {
        // Returns false when tables_ is not built; the short-circuit then leaves code and
        // description untouched.
        return tables_ && tables_->CurrentInstrument(code, description);
    };
    web_ = std::make_unique<WebWorkspace>(*this, std::move(web));
    tables_->SetAutoSelectionPages(
        [this](const std::string& criterion, long long max, QWidget* parent) -> AutoSelectionPage* {
            AutoSelectionView* view = web_->MakeAutoSelectionView(criterion, max, parent);
            // When the web workspace makes no view, the tables get nullptr instead of a page.
            return view ? new AutoSelectionPageOnWeb(view) : nullptr;
        });
    // Before the alerts, which keep the headlines they read: pages see every one.
    workspaces_.insert(workspaces_.begin(), web_.get());

    DepthWorkspace::Setup depth;
    depth.quotes = &main_handler_->Quotes().Sinks();
    depth.formatter = &main_handler_->Quotes().Formatter();
    depth.web = &web_->Context();
    depth.work_dir = options_.folders.work_dir;
    // Until the session reports start-up done, lines are dropped, not queued.
    depth.send = [this](const std::string& line) {
        if (session_->StartupDone())
            session_->SendLine(line);
    };
    depth.row_facts = [this](std::string_view code) -> std::optional<DepthPage::RowFacts> {
        TableController* table = tables_ ? tables_->Tables() : nullptr;
        if (!table)
            return std::nullopt;
        // There is no row facts result when there is no table, the code is unknown or it has no
        // positions; when the code sits in several rows, only the first position's row is read.
        const CodeRows* rows = table->Rows().FindCode(code);
        if (!rows || rows->positions.empty())
            return std::nullopt;
        const TableRow& row = table->Rows().at(rows->positions.front());
        DepthPage::RowFacts facts;
        facts.code = row.code;
        facts.description = row.description;
        facts.isin = rows->state.Isin;
        facts.level_count = rows->state.LevelCount;
        facts.kind = rows->state.LevelKind;
        facts.last = rows->state.Last;
        facts.last_trend = rows->state.LastTrend;
        return facts;
    };
    depth.focused_code = [this]() -> std::optional<std::string> {
        std::string code, description;
        // There is no focused code when the tables are not built or no instrument is current.
        if (!tables_ || !tables_->CurrentInstrument(code, description))
            return std::nullopt;
        return code;
    };
    depth_ = std::make_unique<DepthWorkspace>(*this, std::move(depth));
    AddWorkspace(depth_.get());
    // Each selection change in the tables tells the depth workspace to re-read the focused code;
    // passing depth_ as the context object ties the connection to its lifetime.
    connect(tables_.get(), &TableWorkspace::selectionChanged, depth_.get(),
            [this] { depth_->FocusChanged(); });
    // The scenario kinds take the workspaces by reference, so they are adopted only after both
    // exist.
    scenarios_->AdoptKind(std::make_unique<BookKind>(*depth_));
    scenarios_->AdoptKind(std::make_unique<WebFormKind>(*web_));
}

} // namespace velq
