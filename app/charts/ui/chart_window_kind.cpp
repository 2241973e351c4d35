/*
 * Turns open chart windows into scenario elements of kind "Chart" (code and description converted
 * from CP1252 to UTF-8, plus the window's normal rectangle) and back. Restore converts the text
 * back, opens the window through `open_` when set or else through `windows_`, and counts it in the
 * shared context.
 */
#include "charts/ui/chart_window_kind.h"

#include "base/cp1252.h"
#include "charts/ui/chart_windows.h"
#include "charts/ui/form_grafico.h"
#include "scenarios/ui/window_geometry.h"

namespace velq {

void ChartWindowKind::Save(std::function<void(Elements)> done) {
    Elements out;
    for (TFormGrafico* w : windows_.Windows()) {
        ScenarioElement e;
        e.kind = "Chart";
        e.SetVar("code", Cp1252ToUtf8(w->Interface().Code));
        e.SetVar("description", Cp1252ToUtf8(w->Interface().Description));
        e.pos = NormalRect(*w);
        out.push_back(std::move(e));
    }
    done(std::move(out));
}

void ChartWindowKind::CloseAll() {
    windows_.CloseAll();
}

void ChartWindowKind::Restore(const ScenarioElement& element, RestoreContext& context) {
    // Without multi_chart, only the first chart of a scenario is opened; later ones return without
    // a message.
    if (!context.multi_chart && context.charts_restored > 0)
        return;
    const std::string code = Utf8ToCp1252(element.VarOr("code", ""));
    const std::string description = Utf8ToCp1252(element.VarOr("description", ""));
    TFormGrafico* w = open_ ? open_(code, description) : windows_.Open(code, description);
    if (w == nullptr) {
        context.messages.push_back("grafico non aperto: " + element.VarOr("code", ""));
        return;
    }
    ++context.charts_restored;
    // A window with no saved position, or any window outside multi_chart, takes the main window's
    // geometry.
    if (context.multi_chart && element.pos)
        PlaceWindow(*w, *element.pos, context);
    else
        w->setGeometry(context.main.left, context.main.top, context.main.width,
                       context.main.height);
}

} // namespace velq
