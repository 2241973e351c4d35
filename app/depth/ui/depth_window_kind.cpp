/*
 * Saves and restores a scenario's Book elements for the windows the DepthWorkspace holds. Save
 * writes one element per window, with flags as "True"/"False" and the window's top-left corner.
 * Restore opens the window through ApriProfondita, then applies lock and expansion and moves it
 * onto a screen.
 */
#include "depth/ui/depth_window_kind.h"

#include "base/ascii.h"
#include "base/cp1252.h"
#include "base/name_guard.h"
#include "base/numbers.h"
#include "depth/ui/depth_workspace.h"
#include "scenarios/scenario_rules.h"

namespace velq {

namespace {
const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}
// A missing value reads as "False". "True" in any case counts as true, and so does any nonzero
// integer: "1" and "-2" are true, "yes" is false.
bool ReadBool(const ScenarioElement& e, std::string_view name) {
    const std::string v(Trim(e.VarOr(name, "False")));
    return EqualsNoCase(v, "True") || ParseInt(v).value_or(0) != 0;
}
int ReadInt(const ScenarioElement& e, std::string_view name, int fallback) {
    const auto v = ParseInt(Trim(e.VarOr(name, "")));
    return v ? static_cast<int>(*v) : fallback;
}
} // namespace

void BookKind::Save(std::function<void(Elements)> done) {
    Elements out;
    for (TFormProfonditaHTML* w : depth_.Windows()) {
        const DepthPage& page = w->Page();
        ScenarioElement e;
        e.kind = "Book";
        if (page.Locked()) {
            e.SetVar("code", Cp1252ToUtf8(page.Code()));
            e.SetVar("description", Cp1252ToUtf8(page.Description()));
            e.SetVar("isin", Cp1252ToUtf8(page.Isin()));
        }
        // A zero kind is saved as a space, the same value Restore uses for an empty type.
        e.SetVar("type", std::string(1, page.BookKind() ? page.BookKind() : ' '));
        e.SetVar("locked", TrueFalse(page.Locked()));
        e.SetVar("expanded", TrueFalse(page.Expanded()));
        e.SetVar("level", std::to_string(page.LevelCount()));
        // When the normal geometry is valid it is used, so a maximized or minimized window saves
        // its restored corner.
        const QPoint at = w->normalGeometry().isValid() ? w->normalGeometry().topLeft() : w->pos();
        e.SetVar("LeftPosition", std::to_string(at.x()));
        e.SetVar("TopPosition", std::to_string(at.y()));
        out.push_back(std::move(e));
    }
    done(std::move(out));
}

void BookKind::CloseAll() {
    for (TFormProfonditaHTML* w : depth_.Windows())
        delete w;
}

void BookKind::Restore(const ScenarioElement& element, RestoreContext& context) {
    const std::string code = Utf8ToCp1252(element.VarOr("code", ""));
    // An empty code is accepted, as for an unlocked window; a non-empty code must pass IsSafeCode
    // or nothing opens.
    if (!code.empty() && !IsSafeCode(code)) {
        context.messages.push_back("book non aperto: codice non valido");
        return;
    }
    const std::string type(Trim(element.VarOr("type", "")));
    // A missing level reads as 0, and ApriProfondita then opens no new window, so this element
    // reports "book non aperto". The exception is a locked window with the same code, which is
    // reused.
    TFormProfonditaHTML* w = depth_.ApriProfondita(
        code, Utf8ToCp1252(element.VarOr("description", "")), ReadInt(element, "level", 0),
        type.empty() ? ' ' : type.front(), Utf8ToCp1252(element.VarOr("isin", "")));
    if (w == nullptr) {
        context.messages.push_back("book non aperto: " + element.VarOr("code", ""));
        return;
    }
    // These flags are applied after opening, so they also apply to a reused window.
    w->Page().ImpostaBlocco(ReadBool(element, "locked"));
    w->Page().ImpostaEspansione(ReadBool(element, "expanded"));
    // The 100x100 size only feeds ClampToScreens; only the corner is used.
    const ScenarioRect placed = ClampToScreens(
        {ReadInt(element, "LeftPosition", kDefaultLeft), ReadInt(element, "TopPosition", kDefaultTop),
         100, 100},
        context.screens, false, context.main);
    w->move(placed.left, placed.top);
}

} // namespace velq
