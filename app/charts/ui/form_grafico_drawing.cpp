// The chart window's side of the drawing tools: the "&Traccia ..." menu, the drawing being
// placed, picking a drawing, and the texts the studies show.
#include "charts/studies/fixed_text.h"
#include "charts/ui/form_grafico.h"
#include "charts/ui/study_properties.h"
#include "qtext/cp1252_qstring.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include "charts/ui/chart_output.h"

namespace velq {

// Adds one action for each interactive study type known to the type manager, and skips the others.
// Each action captures its type code by value, so it starts a drawing of that type when triggered.
// The submenu is disabled when no type is interactive, so an empty "&Traccia ..." is never
// offered.
void TFormGrafico::BuildDrawMenu(QMenu* chart) {
    draw_menu_ = chart->addMenu(QStringLiteral("&Traccia ..."));
    draw_menu_->setObjectName(QStringLiteral("StrumentoGrafico"));
    draw_menu_->setToolTip(QStringLiteral("Strumento grafico"));
    for (std::size_t i = 0; i < iface_.Types->Count(); ++i) {
        const TTypeStudio* t = iface_.Types->TypeAt(i);
        if (!t->IsInteractive())
            continue;
        const std::string code = t->Code();
        QAction* a = draw_menu_->addAction(FromCp(BoundedText(t->Record.Name)), this,
                                           [this, code] { StartDrawing(code); });
        a->setObjectName(QStringLiteral("MnuTraccia") + QString::fromStdString(code));
    }
    draw_menu_->setEnabled(!draw_menu_->isEmpty());
}

TStudio* TFormGrafico::StartDrawing(const std::string& code) {
    // Only one drawing is placed at a time: any drawing still being placed is dropped before the
    // new one is created.
    CancelDrawing();
    TStudio* s = manager_->AddStudy(code);
    if (s == nullptr || !s->IsInteractive())
        return nullptr;
    // Activating runs the tool's checks: a parallel line refuses a chart without a trend line.
    const bool kept = manager_->Activate(*s);
    // Shown before the kept check, so a tool that refuses still gets its explanation in front of
    // the user.
    ShowStudyMessages();
    if (!kept)
        return nullptr;
    // Only a drawing that passed Activate is handed to the drawing services and gets the cross
    // cursor.
    drawings_->BeginPlacing(s);
    canvas_->setCursor(Qt::CrossCursor);
    return s;
}

void TFormGrafico::CancelDrawing() {
    // Does nothing when no drawing is being placed, so StartDrawing can always call it first.
    // Otherwise the cursor is restored and the layer redrawn, so the half-placed drawing
    // disappears.
    if (drawings_->Placing() == nullptr)
        return;
    drawings_->CancelPlacing();
    canvas_->unsetCursor();
    canvas_->Invalidate();
}

void TFormGrafico::AfterDrawingStep() {
    // Placing() turning null means the last step completed the drawing, which is now part of the
    // chart.
    if (drawings_->Placing() == nullptr) {
        canvas_->unsetCursor();
        MarkChanged();
    }
    // TakeRelayoutWanted consumes the request, so one request causes one rebuild.
    if (drawings_->TakeRelayoutWanted())
        Rebuild();
    canvas_->Invalidate();
    ShowStudyMessages();
}

void TFormGrafico::ShowStudyMessages() {
    // The host's message list only grows until it drops old entries, and messages_seen_ indexes
    // the first entry not yet shown. Example: with 5 messages and 3 seen, entries 3 and 4 are
    // joined with a newline and messages_seen_ becomes 5.
    const std::vector<std::string>& all = manager_->Host().Messages();
    if (all.size() < messages_seen_)
        messages_seen_ = 0; // the host dropped old ones
    if (all.size() == messages_seen_)
        return;
    std::string text;
    for (std::size_t i = messages_seen_; i < all.size(); ++i)
        text += (text.empty() ? "" : "\n") + all[i];
    messages_seen_ = all.size();
    // Window-modal and opened without blocking; WA_DeleteOnClose frees it once it is dismissed.
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), FromCp(text),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("StudyMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

StudyPropertiesDialog* TFormGrafico::OpenProperties(TStudio* study) {
    if (study == nullptr)
        return nullptr;
    const std::string name = study->Name();
    // The callback looks the study up by name each time it runs, and again after Activate, so it
    // never relies on a pointer kept from before. It stops when the study is gone. Dependents are
    // then reset-recalculated before the manager, layout, caches and output choices are refreshed.
    auto* dialog = new StudyPropertiesDialog(*manager_, *study, [this, name] {
        TStudio* s = manager_->FindStudy(name);
        if (s == nullptr)
            return;
        // Computed from scratch (its reference lines replaced), then every study using it.
        manager_->Activate(*s);
        if ((s = manager_->FindStudy(name)) != nullptr)
            for (std::size_t i = 0; i < manager_->StudyCount(); ++i) {
                TStudio* other = manager_->StudyAt(i);
                if (other != s && manager_->DependsOn(*other, *s))
                    manager_->Host().Recalc(*other->Host, kRecalcReset);
            }
        manager_->SyncWithHost();
        manager_->Relayout(2);
        MarkChanged();
        model_.InvalidateCaches();
        Rebuild();
        if (output_ != nullptr)
            output_->RefillChoices();
        ShowStudyMessages();
    }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

TStudio* TFormGrafico::SelectedDrawing() const {
    // An empty name means no selection. A name whose study was deleted also gives null.
    return selected_drawing_.empty() ? nullptr : manager_->FindStudy(selected_drawing_);
}

void TFormGrafico::SelectDrawing(TStudio* drawing) {
    const std::string name = drawing ? drawing->Name() : std::string();
    // Compares by name: selecting the drawing already selected, or null when none is selected,
    // skips the repaint.
    if (name == selected_drawing_)
        return;
    selected_drawing_ = name;
    drawings_->SetSelected(drawing);
    canvas_->Invalidate();
}

} // namespace velq
