// The main window's chart side: the chart windows, the chart command and the grid's
// double click.
#include "charts/ui/form_grafico.h"
#include "shell/ui/form_velquote.h"
#include "tables/ui/table_grid_view.h"

#include <QItemSelectionModel>
#include <QMenuBar>

namespace velq {

void TFormVelquote::BuildChartSide() {
    ChartWindows::Setup setup;
    setup.dispatcher = &dispatcher_;
    setup.quotes = &main_handler_->Quotes().Sinks();
    setup.send = [this](std::string_view line) {
        if (!session_->StartupDone())
            return false;
        session_->SendLine(line);
        return true;
    };
    setup.prog_dir = options_.folders.prog_dir;
    setup.monitor = [this](const std::string& line) { log_.LogEvent("GRAF", line); };
    setup.load_messages = [this](const std::vector<std::string>& messages) {
        for (const std::string& m : messages) {
            log_.LogEvent("ERR", m);
            ShowServerMessage(m);
        }
    };
    setup.current_instrument = [this](std::string& code, std::string& description) {
        if (!grid_view_ || !table_controller_)
            return false;
        const std::vector<int> rows = grid_view_->SelectedRows();
        if (rows.size() != 1 || rows.front() >= table_controller_->rows().size())
            return false;
        const TableRow& r = table_controller_->rows().at(rows.front());
        code = r.code;
        description = r.description;
        return true;
    };
    setup.advanced = ini_.ReadBool("Grafici", "ModalitaAvanzata", false);
    setup.ts_date_time_format = ini_.ReadString("Main", "TSDateTimeFormat", "");
    setup.decimal = main_handler_->Quotes().Formatter().decimal_separator();
    setup.thousands = main_handler_->Quotes().Formatter().thousands_separator();
    charts_ = std::make_unique<ChartWindows>(std::move(setup), this);
    active_set_->SetWatchedSource([this] { return charts_->WatchedCodes(); });

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Grafici e quotazioni"));
    chart_action_ =
        menu->addAction(QStringLiteral("&Grafico"), this, &TFormVelquote::OpenSelectedChart);
    chart_action_->setObjectName(QStringLiteral("ActionGrafico"));
    chart_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    chart_action_->setEnabled(false);
}

void TFormVelquote::ConnectGridToCharts() {
    connect(grid_view_, &TableGridView::openChartRequested, this,
            [this](int row) { OpenChartOfRow(row); });
    // "&Grafico" wants exactly one selected row.
    const auto update = [this] {
        chart_action_->setEnabled(grid_view_ && grid_view_->SelectedRows().size() == 1);
    };
    connect(grid_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, update);
    connect(grid_view_->model(), &QAbstractItemModel::modelReset, this, update);
}

void TFormVelquote::OpenSelectedChart() {
    if (!grid_view_)
        return;
    const std::vector<int> rows = grid_view_->SelectedRows();
    if (rows.size() == 1)
        OpenChartOfRow(rows.front());
}

TFormGrafico* TFormVelquote::OpenChartOfRow(int row) {
    if (!table_controller_ || row < 0 || row >= table_controller_->rows().size())
        return nullptr;
    const TableRow& r = table_controller_->rows().at(row);
    return OpenChart(r.code, r.description);
}

TFormGrafico* TFormVelquote::OpenChartIn(const TableRows& rows, const std::string& code) {
    const std::span<const int> found = rows.Find(code);
    return OpenChart(code, found.empty() ? std::string() : rows.at(found.front()).description);
}

TFormGrafico* TFormVelquote::OpenChart(const std::string& code, const std::string& description) {
    charts_->SetDataFolder(
        options_.folders.UserDir(user_id_, settings_.settings_in_private_folder));
    TFormGrafico* form = charts_->Open(code, description);
    if (form == nullptr)
        StatusMessage("Impossibile aprire il grafico di " + code, false);
    return form;
}

} // namespace velq
