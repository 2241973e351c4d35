// The watchlist side, detached tables: taking a table out of the strip into its own window,
// giving it back when that window closes, and the table commands that act on the last active one.
#include "base/ascii.h"
#include "frame/ui/tab_strip.h"
#include "qtext/cp1252_qstring.h"
#include "service/service_session.h"
#include "tables/ui/form_push.h"
#include "tables/ui/table_grid_view.h"
#include "tables/ui/table_workspace.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QWindow>
#include <algorithm>

namespace velq {

void TableWorkspace::SetUpPushForms() {
    // Table commands act on a detached window while it is the last one the user worked in;
    // coming back to the main window hands them back to the current table. Menus and dialogs
    // are windows of their own and change nothing.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window != nullptr && window == main_.Window()->windowHandle())
            last_active_push_ = nullptr;
    });
    // "&Sgancia questa pagina" joins the table commands; the command rules show it.
    QAction* detach = table_menu_->addAction(QStringLiteral("&Sgancia questa pagina"), this,
                                             [this] { DetachCurrentTable(); });
    detach->setObjectName(QStringLiteral("ActionSganciaPagina"));
    detach->setToolTip(QStringLiteral("Sgancia"));
    detach->setStatusTip(
        QStringLiteral("Visualizza il contenuto in una finestra separata e indipendente."));
    main_.RegisterCommand(Command::SganciaPagina, detach);
}

std::vector<TFormPush*> TableWorkspace::PushForms() const {
    std::vector<TFormPush*> forms;
    for (const QPointer<TFormPush>& form : push_forms_)
        if (form)
            forms.push_back(form.data());
    return forms;
}

TFormPush* TableWorkspace::FindPushForm(const std::string& name) const {
    for (TFormPush* form : PushForms())
        if (form->Controller().HasTable() && EqualsNoCase(form->TableName(), name))
            return form;
    return nullptr;
}

TFormPush* TableWorkspace::PushCommandTarget() const {
    TFormPush* form = qobject_cast<TFormPush*>(QApplication::activeWindow());
    if (!form)
        form = last_active_push_.data();
    return form && form->Controller().HasTable() ? form : nullptr;
}

bool TableWorkspace::DetachOffered() const {
    if (!main_.Session().Switches().detach_push)
        return false;
    return qobject_cast<TFormPush*>(QApplication::activeWindow()) == nullptr;
}

TFormPush* TableWorkspace::DetachTable(const std::string& name) {
    if (!table_store_ || !controller_ || !grid_view_ || !table_store_->PathFor(name))
        return nullptr;
    if (TFormPush* shown = FindPushForm(name)) {
        shown->activateWindow();
        return shown;
    }
    // The main grid lets go of the table (saved) before the window takes it.
    if (EqualsNoCase(controller_->TableName(), name))
        controller_->Unload();

    TFormPush::Setup setup;
    setup.port = setup_.port;
    setup.subsets = &subset_cache_;
    setup.store = table_store_.get();
    setup.catalogue = &catalogue_;
    setup.quotes = setup_.quotes;
    setup.kiosk = main_.Session().Switches().kiosk;
    // A detached window's edits on a locked terminal would outlive the reset a supervisor expects.
    setup.save_allowed = main_.SavesAllowed();
    auto* form = new TFormPush(setup, main_.Window());
    form->setAttribute(Qt::WA_DeleteOnClose);
    push_forms_.emplace_back(form);
    connect(form, &TFormPush::activated, this, [this](TFormPush* f) { last_active_push_ = f; });
    connect(form, &TFormPush::closing, this, &TableWorkspace::OnPushClosing);
    connect(form, &TFormPush::statusMessage, this,
            [this](const QString& text) { main_.StatusMessage(text.toStdString(), false); });
    connect(form, &TFormPush::errorRaised, this,
            [this](const QString& text) { main_.ShowException(text.toStdString()); });
    connect(form, &TFormPush::activeSetResetWanted, this, [this] { main_.ResetActiveSet(false); });
    connect(form, &TFormPush::openChartRequested, this, [this, form](const std::string& code) {
        const TableRows& rows = form->Controller().Rows();
        const std::span<const int> found = rows.Find(code);
        emit chartRequested(code,
                            found.empty() ? std::string() : rows.at(found.front()).description);
    });
    connect(form, &TFormPush::contextMenuRequested, this, [this](TFormPush* f, const QPoint& at) {
        // The table menu, for this window's table.
        last_active_push_ = f;
        ShowTableMenu(at);
    });
    // The commands follow the window's selection.
    connect(form->Grid().selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { main_.UpdateCommands(); });
    // Shown first: the snapshot after loading asks for the rows on screen.
    form->show();
    form->CaricaTabella(name);
    last_active_push_ = form;

    main_.Strip().Remove(main_.Strip().Find(name, TTabKind::ttPush));
    main_.ResetActiveSet(true);
    main_.UpdateCommands();
    emit destinationsChanged();
    return form;
}

bool TableWorkspace::ReturnTableTab(const std::string& name) {
    if (name.empty() || main_.Strip().Find(name, TTabKind::ttPush) >= 0)
        return false;
    TTab tab;
    tab.Kind = TTabKind::ttPush;
    tab.Name = name;
    main_.Strip().Add(tab); // inserting never changes which table is shown
    return true;
}

void TableWorkspace::OnPushClosing(TFormPush* form, const std::string& name) {
    std::erase_if(push_forms_, [form](const QPointer<TFormPush>& f) { return !f || f == form; });
    if (last_active_push_ == form)
        last_active_push_ = nullptr;
    ReturnTableTab(name);
    main_.ResetActiveSet(false);
    main_.UpdateCommands();
    emit destinationsChanged();
}

void TableWorkspace::AppendPushVisibleCodes(std::vector<std::string>& codes) const {
    if (main_.Window()->isMinimized())
        return; // the whole application is minimized with its main window
    for (TFormPush* form : PushForms()) {
        std::vector<std::string> visible = form->VisibleCodes();
        codes.insert(codes.end(), visible.begin(), visible.end());
    }
}

void TableWorkspace::PushBasketArrived(const std::string& basket) {
    for (TFormPush* form : PushForms())
        if (form->Controller().HasTable() && ContainsNoCase(form->Controller().Subsets(), basket))
            form->CaricaTabella(form->TableName());
}

void TableWorkspace::DetachCurrentTable() {
    const TTab* tab = main_.Strip().CurrentTab();
    if (tab == nullptr || tab->Kind != TTabKind::ttPush || !DetachOffered())
        return;
    DetachTable(std::string(tab->Name));
}

void TableWorkspace::DeletePushTable(TFormPush* form) {
    const std::string name = form->TableName();
    QPointer<TFormPush> target(form);
    ConfirmDeleteTable(form, name, [this, target, name] {
        if (!target || target->TableName() != name || !RemoveStoredTable(target, name))
            return;
        target->CloseDeleted(); // no save, and no tab comes back
    });
}

void TableWorkspace::RenamePushTable(TFormPush* form) {
    const std::string old_name = form->TableName();
    QPointer<TFormPush> target(form);
    AskNewTableName(form, old_name, [this, target, old_name](const std::string& name) {
        if (!target || target->TableName() != old_name)
            return;
        target->SalvaTabella();
        if (RenameStoredTable(target, old_name, name))
            target->Retitle(name);
    });
}

void TableWorkspace::DestroyPushForms() {
    // Closed windows may still wait for their deferred deletion: they go now, while the quote
    // sink and the dispatcher they use still exist.
    push_forms_.clear();
    last_active_push_ = nullptr;
    const QList<TFormPush*> forms =
        main_.Window()->findChildren<TFormPush*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(forms);
}

} // namespace velq
