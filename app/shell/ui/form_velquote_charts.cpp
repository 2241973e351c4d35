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
    setup.advanced = ini_.ReadBool("Grafici", "ModalitaAvanzata", false);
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
    charts_->SetDataFolder(
        options_.folders.UserDir(user_id_, settings_.settings_in_private_folder));
    TFormGrafico* form = charts_->Open(r.code, r.description);
    if (form == nullptr)
        StatusMessage("Impossibile aprire il grafico di " + r.code, false);
    return form;
}

} // namespace velq
