// Instruments handed over from elsewhere (the search window, a service page, a drop) added to
// a table chosen by name: a table tab, else a detached window.
#include "base/ascii.h"
#include "frame/ui/tab_strip.h"
#include "tables/ui/form_push.h"
#include "tables/ui/table_workspace.h"

namespace velq {

std::vector<std::string> TableWorkspace::DestinationNames() const {
    std::vector<std::string> names;
    for (const TTab& tab : main_.Strip().Tabs())
        if (tab.Kind == TTabKind::ttPush)
            names.push_back(tab.Name);
    for (TFormPush* form : PushForms())
        if (!form->TableName().empty())
            names.push_back(form->TableName());
    return names;
}

std::string TableWorkspace::CurrentTableName() const {
    const TTab* tab = main_.Strip().CurrentTab();
    return tab != nullptr && tab->Kind == TTabKind::ttPush ? tab->Name : std::string();
}

TableWorkspace::AddOutcome TableWorkspace::AggiungiTitoliDaLista(
    const std::string& destination, const std::vector<InstrumentEntry>& entries) {
    if (entries.empty() || !controller_)
        return AddOutcome::NoTarget;
    if (main_.Strip().Find(destination, TTabKind::ttPush) >= 0) {
        if (!EqualsNoCase(CurrentTableName(), destination))
            SelectTable(destination);
        if (!EqualsNoCase(controller_->TableName(), destination)) {
            // Kept on the service, the table may still be on its way: add once it is shown.
            pending_additions_ = {destination, entries};
            return AddOutcome::Pending;
        }
        return Apply(*controller_, main_.Window(), entries);
    }
    // Detached windows are matched without case too, as the tabs are.
    for (TFormPush* form : PushForms())
        if (EqualsNoCase(form->TableName(), destination))
            return Apply(form->Controller(), form, entries);
    return AddOutcome::NoTarget;
}

TableWorkspace::AddOutcome TableWorkspace::Apply(TableController& target, QWidget* parent,
                                                 const std::vector<InstrumentEntry>& entries) {
    switch (target.AddInstruments(entries)) {
    case TableController::Edit::Managed:
        Warn(parent, QString::fromUtf8(kManagedTableMessage));
        return AddOutcome::Managed;
    case TableController::Edit::Done:
        // New rows tick at once: a full cycle of the active set.
        main_.ResetActiveSet(true);
        return AddOutcome::Added;
    case TableController::Edit::Nothing:
        break;
    }
    return AddOutcome::Nothing;
}

void TableWorkspace::ApplyPendingAdditions() {
    if (pending_additions_.destination.empty() || !controller_ ||
        !EqualsNoCase(controller_->TableName(), pending_additions_.destination))
        return;
    const PendingAdditions pending = std::move(pending_additions_);
    pending_additions_ = {};
    Apply(*controller_, main_.Window(), pending.entries);
}

} // namespace velq
