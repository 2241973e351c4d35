// The main window's chart side: the chart windows, the chart command and the grids' requests.
#include "charts/ui/form_grafico.h"
#include "shell/ui/form_velquote.h"

#include <QMenu>

namespace velq {

// Fills the chart windows' setup with callbacks into the session, the log and the tables, then
// registers the charts' watched codes, the "&Grafico" action and the grid connections. It must run
// after tables_ exists, because the connections take tables_.get() when they are made.
void TFormVelquote::BuildChartSide() {
    ChartWindows::Setup setup;
    setup.dispatcher = &dispatcher_;
    setup.quotes = &main_handler_->Quotes().Sinks();
    // Before the session has finished starting up nothing is sent, and the false result tells the
    // chart window that its line did not go out.
    setup.send = [this](std::string_view line) {
        if (!session_->StartupDone())
            return false;
        session_->SendLine(line);
        return true;
    };
    setup.prog_dir = options_.folders.prog_dir;
    setup.monitor = [this](const std::string& line) { log_.LogEvent("GRAF", line); };
    // Each message is written to the log as an error and is also shown to the user as a server
    // message.
    setup.load_messages = [this](const std::vector<std::string>& messages) {
        for (const std::string& m : messages) {
            log_.LogEvent("ERR", m);
            ShowServerMessage(m);
        }
    };
    setup.current_instrument = [this](std::string& code, std::string& description) {
        return tables_->CurrentInstrument(code, description);
    };
    setup.advanced = ini_.ReadBool("Grafici", "ModalitaAvanzata", false);
    setup.ts_date_time_format = ini_.ReadString("Main", "TSDateTimeFormat", "");
    setup.decimal = main_handler_->Quotes().Formatter().decimal_separator();
    setup.thousands = main_handler_->Quotes().Formatter().thousands_separator();
    charts_ = std::make_unique<ChartWindows>(std::move(setup), this);
    // The codes the open chart windows follow join the Watched codes that the active set collects.
    AddCodeSource(CodeInterest::Watched, [this](std::vector<std::string>& codes) {
        const std::vector<std::string> watched = charts_->WatchedCodes();
        codes.insert(codes.end(), watched.begin(), watched.end());
    });

    QMenu* menu = Menu(MenuSlot::Grafici);
    chart_action_ = menu->addAction(QStringLiteral("&Grafico"), this, [this] {
        std::string code, description;
        if (tables_->CurrentInstrument(code, description))
            OpenChart(code, description);
    });
    chart_action_->setObjectName(QStringLiteral("ActionGrafico"));
    chart_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // The action stays disabled until the table workspace first reports a selection.
    chart_action_->setEnabled(false);
    // "&Grafico" wants exactly one selected row.
    connect(tables_.get(), &TableWorkspace::selectionChanged, chart_action_, &QAction::setEnabled);
    connect(tables_.get(), &TableWorkspace::chartRequested, this,
            [this](const std::string& code, const std::string& description) {
                OpenChart(code, description);
            });
}

// The data folder is set again on every open, so a chart reads from the current user's folder. A
// null form puts a status message up and is still returned to the caller.
TFormGrafico* TFormVelquote::OpenChart(const std::string& code, const std::string& description) {
    charts_->SetDataFolder(UserDir());
    TFormGrafico* form = charts_->Open(code, description);
    if (form == nullptr)
        StatusMessage("Impossibile aprire il grafico di " + code, false);
    return form;
}

} // namespace velq
