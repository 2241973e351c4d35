// TFormVelquote, detached tables: taking a table out of the strip into its own window, giving
// it back when that window closes, and the table commands that act on the last active one.
#include "base/ascii.h"
#include "base/cp1252.h"
#include "qtext/cp1252_qstring.h"
#include "shell/ui/form_velquote.h"
#include "tables/ui/form_push.h"
#include "tables/ui/table_grid_view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QWindow>
#include <algorithm>

namespace velq {

namespace {

// The box is opened with open() rather than exec(), so it does not block the caller, and it
// deletes itself when it closes.
void Warn(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Attenzione"), text,
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

void TFormVelquote::SetUpPushForms() {
    // Table commands act on a detached window while it is the last one the user worked in;
    // coming back to the main window hands them back to the current table. Menus and dialogs
    // are windows of their own and change nothing.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        // Only focus coming back to the main window forgets the detached table. A null window (the
        // application losing focus) or a menu keeps it, so the commands still act on that table
        // when the user returns.
        if (window != nullptr && window == windowHandle())
            last_active_push_ = nullptr;
    });
    // "&Sgancia questa pagina" joins the table commands; the command rules show it.
    if (table_menu_ && !TableCommand(Command::SganciaPagina)) {
        QAction* detach = table_menu_->addAction(QStringLiteral("&Sgancia questa pagina"), this,
                                                 [this] { DetachCurrentTable(); });
        detach->setObjectName(QStringLiteral("ActionSganciaPagina"));
        detach->setToolTip(QStringLiteral("Sgancia"));
        detach->setStatusTip(
            QStringLiteral("Visualizza il contenuto in una finestra separata e indipendente."));
        // Storing it in commands_ puts it in the loop of AbilitaPulsantiGiusti, which sets its
        // visibility and state straight after.
        commands_[static_cast<std::size_t>(Command::SganciaPagina)] = detach;
        AbilitaPulsantiGiusti();
    }
}

// Windows delete themselves on close, so their QPointer entries turn null. Those entries are
// skipped, and the live windows come back in the order they were detached.
std::vector<TFormPush*> TFormVelquote::PushForms() const {
    std::vector<TFormPush*> forms;
    for (const QPointer<TFormPush>& form : push_forms_)
        if (form)
            forms.push_back(form.data());
    return forms;
}

// Returns the first detached window whose loaded table matches the name, compared without case.
// Windows with no table never match.
TFormPush* TFormVelquote::FindPushForm(const std::string& name) const {
    for (TFormPush* form : PushForms())
        if (form->controller().has_table() && EqualsNoCase(form->table_name(), name))
            return form;
    return nullptr;
}

// The active window wins if it is a detached one; otherwise the last one recorded is used. The
// result is null when neither exists or when the chosen window has no table, and then the commands
// fall back to the main grid.
TFormPush* TFormVelquote::PushCommandTarget() const {
    TFormPush* form = qobject_cast<TFormPush*>(QApplication::activeWindow());
    if (!form)
        form = last_active_push_.data();
    return form && form->controller().has_table() ? form : nullptr;
}

// Detaching needs the detach_push switch, and no detached window may be the active one.
bool TFormVelquote::DetachOffered() const {
    if (!session_->Switches().detach_push)
        return false;
    return qobject_cast<TFormPush*>(QApplication::activeWindow()) == nullptr;
}

// Returns null when the table side is not ready or the store has no path for the name. A table
// that is already detached is not opened twice: its window is activated and returned.
TFormPush* TFormVelquote::DetachTable(const std::string& name) {
    if (!table_store_ || !table_controller_ || !grid_view_ || !table_store_->PathFor(name))
        return nullptr;
    if (TFormPush* shown = FindPushForm(name)) {
        shown->activateWindow();
        return shown;
    }
    // The main grid lets go of the table (saved) before the window takes it.
    if (EqualsNoCase(table_controller_->table_name(), name))
        table_controller_->Unload();

    TFormPush::Setup setup;
    setup.port = table_port_.get();
    setup.subsets = &subset_cache_;
    setup.store = table_store_.get();
    setup.catalogue = &catalogue_;
    setup.quotes = &main_handler_->Quotes().Sinks();
    setup.kiosk = session_->Switches().kiosk;
    // Without a user id the window may not save.
    setup.save_allowed = !user_id_.empty();
    auto* form = new TFormPush(setup, this);
    // Deleted after closing, which nulls its entry in push_forms_. OnPushClosing also removes that
    // entry.
    form->setAttribute(Qt::WA_DeleteOnClose);
    push_forms_.emplace_back(form);
    connect(form, &TFormPush::activated, this, [this](TFormPush* f) { last_active_push_ = f; });
    connect(form, &TFormPush::closing, this, &TFormVelquote::OnPushClosing);
    connect(form, &TFormPush::statusMessage, this,
            [this](const QString& text) { StatusMessage(text.toStdString(), false); });
    connect(form, &TFormPush::errorRaised, this,
            [this](const QString& text) { ShowException(text.toStdString()); });
    connect(form, &TFormPush::activeSetResetWanted, this, [this] { active_set_->ForceReset(); });
    // The connection dies with the form, its sender, so the captured pointer is never used after
    // deletion.
    connect(form, &TFormPush::openChartRequested, this, [this, form](const std::string& code) {
        OpenChartIn(form->controller().rows(), code);
    });
    connect(form, &TFormPush::contextMenuRequested, this, [this](TFormPush* f, const QPoint& at) {
        // The table menu, for this window's table.
        last_active_push_ = f;
        ShowTableMenu(at);
    });
    // The commands follow the window's selection.
    connect(form->grid().selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { AbilitaPulsantiGiusti(banner_instrument_); });
    // Shown first: the snapshot after loading asks for the rows on screen.
    form->show();
    // Loaded only after show(), as the comment above requires.
    form->CaricaTabella(name);
    last_active_push_ = form;

    // The table's tab leaves the strip while the window holds the table. OnPushClosing puts it
    // back.
    const int index = TrovaTab(tabs_, name, TTabKind::ttPush);
    if (index >= 0) {
        tabs_.erase(tabs_.begin() + index);
        tab_bar_->removeTab(index); // selects the tab now at that place, or the last one
    }
    // The visible codes have moved from the main grid to the window, so the active set is rebuilt.
    // It is sent to the server at once only when the session is online.
    active_set_->ForceReset();
    if (session_->State() == SessionState::Online)
        active_set_->AggiornaActiveSet(true);
    AbilitaPulsantiGiusti(banner_instrument_);
    return form;
}

bool TFormVelquote::ReturnTableTab(const std::string& name) {
    // Returns false without a tab bar, with an empty name, or when a table tab of that name
    // already exists, so a table never gets two tabs.
    if (!tab_bar_ || name.empty() || TrovaTab(tabs_, name, TTabKind::ttPush) >= 0)
        return false;
    TTab tab;
    tab.Kind = TTabKind::ttPush;
    tab.Name = name;
    // Inserting never changes which table is shown.
    filling_tabs_ = true;
    AddTab(tab);
    filling_tabs_ = false;
    return true;
}

void TFormVelquote::OnPushClosing(TFormPush* form, const std::string& name) {
    // Dead entries are swept out together with the closing form, so the list holds only live
    // windows.
    std::erase_if(push_forms_, [form](const QPointer<TFormPush>& f) { return !f || f == form; });
    if (last_active_push_ == form)
        last_active_push_ = nullptr;
    ReturnTableTab(name);
    // The window's codes are no longer visible, so the active set is rebuilt. The commands are
    // then re-evaluated for the main grid.
    active_set_->ForceReset();
    AbilitaPulsantiGiusti(banner_instrument_);
}

// Appends the visible codes of every live detached window to codes, which may already hold
// entries.
void TFormVelquote::AppendPushVisibleCodes(std::vector<std::string>& codes) const {
    if (isMinimized())
        return; // the whole application is minimized with its main window
    for (TFormPush* form : PushForms()) {
        std::vector<std::string> visible = form->VisibleCodes();
        codes.insert(codes.end(), visible.begin(), visible.end());
    }
}

// Every detached window whose table uses the basket, compared without case, reloads its table, so
// rows that arrive after the load are shown. Windows using other baskets are left alone.
void TFormVelquote::PushBasketArrived(const std::string& basket) {
    for (TFormPush* form : PushForms())
        if (form->controller().has_table() && ContainsNoCase(form->controller().subsets(), basket))
            form->CaricaTabella(form->table_name());
}

// Acts only when the current tab is a table tab and DetachOffered() agrees. An out-of-range index
// or the alert tab does nothing.
void TFormVelquote::DetachCurrentTable() {
    const int current = tab_bar_ ? tab_bar_->currentIndex() : -1;
    if (current < 0 || static_cast<std::size_t>(current) >= tabs_.size() ||
        tabs_[static_cast<std::size_t>(current)].Kind != TTabKind::ttPush || !DetachOffered())
        return;
    DetachTable(tabs_[static_cast<std::size_t>(current)].Name);
}

void TFormVelquote::DeletePushTable(TFormPush* form) {
    const std::string name = form->table_name();
    // Non-modal: the deletion happens in the finished handler, which captures the name as it was
    // when asked.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Confermare"),
                                QStringLiteral("Eliminare la tabella \"%1\" ?").arg(FromCp(name)),
                                QMessageBox::Yes | QMessageBox::No, form);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("DeleteTableBox"));
    QPointer<TFormPush> target(form);
    connect(box, &QMessageBox::finished, this, [this, target, name](int result) {
        // Nothing happens if the user said no, if the window closed meanwhile, or if it now shows
        // another table (for example after a rename).
        if (result != QMessageBox::Yes || !target || target->table_name() != name)
            return;
        std::string error;
        // A failed removal shows the store's error over the window and leaves the table and the
        // window as they are.
        if (!table_store_->Remove(name, &error)) {
            auto* failed = new QMessageBox(QMessageBox::Critical, QStringLiteral("Errore"),
                                           FromCp(error), QMessageBox::Ok, target);
            failed->setAttribute(Qt::WA_DeleteOnClose);
            failed->open();
            return;
        }
        target->CloseDeleted(); // no save, and no tab comes back
    });
    box->open();
}

void TFormVelquote::RenamePushTable(TFormPush* form) {
    // The old name is captured when the dialog opens. The handler works only if the window still
    // shows that same table.
    const std::string old_name = form->table_name();
    auto* dialog = new QInputDialog(form);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("RenameTableDialog"));
    dialog->setWindowTitle(QStringLiteral("Modifica nome tabella"));
    dialog->setLabelText(QStringLiteral("Specificare il nuovo nome per la tabella:"));
    dialog->setTextValue(FromCp(old_name));
    QPointer<TFormPush> target(form);
    connect(dialog, &QInputDialog::textValueSelected, this,
            [this, target, old_name](const QString& text) {
                const std::string name = ToCp(text); // taken as typed
                // The same name, a closed window or a table that has changed meanwhile end the
                // handler without any change.
                if (!target || name == old_name || target->table_name() != old_name)
                    return;
                // A name that fails the check gets the check's own message, and the store is not
                // touched.
                if (!IsValidRenamedTableName(name)) {
                    Warn(target, FromCp(InvalidNameMessage(name)));
                    return;
                }
                // Saved first, so the file the store renames carries the latest edits.
                target->SalvaTabella();
                // Only Ok retitles the window. Exists and the two failure results leave the old
                // name in place and warn.
                switch (table_store_->Rename(old_name, name)) {
                case TableStore::RenameResult::Ok:
                    target->Retitle(name);
                    return;
                case TableStore::RenameResult::Exists:
                    Warn(target, QStringLiteral("Impossibile cambiare nome alla tabella \"%1\" in "
                                                "quanto esiste già una tabella con il nome \"%2\".")
                                     .arg(FromCp(old_name), FromCp(name)));
                    return;
                case TableStore::RenameResult::InvalidName:
                case TableStore::RenameResult::Failed:
                    Warn(target, QStringLiteral("Impossibile cambiare il nome alla tabella \"%1\". "
                                                "Il nuovo nome potrebbe non essere valido.")
                                     .arg(FromCp(old_name)));
                    return;
                }
            });
    dialog->open();
}

// Each live window closes through its exit path. The list and the last active window are then
// forgotten, so OnPushClosing finds nothing left to remove.
void TFormVelquote::ClosePushForms() {
    for (TFormPush* form : PushForms())
        form->CloseForExit();
    push_forms_.clear();
    last_active_push_ = nullptr;
}

void TFormVelquote::DestroyPushForms() {
    // Closed windows may still wait for their deferred deletion: they go now, while the quote
    // sink and the dispatcher they use still exist.
    push_forms_.clear();
    last_active_push_ = nullptr;
    // Only direct children of the main window are found. Each detached window was created with
    // this as its parent.
    const QList<TFormPush*> forms = findChildren<TFormPush*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(forms);
}

} // namespace velq
