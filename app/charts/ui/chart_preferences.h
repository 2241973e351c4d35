#pragma once
// "&Preferenze ...": the chart's options, one control per "OpzGrafico" key, on four pages:
// Grafico, Periodo ("Periodo..." opens this one), Colori (the palette of new series) and
// Point and Figure (the security parameters edited here rather than in the study editor).
// Window-modal, never exec(): OK hands the edited options to the window.
#include "charts/files/chart_file.h"
#include "charts/studies/studio_manager.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QTabWidget;
class QListWidget;

namespace velq {

struct ChartPreferences {
    ChartOptions options;
    std::vector<std::uint32_t> palette;
    // Point-and-figure parameters of the security studies: (study, parameter, text).
    std::vector<std::tuple<std::string, std::string, std::string>> point_figure;
};

class ChartPreferencesDialog : public QDialog {
    Q_OBJECT
public:
    enum Page { kGrafico = 0, kPeriodo = 1, kColori = 2, kPointFigure = 3 };
    ChartPreferencesDialog(ChartPreferences current, const TStudioManager& manager,
                           bool advanced, std::function<void(const ChartPreferences&)> accepted,
                           QWidget* parent);
    void ShowPage(Page page);
    QTabWidget* Pages() const { return pages_; }
    // The edited values as OK would hand them over.
    ChartPreferences Edited() const;

private:
    ChartPreferences current_;
    std::function<void(const ChartPreferences&)> accepted_;
    QTabWidget* pages_ = nullptr;
    QListWidget* colors_ = nullptr;
    std::vector<std::pair<std::string, QWidget*>> controls_; // key, control
    std::vector<std::pair<std::size_t, QWidget*>> pf_controls_;
    QWidget* Control(const std::string& key) const;
};

} // namespace velq
