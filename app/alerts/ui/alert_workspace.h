#pragma once
// The alert side of the main window: the list in the alert tab, the "Impostazione Alert"
// dialog, the alert commands, the beep that repeats until silenced (TimerAllarmi), desktop
// notifications, the user's program, and the codes of armed alerts in the active set. The
// alerts themselves (book, file, mails) are the AlertCentre's.
#include "alerts/alert_centre.h"
#include "alerts/alert_hook.h"
#include "alerts/ui/alert_preferences_page.h"
#include "frame/ui/main_window_port.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace velq {

class AlertDialog;
class AlertListModel;
class AlertListView;
class DesktopNotifier;
class QuoteSinkList;
struct LastQuote;

class AlertWorkspace final : public QObject, public Workspace {
    Q_OBJECT
public:
    static constexpr int kAlarmRepeatMs = 10000;

    struct Setup {
        QuoteSinkList* quotes = nullptr; // the session's quote consumers (not owned)
        std::function<void(std::string_view line)> send;
        // The instrument of the single selected row of the main grid.
        std::function<bool(std::string& code, std::string& description)> current_instrument;
        std::function<const LastQuote*(std::string_view code)> last_quote;
        std::function<void(const std::string& kind, const std::string& text)> log;
        AlertNumberStyle style;
        std::string mail_domain = "alert.velquote.invalid";
    };

    AlertWorkspace(MainWindowPort& main, Setup setup);
    ~AlertWorkspace() override;

    AlertCentre& Centre() { return centre_; }
    AlertListView* List() const { return view_; }
    AlertListModel& Model() { return *model_; }
    DesktopNotifier& Notifier() { return *notifier_; }
    AlertHook& Hook() { return hook_; }
    // The dialog open now, if any.
    AlertDialog* Dialog() const;
    bool AlarmRunning() const { return alarm_.isActive(); }
    int Beeps() const { return beeps_; }

    // "&Imposta Alert" on the selected row of the main grid.
    void ImpostaAlert();
    // The dialog for a new alert of an instrument (its limits 5 % around `last_price`).
    void NuovoAlert(const std::string& code, const std::string& isin, double last_price,
                    const std::string& description);
    void ModificaAlert(AlertBook::Id id);
    void AbilitaDisabilita(const std::vector<AlertBook::Id>& ids);
    // Asks first; `confirmed` tests can skip the question.
    void EliminaAlert(const std::vector<AlertBook::Id>& ids, bool confirmed = false);
    void Silenzia();
    // InviaMailAlert: the session's 2 s tick.
    void SendPendingMail();

    // The preferences: a page for the dialog, and its values once accepted.
    AlertPreferencesPage* MakePreferencesPage(QWidget* parent);
    void ApplyPreferences(const AlertPreferences& preferences);
    const AlertPreferences& Preferences() const { return preferences_; }

    // Workspace
    void SessionStateChanged(bool online) override;
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override;
    void CollectCommandFacts(CommandFacts& facts) const override;
    void LockChanged(bool locked) override;
    void CloseForExit() override;

private:
    void OpenForUser();
    void BuildCommands();
    void ShowMenu(const QPoint& global_pos);
    void OnFired(const std::vector<AlertBook::Id>& ids);
    void Notify(const TDatiAlert& alert);
    void ShowAlertTab();
    void BringToFront();
    void StopAlarmIfNoneFired();
    void OpenDialog(const TDatiAlert& alert, std::function<void(const TDatiAlert&)> accepted);
    std::string UserSettingsFile() const;
    std::string ReadAlertDest() const;
    void WriteAlertDest(const std::string& address);
    void Log(const std::string& kind, const std::string& text) const;
    bool Restricted() const;

    MainWindowPort& main_;
    Setup setup_;
    AlertCentre centre_;
    AlertHook hook_;
    std::unique_ptr<AlertListModel> model_;
    AlertListView* view_ = nullptr;
    DesktopNotifier* notifier_ = nullptr;
    QPointer<AlertDialog> dialog_;
    QTimer alarm_; // TimerAllarmi
    int beeps_ = 0;
    std::string opened_for_; // user folder the list was read from
    AlertPreferences preferences_;
    QMenu* menu_ = nullptr;
    QAction* edit_ = nullptr;
    QAction* toggle_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* silence_ = nullptr;
};

} // namespace velq
