#pragma once
// The chart side of the main window: the chart windows (ChartWindows), the "Grafici e quotazioni"
// menu's chart command, and the codes open charts watch. Which instrument a command charts comes
// from the composition root (a grid's selection), so the charts know nothing of tables.
#include "charts/ui/chart_windows.h"
#include "frame/ui/main_window_port.h"

#include <QObject>
#include <functional>
#include <string>

class QAction;
class QMenu;

namespace velq {

class TFormGrafico;

class ChartWorkspace final : public QObject, public Workspace {
    Q_OBJECT
public:
    // `setup.current_instrument` answers the chart command ("&Grafico", Ctrl+G).
    ChartWorkspace(MainWindowPort& main, ChartWindows::Setup setup);
    ~ChartWorkspace() override;

    ChartWindows& Windows() { return windows_; }
    // The chart of an instrument, opened or brought to the front; null (and a status line) for
    // a code that cannot be charted.
    TFormGrafico* OpenChart(const std::string& code, const std::string& description);
    // The chart command wants exactly one instrument selected.
    void SetChartCommandEnabled(bool enabled);
    // `menu` lists the saved charts of an instrument (cp1252 description); each opens its chart.
    void FillSavedCharts(QMenu& menu, const std::string& code, const std::string& description);

    // Chart windows are top-level: the program ends only once they are closed too.
    void CloseForExit() override { windows_.CloseAll(); }

private:
    MainWindowPort& main_;
    ChartWindows windows_;
    std::function<bool(std::string&, std::string&)> current_instrument_;
    QAction* chart_action_ = nullptr;
    QMenu* saved_menu_ = nullptr;
};

} // namespace velq
