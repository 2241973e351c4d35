/*
 * Saves and restores the "MainWnd" scenario element: Save reads the main window's normal
 * rectangle, the current tab's name and the status bar's visibility into variables and hands a
 * single element to done. Restore places the window, records its resulting geometry, the chart
 * height and the active page in the RestoreContext, and shows or hides the status bar.
 */
#include "scenarios/ui/main_window_kind.h"

#include "base/cp1252.h"
#include "frame/ui/main_window_port.h"
#include "frame/ui/tab_strip.h"
#include "scenarios/ui/window_geometry.h"

#include <QMainWindow>
#include <QStatusBar>

namespace velq {

void MainWindowKind::Save(std::function<void(Elements)> done) {
    ScenarioElement e;
    e.kind = "MainWnd";
    QWidget* w = main_.Window();
    e.pos = NormalRect(*w);
    e.SetVar("ChartHeight", "-1"); // charts live in their own windows
    const TTab* tab = main_.Strip().CurrentTab();
    // The tab name is stored as UTF-8, or "-1" with no tab; Restore converts it back to CP1252.
    e.SetVar("ActivePageIndex", tab != nullptr ? Cp1252ToUtf8(tab->Name) : "-1");
    const auto* main_window = qobject_cast<QMainWindow*>(w);
    // A window that is not a QMainWindow counts as showing the status line; isVisibleTo reports
    // the bar's state even while the window is hidden.
    const bool status = main_window == nullptr || main_window->statusBar()->isVisibleTo(w);
    e.SetVar("StatusLine", status ? "1" : "0");
    e.SetVar("Sticky", "1");
    done({std::move(e)});
}

void MainWindowKind::Restore(const ScenarioElement& element, RestoreContext& context) {
    QWidget* w = main_.Window();
    if (element.pos) {
        PlaceWindow(*w, *element.pos, context, true);
        const QRect g = w->geometry();
        // The context gets the geometry after placement, which may differ from the stored
        // rectangle.
        context.main = {g.x(), g.y(), g.width(), g.height()};
    }
    context.chart_height = element.IntVar("ChartHeight", -1);
    context.active_page = Utf8ToCp1252(element.VarOr("ActivePageIndex", "-1"));
    if (auto* main_window = qobject_cast<QMainWindow*>(w))
        main_window->statusBar()->setVisible(element.IntVar("StatusLine", 1) != 0);
}

} // namespace velq
