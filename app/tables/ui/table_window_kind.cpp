/*
 * Saves, closes and restores the detached table windows of a scenario: Save reports one "PushForm"
 * element per window, holding its table name in UTF-8 and its normal rectangle, and Restore
 * detaches the named table again and places it.
 */
#include "tables/ui/table_window_kind.h"

#include "base/cp1252.h"
#include "scenarios/ui/window_geometry.h"
#include "tables/ui/form_push.h"
#include "tables/ui/table_workspace.h"

namespace velq {

void PushFormKind::Save(std::function<void(Elements)> done) {
    Elements out;
    for (TFormPush* form : tables_.PushForms()) {
        ScenarioElement e;
        e.kind = "PushForm";
        e.SetVar("name", Cp1252ToUtf8(form->TableName()));
        e.pos = NormalRect(*form);
        out.push_back(std::move(e));
    }
    done(std::move(out));
}

void PushFormKind::CloseAll() {
    for (TFormPush* form : tables_.PushForms())
        form->close();
}

void PushFormKind::Restore(const ScenarioElement& element, RestoreContext& context) {
    // Converted back to cp1252, the reverse of Save's conversion, before the table is looked up.
    const std::string name = Utf8ToCp1252(element.VarOr("name", ""));
    TFormPush* form = tables_.DetachTable(name);
    if (form == nullptr) {
        context.messages.push_back("tabella non sganciata: " + element.VarOr("name", ""));
        return;
    }
    if (element.pos)
        PlaceWindow(*form, *element.pos, context);
}

} // namespace velq
