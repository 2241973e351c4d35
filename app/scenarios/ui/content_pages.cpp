// "Gestione contenuti": filling the pages, deleting and renaming their entries.
#include "scenarios/object_store.h"
#include "scenarios/ui/content_dialog.h"

#include "base/ascii.h"
#include "qtext/cp1252_qstring.h"

#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

namespace velq {
namespace {

// Item data role holding the name as filled or as last renamed; edits compare the new text against
// it and revert to it.
constexpr int kOldName = Qt::UserRole; // the stored name, for edits and deletions

} // namespace

// ---- filling ---------------------------------------------------------------------------------

void ContentDialog::Fill(ContentPage page) {
    // The store answers through a callback that may arrive after the dialog is destroyed; the
    // guard turns it into a no-op.
    QPointer<ContentDialog> self(this);
    switch (page) {
    case ContentPage::Scenari:
        if (!setup_.store)
            break;
        // scenario_names_ keeps the store's full list for the rename check, while the widget shows
        // ListedScenarios(names).
        setup_.store->ListaScenari([self](std::vector<std::string> names) {
            if (!self)
                return;
            self->scenario_names_ = names;
            self->FillList(self->List(ContentPage::Scenari), ListedScenarios(names));
        });
        return;
    case ContentPage::Tabelle:
        if (!setup_.store)
            break;
        setup_.store->ListaTabelle([self](std::vector<std::string> names) {
            if (!self)
                return;
            self->table_names_ = names;
            self->FillList(self->List(ContentPage::Tabelle), names);
        });
        return;
    case ContentPage::Grafici:
        FillCharts();
        return;
    case ContentPage::PagineWeb:
        FillList(List(page), setup_.web_pages);
        return;
    case ContentPage::Kds:
        FillList(List(page), KdsPages());
        return;
    }
    // Reached only for Scenari or Tabelle without a store: their list is cleared.
    FillList(List(page), {});
}

// filling_ is raised because adding items and setting their data emits itemChanged, which
// ListEdited would otherwise take as renames.
void ContentDialog::FillList(QListWidget* list, const std::vector<std::string>& names) {
    filling_ = true;
    list->setUpdatesEnabled(false);
    list->clear();
    // Editability comes from the triggers set in BuildLayout.
    const bool editable = list->editTriggers() != QAbstractItemView::NoEditTriggers;
    for (const std::string& n : names) {
        auto* item = new QListWidgetItem(FromCp(n), list);
        item->setData(kOldName, FromCp(n));
        // The "[Predefinito]" entry never gets the editable flag, so it cannot be renamed in
        // place.
        if (editable && n != "[Predefinito]")
            item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // The first row becomes current so Apri and Rinomina have a target.
    if (list->count() > 0)
        list->setCurrentRow(0);
    list->setUpdatesEnabled(true);
    filling_ = false;
    UpdateButtons();
}

void ContentDialog::FillCharts() {
    filling_ = true;
    charts_->setUpdatesEnabled(false);
    charts_->clear();
    // chart_entries_ is replaced by a fresh scan of the "grafici" folder; SelectedCharts and
    // ChartEdited depend on it matching the tree.
    chart_entries_ = ListCharts(ChartsFolder());
    for (const ChartEntry& c : chart_entries_) {
        auto* item = new QTreeWidgetItem(charts_);
        item->setText(0, FromCp(c.description));
        item->setData(0, kOldName, FromCp(c.description));
        // The period column is filled only when the entry has a period and a keyword callback
        // exists.
        if (c.period && setup_.period_keyword)
            item->setText(1, FromCp(setup_.period_keyword(*c.period)));
        if (c.is_default)
            item->setCheckState(2, Qt::Checked);
        item->setText(3, FromCp(c.file_stem));
        // Editable but not user-checkable: the Predefinito check only shows the state.
        item->setFlags((item->flags() | Qt::ItemIsEditable) & ~Qt::ItemIsUserCheckable);
    }
    if (charts_->topLevelItemCount() > 0)
        charts_->setCurrentItem(charts_->topLevelItem(0));
    charts_->setUpdatesEnabled(true);
    filling_ = false;
    UpdateButtons();
}

// Rows are matched by their stem in column 3; a row whose stem is no longer in chart_entries_ is
// dropped, so the result can be shorter than the selection.
std::vector<ChartEntry> ContentDialog::SelectedCharts() const {
    std::vector<ChartEntry> out;
    for (QTreeWidgetItem* item : charts_->selectedItems()) {
        const std::string stem = ToCp(item->text(3));
        for (const ChartEntry& c : chart_entries_)
            if (c.file_stem == stem)
                out.push_back(c);
    }
    return out;
}

// ---- deleting --------------------------------------------------------------------------------

void ContentDialog::DeleteScenario(const std::string& name) {
    // Ask returns at once; name is captured by value and the dialog is checked again when the user
    // answers.
    QPointer<ContentDialog> self(this);
    Ask(QStringLiteral("Eliminare lo scenario \"%1\" ?").arg(FromCp(name)), [self, name] {
        if (!self || !self->setup_.store)
            return;
        if (!self->setup_.store->EliminaScenario(name))
            self->Message(QStringLiteral("Errore"),
                          QStringLiteral("Impossibile eliminare file %1").arg(FromCp(name)), true);
        // Refilled after either outcome so the list shows the store's state.
        self->Fill(ContentPage::Scenari);
    });
}

// A busy table is refused before any question, with table_busy's reason as a warning.
void ContentDialog::DeleteTable(const std::string& name) {
    if (const std::string busy = setup_.table_busy ? setup_.table_busy(name) : std::string();
        !busy.empty()) {
        Message(QStringLiteral("Attenzione"), FromCp(busy), false);
        return;
    }
    QPointer<ContentDialog> self(this);
    Ask(QStringLiteral("Eliminare la tabella \"%1\" ?").arg(FromCp(name)), [self, name] {
        if (!self || !self->setup_.store)
            return;
        // The workspace is told only after the store has deleted the table.
        if (self->setup_.store->EliminaTabella(name)) {
            if (self->setup_.table_deleted)
                self->setup_.table_deleted(name);
        } else {
            self->Message(QStringLiteral("Errore"),
                          QStringLiteral("Impossibile eliminare la tabella \"%1\".").arg(FromCp(name)),
                          true);
        }
        self->Fill(ContentPage::Tabelle);
    });
}

// Nothing left to delete, e.g. all selected stems vanished from the scan: only the list is
// refreshed.
void ContentDialog::DeleteCharts(std::vector<ChartEntry> charts) {
    if (charts.empty()) {
        Fill(ContentPage::Grafici);
        return;
    }
    // Three charts give "Eliminare i 3 grafici selezionati?".
    const QString text =
        charts.size() == 1
            ? QStringLiteral("Eliminare il grafico \"%1\" ?").arg(FromCp(charts[0].description))
            : QStringLiteral("Eliminare i %1 grafici selezionati?").arg(charts.size());
    QPointer<ContentDialog> self(this);
    Ask(text, [self, charts = std::move(charts)] {
        if (!self)
            return;
        QStringList failed;
        // Every chart is attempted; each failure adds a line "description: error".
        for (const ChartEntry& c : charts) {
            std::string error;
            if (!DeleteChart(self->ChartsFolder(), c.file_stem, &error))
                failed << FromCp(c.description) + QStringLiteral(": ") + QString::fromStdString(error);
        }
        // A chart file that stays is said, not passed over: the list would show it again.
        if (!failed.isEmpty())
            self->Message(QStringLiteral("Errore"),
                          QStringLiteral("Impossibile eliminare:\n%1").arg(failed.join('\n')), true);
        self->Fill(ContentPage::Grafici);
    });
}

// ---- renaming in place -----------------------------------------------------------------------

void ContentDialog::ListEdited(ContentPage page, QListWidgetItem* item) {
    // Changes during a fill are ignored, as is a commit with unchanged text, e.g. the edit key
    // then Enter.
    if (filling_ || item == nullptr)
        return;
    const std::string old_name = ToCp(item->data(kOldName).toString());
    const std::string name = ToCp(item->text());
    if (name == old_name)
        return;
    // The signals are blocked so that resetting the text does not re-enter ListEdited.
    const auto restore = [item, old_name] {
        const QSignalBlocker block(item->listWidget());
        item->setText(FromCp(old_name));
    };
    // nullopt means the name is accepted; an empty string rejects silently; other text is shown.
    // Pages other than Scenari and Tabelle always get the empty string, so only those two reach a
    // rename.
    const auto error = page == ContentPage::Scenari ? CheckNewScenarioName(scenario_names_, name)
                       : page == ContentPage::Tabelle
                           ? CheckNewTableName(table_names_, old_name, name)
                           : std::optional<std::string>("");
    if (error) {
        restore();
        if (!error->empty())
            Message(QStringLiteral("Attenzione"), FromCp(*error), false);
        return;
    }
    if (page == ContentPage::Scenari)
        RenameScenario(item, old_name, name);
    else
        RenameTable(item, old_name, name);
}

void ContentDialog::RenameScenario(QListWidgetItem* item, const std::string& old_name,
                                   const std::string& name) {
    // The blocker lasts the whole call, so neither setText nor setData re-enters ListEdited.
    const QSignalBlocker block(item->listWidget());
    if (!setup_.store || !setup_.store->RinominaScenario(old_name, name)) {
        item->setText(FromCp(old_name));
        Message(QStringLiteral("Attenzione"),
                QStringLiteral("Impossibile cambiare il nome allo scenario \"%1\". Il nuovo nome "
                               "potrebbe non essere valido.")
                    .arg(FromCp(old_name)),
                false);
        return;
    }
    // The stored name and scenario_names_ follow the rename so later edits are checked against it.
    item->setData(kOldName, FromCp(name));
    for (std::string& n : scenario_names_)
        if (n == old_name)
            n = name;
}

void ContentDialog::RenameTable(QListWidgetItem* item, const std::string& old_name,
                                const std::string& name) {
    const QSignalBlocker block(item->listWidget());
    // Names equal but for case, e.g. "Vendite" to "VENDITE", revert the text and leave the store
    // alone.
    if (EqualsNoCase(old_name, name)) {
        item->setText(FromCp(old_name)); // the same table: nothing to rename
        return;
    }
    // Busy is asked about the old name, the one the workspace knows.
    if (const std::string busy = setup_.table_busy ? setup_.table_busy(old_name) : std::string();
        !busy.empty()) {
        item->setText(FromCp(old_name));
        Message(QStringLiteral("Attenzione"), FromCp(busy), false);
        return;
    }
    if (!setup_.store || !setup_.store->RinominaTabella(old_name, name)) {
        item->setText(FromCp(old_name));
        Message(QStringLiteral("Attenzione"),
                QStringLiteral("Impossibile cambiare il nome alla tabella \"%1\". Il nuovo nome "
                               "potrebbe non essere valido.")
                    .arg(FromCp(old_name)),
                false);
        return;
    }
    item->setData(kOldName, FromCp(name));
    for (std::string& n : table_names_)
        if (n == old_name)
            n = name;
    // The workspace is told only after the store has renamed the table.
    if (setup_.table_renamed)
        setup_.table_renamed(old_name, name);
}

// Only column 0, the description, is editable by the user; other column changes are ignored.
void ContentDialog::ChartEdited(QTreeWidgetItem* item, int column) {
    if (filling_ || item == nullptr || column != 0)
        return;
    const std::string old_description = ToCp(item->data(0, kOldName).toString());
    const std::string description = ToCp(item->text(0));
    if (description == old_description)
        return;
    const std::string stem = ToCp(item->text(3));
    // Blocks the tree's signals so that reverting or updating the item does not re-enter
    // ChartEdited.
    const QSignalBlocker block(charts_);
    // The description is first checked against the other entries, then renamed on disk; either
    // failure reverts the text and shows the reason.
    auto error = CheckNewChartDescription(chart_entries_, stem, description);
    std::string failure;
    if (!error && !RenameChart(ChartsFolder(), stem, description, &failure))
        error = "Impossibile cambiare la descrizione del grafico: " + failure;
    if (error) {
        item->setText(0, FromCp(old_description));
        Message(QStringLiteral("Attenzione"), FromCp(*error), false);
        return;
    }
    item->setData(0, kOldName, FromCp(description));
    // The entry follows the new description so later checks use it.
    for (ChartEntry& c : chart_entries_)
        if (c.file_stem == stem)
            c.description = description;
}

} // namespace velq
