/*
 * Connects the alert machinery to the main window. It holds the `AlertCentre`, which owns the book
 * and receives quotes and server lines, plus the list model and view, the edit dialog, the desktop
 * notifier, the hook that runs a program, and a repeating beep. `OpenForUser` loads the book and
 * the preferences once per user directory when the session comes online. Each command opens the
 * single dialog or changes the book, then refreshes the model and asks the centre to save. When
 * alerts fire, `OnFired` refreshes their rows, notifies, beeps and starts the repeating alarm. The
 * alarm stops on "Silenziamento" or once no alert in the book is fired.
 */
#include "alerts/ui/alert_workspace.h"

#include "alerts/ui/alert_dialog.h"
#include "alerts/ui/alert_list_model.h"
#include "alerts/ui/alert_list_view.h"
#include "alerts/ui/desktop_notifier.h"
#include "base/cp1252.h"
#include "base/ini_file.h"
#include "frame/ui/tab_strip.h"
#include "qtext/cp1252_qstring.h"
#include "quotes/last_quotes.h"
#include "quotes/quote_sink_list.h"
#include "service/service_session.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <chrono>
#include <filesystem>

namespace velq {

namespace {
// A monotonic millisecond count, handed to the hook as its clock so that wall-clock changes do not
// affect it.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

AlertCentre::Setup CentreSetup(const AlertWorkspace::Setup& s, MainWindowPort& main) {
    AlertCentre::Setup c;
    c.send = s.send;
    // The status callback captures `main` by reference, so the main window must outlive the
    // centre.
    c.status = [&main](const std::string& text) { main.StatusMessage(Cp1252ToUtf8(text), false); };
    c.log = s.log;
    c.style = s.style;
    c.mail_domain = s.mail_domain;
    return c;
}
} // namespace

AlertWorkspace::AlertWorkspace(MainWindowPort& main, Setup setup)
    : main_(main), setup_(std::move(setup)), centre_(CentreSetup(setup_, main)),
      hook_([this](const std::string& r) { centre_.LogDelivery(r); }, SteadyMs) {
    if (setup_.quotes != nullptr)
        setup_.quotes->Add(&centre_.Sink());
    // Editing remarks in place only asks for a save; the centre decides when to write.
    model_ = std::make_unique<AlertListModel>(centre_.Book(), setup_.style,
                                              [this] { centre_.RequestSave(); });
    view_ = new AlertListView(*model_, main_.Strip().Pages());
    main_.Strip().SetPage(TTabKind::ttAlert, view_);
    // A notifier failure is logged as a warning and also recorded in the centre's delivery log.
    notifier_ = new DesktopNotifier(
        QDBusConnection::sessionBus(),
        [this](const QString& why) {
            Log("WARNING", why.toStdString());
            centre_.LogDelivery(why.toStdString());
        },
        this);
    connect(notifier_, &DesktopNotifier::shown, this, [this](const QString& summary) {
        centre_.LogDelivery("desktop notification shown: " + summary.toStdString());
    });
    connect(notifier_, &DesktopNotifier::activated, this, [this] {
        BringToFront();
        ShowAlertTab();
    });
    // Once started, the alarm beeps every `kAlarmRepeatMs` until `Silenzia` stops it; `beeps_`
    // counts every beep, including the first one in `OnFired`.
    alarm_.setInterval(kAlarmRepeatMs);
    connect(&alarm_, &QTimer::timeout, this, [this] {
        QApplication::beep();
        ++beeps_;
    });
    connect(&centre_, &AlertCentre::alertsFired, this, &AlertWorkspace::OnFired);
    connect(view_, &AlertListView::editRequested, this, &AlertWorkspace::ModificaAlert);
    connect(view_, &AlertListView::deleteRequested, this,
            [this] { EliminaAlert(view_->SelectedIds()); });
    connect(view_, &AlertListView::contextMenuRequested, this, &AlertWorkspace::ShowMenu);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { main_.UpdateCommands(); });
    BuildCommands();
    // The book's instrument codes are added to the list of watched codes.
    main_.AddCodeSource(CodeInterest::Watched, [this](std::vector<std::string>& codes) {
        centre_.Book().AppendCodes(codes);
    });
}

AlertWorkspace::~AlertWorkspace() {
    if (setup_.quotes != nullptr)
        setup_.quotes->Remove(&centre_.Sink());
}

AlertDialog* AlertWorkspace::Dialog() const {
    return dialog_;
}

void AlertWorkspace::BuildCommands() {
    QMenu* tabella = main_.Menu(MenuSlot::Tabella);
    QAction* set =
        tabella->addAction(QStringLiteral("&Imposta Alert"), this, [this] { ImpostaAlert(); });
    set->setObjectName(QStringLiteral("ActionImpostaAlert"));
    main_.RegisterCommand(Command::ImpostaAlert, set);
    // `silence_` is one action shared by the Tabella menu and the context menu, so both always
    // show the same enabled state.
    silence_ = tabella->addAction(QStringLiteral("Silen&ziamento allarme in corso"), this,
                                  [this] { Silenzia(); });
    silence_->setObjectName(QStringLiteral("ActionSilenzia"));
    silence_->setEnabled(false);

    menu_ = new QMenu(view_);
    edit_ = menu_->addAction(QStringLiteral("&Modifica questo allarme"), this, [this] {
        const auto ids = view_->SelectedIds();
        if (ids.size() == 1)
            ModificaAlert(ids.front());
    });
    toggle_ = menu_->addAction(QStringLiteral("Abilitare o Disabilitare"), this,
                               [this] { AbilitaDisabilita(view_->SelectedIds()); });
    delete_ = menu_->addAction(QStringLiteral("Elimina"), this,
                               [this] { EliminaAlert(view_->SelectedIds()); });
    delete_->setShortcut(QKeySequence::Delete);
    delete_->setShortcutContext(Qt::WidgetShortcut); // the list's key handles it
    menu_->addSeparator();
    menu_->addAction(silence_);
}

void AlertWorkspace::ShowMenu(const QPoint& global_pos) {
    // Items are enabled by how many rows are selected: edit for exactly one, toggle and delete for
    // one or more.
    const std::size_t selected = view_->SelectedIds().size();
    edit_->setEnabled(selected == 1);
    toggle_->setEnabled(selected >= 1);
    delete_->setEnabled(selected >= 1);
    menu_->popup(global_pos);
}

void AlertWorkspace::Log(const std::string& kind, const std::string& text) const {
    if (setup_.log)
        setup_.log(kind, text);
}

bool AlertWorkspace::Restricted() const {
    return main_.Locked();
}

void AlertWorkspace::LockChanged(bool locked) {
    if (locked)
        centre_.SaveNow(); // what the supervisor changed is kept before the terminal locks
    // The permission to save is read again from the main window at each lock change.
    centre_.SetSavesAllowed(main_.SavesAllowed());
}

// ---- the user's alerts ---------------------------------------------------------------

void AlertWorkspace::SessionStateChanged(bool online) {
    // The centre is told first; the user's alerts are opened only when the session comes online.
    centre_.SessionStateChanged(online);
    if (online)
        OpenForUser();
}

void AlertWorkspace::OpenForUser() {
    const std::string user_dir = main_.UserDir();
    // The save permission is refreshed on every call, even when the early return below skips
    // reopening.
    centre_.SetSavesAllowed(main_.SavesAllowed());
    // Reconnecting as the same user directory does not reload the book or the preferences.
    if (user_dir.empty() || user_dir == opened_for_)
        return;
    opened_for_ = user_dir;
    std::string message;
    const SessionConfig& config = main_.Session().Config();
    // Errors are returned in `message` and shown only after the preferences are loaded, so a
    // failed open still leaves usable settings.
    centre_.Open(user_dir, config.user_id, config.login_domain, message);
    model_->Reload();
    IniFile ini;
    // A missing or unreadable file is ignored, and the defaults apply: notifications on, 6 runs a
    // minute overall, 2 per alert.
    IniFile::Load(UserSettingsFile(), ini, nullptr);
    preferences_.desktop_notifications = ini.ReadBool("Alert", "NotificheDesktop", true);
    preferences_.hook.program = ini.ReadString("Alert", "Programma");
    preferences_.hook.per_minute =
        static_cast<int>(ini.ReadInteger("Alert", "ProgrammaAlMinuto", 6));
    preferences_.hook.per_alert_per_minute =
        static_cast<int>(ini.ReadInteger("Alert", "ProgrammaPerAlert", 2));
    notifier_->SetEnabled(preferences_.desktop_notifications);
    hook_.SetSettings(preferences_.hook);
    if (!message.empty()) {
        auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Errore"),
                                    FromCp(message), QMessageBox::Ok, main_.Window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    main_.ResetActiveSet(false);
}

std::string AlertWorkspace::UserSettingsFile() const {
    const std::string dir = main_.UserDir();
    // An empty result means no user directory, and callers then skip the file.
    return dir.empty() ? std::string() : dir + "/settings.ini";
}

std::string AlertWorkspace::ReadAlertDest() const {
    IniFile ini;
    if (UserSettingsFile().empty() || !IniFile::Load(UserSettingsFile(), ini, nullptr))
        return {};
    return ini.ReadString("Main", "AlertDest");
}

void AlertWorkspace::WriteAlertDest(const std::string& address) {
    // An empty address is never written, so the last remembered address stays; an unchanged
    // address is not saved again.
    if (UserSettingsFile().empty() || address.empty())
        return;
    IniFile ini;
    std::string error;
    if (!IniFile::Load(UserSettingsFile(), ini, &error)) {
        Log("ERR", "settings.ini not read: " + error);
        return;
    }
    if (ini.ReadString("Main", "AlertDest") == address)
        return;
    ini.WriteString("Main", "AlertDest", address);
    if (!ini.Save(UserSettingsFile(), &error))
        Log("ERR", "settings.ini not saved: " + error);
}

AlertPreferencesPage* AlertWorkspace::MakePreferencesPage(QWidget* parent) {
    return new AlertPreferencesPage(preferences_, hook_, parent);
}

void AlertWorkspace::ApplyPreferences(const AlertPreferences& p) {
    // The new settings take effect even if the file cannot be read or saved.
    preferences_ = p;
    notifier_->SetEnabled(p.desktop_notifications);
    hook_.SetSettings(p.hook);
    if (UserSettingsFile().empty())
        return;
    IniFile ini;
    std::string error;
    if (!IniFile::Load(UserSettingsFile(), ini, &error)) {
        Log("ERR", "settings.ini not read: " + error);
        return;
    }
    ini.WriteBool("Alert", "NotificheDesktop", p.desktop_notifications);
    ini.WriteString("Alert", "Programma", p.hook.program);
    ini.WriteInteger("Alert", "ProgrammaAlMinuto", p.hook.per_minute);
    ini.WriteInteger("Alert", "ProgrammaPerAlert", p.hook.per_alert_per_minute);
    if (!ini.Save(UserSettingsFile(), &error))
        Log("ERR", "settings.ini not saved: " + error);
}

// ---- commands ------------------------------------------------------------------------

void AlertWorkspace::ImpostaAlert() {
    std::string code, description;
    // Nothing happens when offline, when no user directory is open, or when no current instrument
    // is provided.
    if (main_.Session().State() != SessionState::Online || main_.UserDir().empty() ||
        !setup_.current_instrument || !setup_.current_instrument(code, description))
        return;
    const LastQuote* q = setup_.last_quote ? setup_.last_quote(code) : nullptr;
    // Without a quote the last price is 0, so both limits start at 0.
    NuovoAlert(code, centre_.Sink().IsinOf(code), q != nullptr ? q->last : 0, description);
}

void AlertWorkspace::NuovoAlert(const std::string& code, const std::string& isin, double last_price,
                                const std::string& description) {
    TDatiAlert a;
    a.Codice = code;
    a.Isin = isin;
    a.Descrizione = description;
    a.Parametro = kParamLast;
    // The limits start 5% either side of the last price: with a last price of 100, the minimum is
    // 95 and the maximum 105.
    a.Minimo = last_price * 0.95;
    a.Massimo = last_price * 1.05;
    a.Segnalazione = kSignalBeep;
    a.Stato = kStateWaiting;
    // The address field is prefilled with the address remembered from the last accepted alert.
    a.Email = ReadAlertDest();
    OpenDialog(a, [this](const TDatiAlert& result) {
        // The alert is added to the book only after the dialog is accepted; cancelling adds
        // nothing.
        if (!Restricted())
            ShowAlertTab();
        const AlertBook::Id id = centre_.Book().Add(result);
        model_->Reload();
        view_->SelectId(id);
        centre_.RequestSave();
        WriteAlertDest(result.Email);
        main_.ResetActiveSet(false);
    });
}

void AlertWorkspace::ModificaAlert(AlertBook::Id id) {
    const TDatiAlert* a = centre_.Book().Find(id);
    if (a == nullptr)
        return;
    OpenDialog(*a, [this, id](const TDatiAlert& result) {
        // `Update` fails if the alert was deleted while the dialog was open, and then nothing is
        // saved.
        if (!centre_.Book().Update(id, result))
            return; // deleted meanwhile
        model_->Refresh(id);
        centre_.RequestSave();
        WriteAlertDest(result.Email);
        // Accepting the dialog resets a fired alert's state, so the alarm may no longer be needed.
        StopAlarmIfNoneFired();
    });
}

void AlertWorkspace::OpenDialog(const TDatiAlert& alert,
                                std::function<void(const TDatiAlert&)> accepted) {
    // Only one dialog exists at a time; a second request raises the open one and drops its own
    // callback.
    if (dialog_) {
        dialog_->raise();
        return;
    }
    auto* dialog = new AlertDialog(alert, setup_.style, main_.Window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    connect(dialog, &QDialog::accepted, this,
            [dialog, accepted = std::move(accepted)] { accepted(dialog->Result()); });
    dialog->open();
}

void AlertWorkspace::AbilitaDisabilita(const std::vector<AlertBook::Id>& ids) {
    for (const AlertBook::Id id : ids) {
        const TDatiAlert* a = centre_.Book().Find(id);
        if (a == nullptr)
            continue;
        TDatiAlert changed = *a;
        // A disabled alert becomes waiting, and an alert in any other state (waiting or fired)
        // becomes disabled.
        changed.Stato = changed.Stato == kStateDisabled ? kStateWaiting : kStateDisabled;
        centre_.Book().Update(id, changed);
        model_->Refresh(id);
    }
    // The save and the alarm check run once after all the ids have been handled.
    centre_.RequestSave();
    StopAlarmIfNoneFired();
}

void AlertWorkspace::EliminaAlert(const std::vector<AlertBook::Id>& ids, bool confirmed) {
    if (ids.empty())
        return;
    // Deletion takes two steps: the first call asks the question, and "Yes" calls this method
    // again with `confirmed` set.
    if (!confirmed) {
        const TDatiAlert* first = centre_.Book().Find(ids.front());
        // One alert that can be found is named by its description; otherwise the question gives
        // the count.
        const QString question =
            ids.size() == 1 && first != nullptr
                ? QStringLiteral("Eliminare l'Alert per \"%1\" ?").arg(FromCp(first->Descrizione))
                : QStringLiteral("Eliminare i %1 Alert selezionati?").arg(ids.size());
        auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Conferma"), question,
                                    QMessageBox::Yes | QMessageBox::No, main_.Window());
        box->setObjectName(QStringLiteral("ConfirmDeleteAlert"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The ids are copied into the lambda, so a selection change while the box is open does not
        // change what is deleted.
        connect(box, &QMessageBox::finished, this, [this, ids](int result) {
            if (result == QMessageBox::Yes)
                EliminaAlert(ids, true);
        });
        box->open();
        return;
    }
    for (const AlertBook::Id id : ids)
        centre_.Book().Remove(id);
    // Rows were removed, so the whole model is reset rather than refreshed row by row.
    model_->Reload();
    StopAlarmIfNoneFired();
    centre_.RequestSave();
    main_.UpdateCommands();
}

void AlertWorkspace::Silenzia() {
    alarm_.stop();
    silence_->setEnabled(false);
}

void AlertWorkspace::StopAlarmIfNoneFired() {
    // The alarm is silenced only when no alert left in the book is in the fired state.
    if (!centre_.Book().AnyFired())
        Silenzia();
}

void AlertWorkspace::SendPendingMail() {
    // The centre is told whether the session is online when it is asked to send the pending mail.
    centre_.InviaMailAlert(main_.Session().State() == SessionState::Online);
}

// ---- firing --------------------------------------------------------------------------

void AlertWorkspace::OnFired(const std::vector<AlertBook::Id>& ids) {
    // Ids no longer in the book are skipped. `last` is the last id found, and one fired alert with
    // the beep bit is enough to beep, start the alarm once and enable "Silenziamento".
    bool beep = false;
    AlertBook::Id last = 0;
    for (const AlertBook::Id id : ids) {
        const TDatiAlert* a = centre_.Book().Find(id);
        if (a == nullptr)
            continue;
        model_->Refresh(id);
        last = id;
        beep |= (a->Segnalazione & kSignalBeep) != 0;
        Notify(*a);
    }
    // None of the ids was found in the book, so there is nothing to show.
    if (last == 0)
        return;
    if (beep) {
        BringToFront();
        QApplication::beep();
        ++beeps_;
        centre_.LogDelivery("beep");
        alarm_.start();
        silence_->setEnabled(true);
    }
    if (!Restricted())
        ShowAlertTab();
    view_->ShowId(last); // unselected, so its red state shows
}

void AlertWorkspace::Notify(const TDatiAlert& a) {
    if (a.Segnalazione == 0)
        return; // "nessuna segnalazione": the list alone tells
    const std::string condition = Cp1252ToUtf8(ConditionText(a, setup_.style));
    // A news alert shows its news text; any other alert shows the value it fired at, formatted
    // with the number style.
    const std::string value = Cp1252ToUtf8(
        a.IsNews() ? a.Notizia : FormatAlertNumber(a.ValoreScatto, 6, 1, setup_.style));
    if (preferences_.desktop_notifications) {
        notifier_->Notify(QStringLiteral("Alert su ") + FromCp(a.Descrizione),
                          QString::fromStdString(condition + "\n" + value));
    }
    const std::string time = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
    // The first argument joins the code and the parameter number: code "ABC" with parameter 1
    // gives "ABC|1".
    hook_.Run(a.Codice + "|" + std::to_string(a.Parametro), a, condition, value, time);
}

void AlertWorkspace::ShowAlertTab() {
    // A negative result means the alert tab is not in the strip.
    const int tab = main_.Strip().Find("*", TTabKind::ttAlert);
    if (tab >= 0 && main_.Strip().Current() != tab)
        main_.Strip().Select(tab); // the tab change saves the table shown before
}

void AlertWorkspace::BringToFront() {
    QWidget* window = main_.Window();
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    // Where the compositor refuses the focus, the task bar entry asks for attention.
    QApplication::alert(window);
}

// ---- the main window's questions -----------------------------------------------------

bool AlertWorkspace::HandleServerLine(ServerLineKind kind, std::string_view line) {
    // The line is passed on to the centre, and its answer is returned unchanged.
    return centre_.HandleServerLine(kind, line);
}

void AlertWorkspace::CollectCommandFacts(CommandFacts& facts) const {
    // The selection count is reported only while the alert tab is the current context.
    if (facts.tab == TabContext::Alert)
        facts.alert_selected = static_cast<int>(view_->SelectedIds().size());
}

void AlertWorkspace::CloseForExit() {
    // The alarm is stopped and the book saved at once, without waiting for a requested save.
    alarm_.stop();
    centre_.SaveNow();
}

} // namespace velq
