/*
 * Saves, closes and restores the "WebForm" elements of a scenario, working through the workspace's
 * list of web windows and skipping document windows for both saving and closing. Names and
 * addresses go into the file as UTF-8 and come back as cp1252 on restore. A restored window opens
 * on the stored address, but takes the home of a web tab of the same name when one exists. An
 * element that fails a check adds a message to the restore context and opens nothing.
 */
#include "web/ui/web_window_kind.h"

#include "base/ascii.h"
#include "base/cp1252.h"
#include "base/numbers.h"
#include "scenarios/ui/window_geometry.h"
#include "web/ui/form_web.h"
#include "web/ui/web_tabs.h"
#include "web/ui/web_workspace.h"

#include "frame/ui/tab_strip.h"

namespace velq {

std::optional<bool> ReadBecomeTabSheet(const ScenarioElement& element) {
    const std::string* value = element.Var("becomeTabSheet");
    if (value == nullptr)
        return true;
    // Text is trimmed and compared without regard to case: " false " is false, "2" is true, "0" is
    // false, and "yes" gives nullopt.
    const std::string_view v = Trim(*value);
    if (EqualsNoCase(v, "True"))
        return true;
    if (EqualsNoCase(v, "False"))
        return false;
    if (const auto n = ParseInt(v))
        return *n != 0;
    return std::nullopt;
}

void WebFormKind::Save(std::function<void(Elements)> done) {
    Elements out;
    for (TFormWeb* w : web_.Windows()) {
        if (w->IsDocumentWindow())
            continue;
        ScenarioElement e;
        e.kind = "WebForm";
        e.SetVar("name", Cp1252ToUtf8(w->Name()));
        // The address as the program asked for it, macros unexpanded: no session id or user
        // ever goes into a scenario file.
        e.SetVar("URI", Cp1252ToUtf8(w->CurrentUrl()));
        e.SetVar("becomeTabSheet", w->BecomeTab() ? "True" : "False");
        e.pos = NormalRect(*w);
        out.push_back(std::move(e));
    }
    // Called once, synchronously, with every element (possibly none).
    done(std::move(out));
}

void WebFormKind::CloseAll() {
    // Windows() is a copy, so deleting while iterating is fine; the workspace's QPointers turn
    // null.
    for (TFormWeb* w : web_.Windows())
        if (!w->IsDocumentWindow())
            delete w;
}

void WebFormKind::Restore(const ScenarioElement& element, RestoreContext& context) {
    const std::string name = Utf8ToCp1252(element.VarOr("name", ""));
    const std::string uri = Utf8ToCp1252(element.VarOr("URI", ""));
    const std::optional<bool> become_tab = ReadBecomeTabSheet(element);
    if (!become_tab) {
        context.messages.push_back("finestra web non valida: " + element.VarOr("name", ""));
        return;
    }
    // Only web addresses reach a browser from a file.
    if (!StartsWithNoCase(uri, "https://") && !StartsWithNoCase(uri, "http://")) {
        context.messages.push_back("finestra web con indirizzo non valido: " +
                                   element.VarOr("name", ""));
        return;
    }
    std::string home = uri;
    // The tab's home wins, so the window keeps the tab's configured home, while the saved address
    // is still the one navigated to.
    if (const std::string tab_home = web_.TabHome(name); !tab_home.empty())
        home = tab_home;
    // -1 sizes keep the window's own size; the rectangle is applied afterwards.
    TFormWeb* w = web_.ApriFinestraWeb(name, home, -1, -1, *become_tab, uri);
    if (w == nullptr) {
        context.messages.push_back("finestra web non aperta: " + element.VarOr("name", ""));
        return;
    }
    // The rectangle is optional; without it the window stays where it opened.
    if (element.pos)
        PlaceWindow(*w, *element.pos, context);
}

} // namespace velq
