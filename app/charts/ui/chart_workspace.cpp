/*
 * Wires the chart windows into the main window. The constructor gives ChartWindows sources for the
 * user folder and the session's chart level, adds the open charts' codes to the main window's
 * watched codes, and builds the chart command and the saved-charts submenu in the Grafici menu.
 * Both menu paths ask current_instrument_ for the selected instrument at the moment they fire.
 * They point windows_ at the user folder before opening. The chart command starts disabled until
 * SetChartCommandEnabled turns it on.
 */
#include "charts/ui/chart_workspace.h"

#include "charts/files/chart_file.h"
#include "charts/ui/form_grafico.h"
#include "qtext/cp1252_qstring.h"
#include "service/service_session.h"

#include <QAction>
#include <QMenu>

namespace velq {

ChartWorkspace::ChartWorkspace(MainWindowPort& main, ChartWindows::Setup setup)
    : main_(main), windows_(setup), current_instrument_(setup.current_instrument) {
    windows_.SetDataFolderSource([this] { return main_.UserDir(); });
    windows_.SetChartLevelSource([this] {
        // A missing "_GrLevel" gives 999, the same level ChartWindows assumes without a source;
        // the number is truncated to int.
        return static_cast<int>(main_.Session().Params().Number("_GrLevel", 999));
    });
    // The codes are appended to whatever the vector already holds; duplicates are not removed
    // here.
    main_.AddCodeSource(CodeInterest::Watched, [this](std::vector<std::string>& codes) {
        const std::vector<std::string> watched = windows_.WatchedCodes();
        codes.insert(codes.end(), watched.begin(), watched.end());
    });
    chart_action_ =
        main_.Menu(MenuSlot::Grafici)->addAction(QStringLiteral("&Grafico"), this, [this] {
            std::string code, description;
            // With no selection, or no callback, the command does nothing.
            if (current_instrument_ && current_instrument_(code, description))
                OpenChart(code, description);
        });
    chart_action_->setObjectName(QStringLiteral("ActionGrafico"));
    chart_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    chart_action_->setEnabled(false);
    // The saved charts of the selected instrument, read when the menu opens.
    saved_menu_ = main_.Menu(MenuSlot::Grafici)->addMenu(QStringLiteral("Grafici salvati"));
    saved_menu_->setObjectName(QStringLiteral("MenuGraficiSalvati"));
    // The submenu is rebuilt at every opening, so it follows the current selection and the files
    // now on disk.
    connect(saved_menu_, &QMenu::aboutToShow, this, [this] {
        std::string code, description;
        if (current_instrument_ && current_instrument_(code, description)) {
            FillSavedCharts(*saved_menu_, code, description);
        } else {
            saved_menu_->clear();
            saved_menu_->addAction(QStringLiteral("(nessuno strumento scelto)"))->setEnabled(false);
        }
    });
}

void ChartWorkspace::FillSavedCharts(QMenu& menu, const std::string& code,
                                     const std::string& description) {
    menu.clear();
    // Before login the user folder is empty, and the menu shows only a disabled placeholder.
    if (main_.UserDir().empty()) {
        menu.addAction(QStringLiteral("(nessun grafico salvato)"))->setEnabled(false);
        return;
    }
    const auto charts =
        ListInstrumentCharts(std::filesystem::path(main_.UserDir()) / "grafici", code);
    for (const SavedChart& c : charts) {
        // Legacy chart files are never listed.
        if (c.legacy)
            continue;
        // A chart without a description is shown by its file name; descriptions are cp1252 and are
        // converted.
        const QString text = c.description.empty()
                                 ? QString::fromStdString(c.path.filename().string())
                                 : FromCp(c.description);
        const std::string file = c.path.filename().string();
        // The lambda copies code, description and file, so it stays valid after this call; it
        // reads the user folder again when clicked.
        menu.addAction(text, this, [this, code, description, file] {
            windows_.SetDataFolder(main_.UserDir());
            if (windows_.Open(code, description, file) == nullptr)
                main_.StatusMessage("Impossibile aprire il grafico di " + code, false);
        });
    }
    // This also covers a folder that holds no charts, or only legacy ones.
    if (menu.isEmpty())
        menu.addAction(QStringLiteral("(nessun grafico salvato)"))->setEnabled(false);
}

ChartWorkspace::~ChartWorkspace() = default;

TFormGrafico* ChartWorkspace::OpenChart(const std::string& code, const std::string& description) {
    // The folder is set before every opening, as the saved-chart entries do.
    windows_.SetDataFolder(main_.UserDir());
    TFormGrafico* form = windows_.Open(code, description);
    if (form == nullptr)
        main_.StatusMessage("Impossibile aprire il grafico di " + code, false);
    return form;
}

void ChartWorkspace::SetChartCommandEnabled(bool enabled) {
    chart_action_->setEnabled(enabled);
}

} // namespace velq
