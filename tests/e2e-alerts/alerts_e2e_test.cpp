// Alerts of the main window against velqsim (offscreen): a trade above an alert's maximum fires
// it, the mail goes out and is answered, the list is saved; a headline fires a news alert; a
// refused mail says why; a mail in flight when the link drops goes out after the reconnect; a
// notification server on a private session bus hears the alert.
#include "../e2e/main_window_fixture.h"
#include "../e2e/spin_until.h"
#include "alerts/alert_file.h"
#include "alerts/alert_limit_text.h"
#include "alerts/ui/alert_dialog.h"
#include "alerts/ui/desktop_notifier.h"
#include "base/base64.h"
#include "base/ini_file.h"
#include "quotes/last_quotes.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_file.h"
#include "tables/ui/table_grid_view.h"

#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

// velqsim with its control port, quiet (no random quotes, no headlines of its own).
class AlertSim : public VelqsimProcess {
public:
    // A simulator started with the quiet arguments, so the only quotes and headlines are the ones
    // the test asks for.
    AlertSim() : VelqsimProcess(QuietSimArguments()) {}

    // One command, its answer line.
    std::string Control(const std::string& command) {
        // Sends one line on the simulator's control port and returns its answer as a std::string.
        return VelqsimProcess::Control(QByteArray::fromStdString(command)).toStdString();
    }

    // A trade once the service has taken the client's subscription (the client's active set
    // changes when its line leaves, the service's a moment later).
    std::string Trade(const std::string& code, const std::string& price) {
        // The trade is repeated for up to 5000 ms until the answer reports one recipient. The last
        // answer is returned either way, so callers see a failed trade as an answer that does not
        // end in sent=1.
        std::string answer;
        SpinUntil(
            [&] {
                answer = Control("trade " + code + " " + price);
                return answer.ends_with("sent=1");
            },
            5000);
        return answer;
    }

    struct Mail {
        std::string to, subject, body;
    };
    // The answer is split on spaces and its first two words are skipped. Each later word holds
    // recipient, subject and body, each base64 encoded and joined by ':'. A word without exactly
    // three parts is dropped, and a part that does not decode reads "?".
    std::vector<Mail> Mails() {
        std::vector<Mail> mails;
        const QList<QByteArray> parts = QByteArray::fromStdString(Control("mails")).split(' ');
        for (int i = 2; i < parts.size(); ++i) {
            const QList<QByteArray> f = parts[i].split(':');
            if (f.size() == 3)
                mails.push_back({Base64Decode(f[0].toStdString()).value_or("?"),
                                 Base64Decode(f[1].toStdString()).value_or("?"),
                                 Base64Decode(f[2].toStdString()).value_or("?")});
        }
        return mails;
    }
};

// The main window logged in as the demo user, with `alerts` in its alert file from the start.
struct AlertWindow {
    // The settings point the client at the simulator, and the alert file is written before Start
    // so the window loads it at startup. Once ok is false the later && steps are skipped, but the
    // form is still built and started with whatever options it has.
    AlertWindow(AlertSim& sim, const std::vector<TDatiAlert>& alerts) {
        GuiApp();
        ok = WriteSimSettings(dir.path(), sim.AccessPort()) &&
             QDir().mkpath(dir.path() + "/demo/tabelle") && SalvaAlert(Tabelle(), alerts, nullptr);
        TFormVelquote::Options o;
        std::string why;
        ok = ok && DemoOptions(dir.path(), "/nonexistent/", o, why);
        form = std::make_unique<TFormVelquote>(std::move(o));
        form->Start();
        // Waits up to 20 s for the session's startup and for the alert book to hold every alert
        // passed in.
        ok = ok && SpinUntil(
                       [&] {
                           return form->Session().StartupDone() &&
                                  form->Alerts().Centre().Book().size() == alerts.size();
                       },
                       20000);
    }
    std::filesystem::path Tabelle() const { return dir.path().toStdString() + "/demo/tabelle"; }
    const TDatiAlert& Alert(std::size_t i) { return form->Alerts().Centre().Book().At(i); }
    // True when the code is in the client's active set, which is the set of codes it asks quotes
    // for.
    bool Subscribed(const std::string& code) {
        const auto& set = form->ActiveSet().State().active_set;
        return std::find(set.begin(), set.end(), code) != set.end();
    }

    // dir is declared before form, so the window is destroyed before the temporary folder is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<TFormVelquote> form;
    bool ok = false;
};

TDatiAlert PriceAlert(const char* code, const char* description) {
    TDatiAlert a;
    a.Codice = code;
    a.Descrizione = description;
    // With the maximum far above any simulated price, the alert fires only on the trades the test
    // sends.
    a.Massimo = 1000000; // far above any price of the simulated market
    a.Segnalazione = kSignalBeep | kSignalMail;
    a.Email = "mario.rossi@esempio.it";
    // The note mixes markup characters so the saved file must keep them intact; the reloaded alert
    // is compared with the same text.
    a.Annotazioni = "vendere ]]> & <subito>";
    return a;
}

TEST(AlertsEndToEnd, TradeAndHeadlineFireMailsGoOutAndTheListIsSaved) {
    // No desktop bus here: the alert must fire all the same.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    AlertSim sim;
    ASSERT_TRUE(sim.Ready());
    // The headline command's answer carries "isin=" followed by the 12-character ISIN of the
    // instrument. The news alert needs that ISIN to match the headline.
    const std::string headline_answer = sim.Control("headline 11_ALTA");
    const std::size_t isin_at = headline_answer.find("isin=");
    ASSERT_NE(isin_at, std::string::npos) << headline_answer;
    const std::string isin = headline_answer.substr(isin_at + 5, 12);
    TDatiAlert news;
    news.Codice = "11_ALTA";
    news.Isin = isin;
    news.Descrizione = "Alta Industrie";
    news.Parametro = kParamNews;
    news.Segnalazione = kSignalBeep;
    AlertWindow w(sim, {PriceAlert("11_ALCOF", "Alcofer Energia"), news});
    ASSERT_TRUE(w.ok);
    ASSERT_TRUE(SpinUntil([&] { return w.Subscribed("11_ALCOF"); }, 10000))
        << "an armed alert's code joins the active set";
    EXPECT_FALSE(w.Subscribed("11_ALTA")) << "news alerts need no quotes";

    // 2000000 is above the alert's maximum of 1000000, so this trade fires the price alert.
    EXPECT_EQ(sim.Trade("11_ALCOF", "2000000"), "OK trade 11_ALCOF sent=1");
    ASSERT_TRUE(SpinUntil([&] { return w.Alert(0).Stato == kStateFired; }, 10000));
    EXPECT_EQ(w.Alert(0).ValoreScatto, 2000000);
    EXPECT_EQ(w.form->CurrentTabIndex(), 0) << "the alert tab is shown";
    EXPECT_TRUE(w.form->Alerts().AlarmRunning());
    ASSERT_TRUE(
        SpinUntil([&] { return w.form->MessagePanelText().contains("Inviato alert a"); }, 10000));
    EXPECT_EQ(w.form->MessagePanelText().trimmed(),
              QStringLiteral("Inviato alert a mario.rossi@esempio.it"));
    auto mails = sim.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, "mario.rossi@esempio.it");
    EXPECT_EQ(mails[0].subject, "Alert su Alcofer Energia");
    // The body uses CRLF line ends and '.' as the thousands separator, and ends with the note text
    // unchanged.
    EXPECT_EQ(mails[0].body, "E' stata rilevata la seguente condizione di alert:\r\n"
                             "Alert su Alcofer Energia, Ultimo Prezzo 2.000.000\r\n"
                             "Note: vendere ]]> & <subito>.");
    ASSERT_TRUE(SpinUntil(
        [&] {
            // The file is reloaded until the save has happened. The fired alert comes back
            // disabled, with its note intact.
            const AlertLoadResult saved = CaricaAlert(w.Tabelle());
            return saved.alerts.size() == 2 && saved.alerts[0].Stato == kStateDisabled &&
                   saved.alerts[0].Annotazioni == "vendere ]]> & <subito>";
        },
        5000))
        << "the fired alert is saved (and comes back disabled)";

    // A headline about the instrument fires the news alert.
    EXPECT_NE(sim.Control("headline 11_ALTA Nuovo piano industriale").find("sent=1"),
              std::string::npos);
    ASSERT_TRUE(SpinUntil([&] { return w.Alert(1).Stato == kStateFired; }, 10000));
    EXPECT_EQ(w.Alert(1).Notizia, "Nuovo piano industriale");

    // The service refuses the next mail: the status says why, the mail is not sent again.
    sim.Control("fault smtp=error");
    // Each call moves the alert one state along, from fired to disabled and from disabled to
    // armed, so two calls are needed to arm it again.
    w.form->Alerts().AbilitaDisabilita({w.form->Alerts().Centre().Book().IdAt(0)}); // fired -> off
    w.form->Alerts().AbilitaDisabilita({w.form->Alerts().Centre().Book().IdAt(0)}); // off -> armed
    EXPECT_EQ(w.Alert(0).Stato, kStateWaiting);
    ASSERT_TRUE(SpinUntil([&] { return w.Subscribed("11_ALCOF"); }, 10000)) << "armed again";
    // A second price above the maximum fires the re-armed alert. Its mail is then refused.
    EXPECT_EQ(sim.Trade("11_ALCOF", "2100000"), "OK trade 11_ALCOF sent=1");
    ASSERT_TRUE(SpinUntil(
        [&] { return w.form->MessagePanelText().contains("Alert: mancato invio a"); }, 10000));
    EXPECT_EQ(w.form->MessagePanelText().trimmed(),
              QStringLiteral("Alert: mancato invio a mario.rossi@esempio.it (casella del "
                             "destinatario non disponibile)"));
    // A refused mail leaves the queue empty: it is reported once and not sent again.
    EXPECT_EQ(w.form->Alerts().Centre().Mails().size(), 0u);
    // Silencing stops the alarm that the firing started.
    w.form->Alerts().Silenzia();
    EXPECT_FALSE(w.form->Alerts().AlarmRunning());
}

TEST(AlertsEndToEnd, AMailInFlightWhenTheLinkDropsGoesOutAfterTheReconnect) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    AlertSim sim;
    ASSERT_TRUE(sim.Ready());
    AlertWindow w(sim, {PriceAlert("11_ALCOF", "Alcofer Energia")});
    ASSERT_TRUE(w.ok);
    ASSERT_TRUE(SpinUntil([&] { return w.Subscribed("11_ALCOF"); }, 10000));
    // The service takes the mail but never answers, so the client's mail stays in flight.
    sim.Control("fault smtp=silent"); // the service takes the mail and never answers
    sim.Trade("11_ALCOF", "2000000");
    ASSERT_TRUE(SpinUntil([&] { return sim.Mails().size() == 1; }, 10000));
    EXPECT_TRUE(w.form->Alerts().Centre().Mails().InFlight());

    // The mail service is back to normal before the link is dropped, so the send after the
    // reconnect succeeds.
    sim.Control("fault smtp=ok");
    EXPECT_EQ(sim.Control("drop"), "OK drop 1");
    ASSERT_TRUE(
        SpinUntil([&] { return w.form->Session().State() != SessionState::Online; }, 10000));
    // The second mail arrives only after the session is back online; reconnecting can take a
    // while, hence the 40 s limit.
    ASSERT_TRUE(SpinUntil([&] { return sim.Mails().size() == 2; }, 40000))
        << "sent again once online";
    ASSERT_TRUE(SpinUntil([&] { return w.form->Alerts().Centre().Mails().size() == 0; }, 10000));
    EXPECT_EQ(sim.Mails()[1].to, "mario.rossi@esempio.it");
    EXPECT_TRUE(w.form->MessagePanelText().contains(QStringLiteral("Inviato alert a")));
}

TEST(AlertsEndToEnd, ImpostaAlertOnAGridRowThenDeleteIt) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    AlertSim sim;
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir dir;
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    // A demo table "Mia" with two instruments, so the grid has a row 0 to select.
    ASSERT_TRUE(WriteDemoTable(dir.path(), "Mia",
                               {{"11_ALCOF", "Alcofer Energia"}, {"11_ALTA", "Alta Industrie"}}));
    TFormVelquote::Options o;
    std::string why;
    ASSERT_TRUE(DemoOptions(dir.path(), "/nonexistent/", o, why)) << why;
    TFormVelquote form(std::move(o));
    form.Start();
    // The dialog's limits are based on the last price, so the test waits for a positive last price
    // as well as the grid.
    ASSERT_TRUE(SpinUntil(
        [&] {
            const LastQuote* q = form.MainHandler().Quotes().Last().Find("11_ALCOF");
            return form.TableSide().Grid() && q != nullptr && q->last > 0;
        },
        20000));
    const double last = form.MainHandler().Quotes().Last().Find("11_ALCOF")->last;
    form.TableSide().Grid()->selectRow(0);
    // The enabled state of the table's commands depends on the selection, so it is refreshed after
    // the row is selected.
    form.AbilitaPulsantiGiusti();
    QAction* set = form.TableCommand(Command::ImpostaAlert);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->isEnabled());
    set->trigger();
    AlertDialog* dialog = form.Alerts().Dialog();
    ASSERT_NE(dialog, nullptr);
    const AlertNumberStyle style{',', '.'};
    // The dialog opens with a minimum of 95 % and a maximum of 105 % of the last price, formatted
    // with the same number style as the check.
    EXPECT_EQ(dialog->Minimum()->text().toStdString(), LimitFieldText(last * 0.95, style));
    EXPECT_EQ(dialog->Maximum()->text().toStdString(), LimitFieldText(last * 1.05, style));
    dialog->Mail()->setChecked(true);
    dialog->Address()->setText(QStringLiteral("mario.rossi@esempio.it"));
    // Accepting with mail checked adds the alert. The address is kept in settings.ini as
    // AlertDest, which is checked further down.
    dialog->TryAccept();
    ASSERT_EQ(form.Alerts().Centre().Book().size(), 1u);
    const TDatiAlert& a = form.Alerts().Centre().Book().At(0);
    EXPECT_EQ(a.Codice, "11_ALCOF");
    EXPECT_EQ(a.Descrizione, "Alcofer Energia");
    EXPECT_EQ(a.Isin.size(), 12u) << "the ISIN the service sent";
    EXPECT_EQ(form.CurrentTabIndex(), 0);
    const std::filesystem::path tabelle = dir.path().toStdString() + "/demo/tabelle";
    ASSERT_TRUE(SpinUntil([&] { return CaricaAlert(tabelle).alerts.size() == 1; }, 5000));
    IniFile settings;
    ASSERT_TRUE(IniFile::Load(dir.path().toStdString() + "/demo/settings.ini", settings, nullptr));
    EXPECT_EQ(settings.ReadString("Main", "AlertDest"), "mario.rossi@esempio.it");

    // Delete asks first.
    form.Alerts().EliminaAlert({form.Alerts().Centre().Book().IdAt(0)});
    QMessageBox* confirm = nullptr;
    ASSERT_TRUE(SpinUntil(
        [&] {
            confirm = form.findChild<QMessageBox*>(QStringLiteral("ConfirmDeleteAlert"));
            return confirm != nullptr && confirm->isVisible();
        },
        2000));
    EXPECT_EQ(confirm->text(), QStringLiteral("Eliminare l'Alert per \"Alcofer Energia\" ?"));
    confirm->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(SpinUntil([&] { return form.Alerts().Centre().Book().empty(); }, 2000));
    ASSERT_TRUE(SpinUntil([&] { return CaricaAlert(tabelle).alerts.empty(); }, 5000));
    // The save keeps the previous file as alert.xml.bak.
    EXPECT_TRUE(std::filesystem::exists(tabelle / "alert.xml.bak"));
}

// The freedesktop notification service, as a test double on a private bus.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One recorded Notify call, with the fields the test checks.
    struct Call {
        QString summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    std::vector<Call> calls;

public Q_SLOTS:
    // Exported as a D-Bus slot of the interface named above. The returned id is the 1-based count
    // of calls, so the first notification gets id 1.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        (void)app;
        (void)replaces;
        (void)icon;
        (void)timeout;
        calls.push_back({summary, body, actions, hints});
        return static_cast<uint>(calls.size());
    }
};

TEST(AlertsEndToEnd, ANotificationServerOnAPrivateBusHearsTheAlert) {
    GuiApp();
    QProcess bus;
    // A private session bus. The daemon prints its address as one line on standard output.
    bus.start(QStringLiteral("dbus-daemon"),
              {"--session", "--nofork", "--print-address=1", "--nopidfile"});
    QByteArray address;
    ASSERT_TRUE(SpinUntil(
        [&] {
            address += bus.readAllStandardOutput();
            return address.contains('\n');
        },
        10000))
        << "dbus-daemon did not start (scripts/install-deps.sh installs it)";
    // The client's notifier reaches this bus through the environment variable, which must be set
    // before the window is created.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
    QDBusConnection server = QDBusConnection::connectToBus(QString::fromLatin1(address.trimmed()),
                                                           QStringLiteral("notification-server"));
    // The test double gets its own named connection, separate from the application's connection to
    // the same bus.
    ASSERT_TRUE(server.isConnected());
    NotificationServer notifications;
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                      &notifications, QDBusConnection::ExportAllSlots));
    // The well-known service name is what a notification client calls, so it must be taken before
    // the alert fires.
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

    AlertSim sim;
    ASSERT_TRUE(sim.Ready());
    AlertWindow w(sim, {PriceAlert("11_ALCOF", "Alcofer Energia")});
    ASSERT_TRUE(w.ok);
    ASSERT_TRUE(SpinUntil([&] { return w.Subscribed("11_ALCOF"); }, 10000));
    sim.Trade("11_ALCOF", "2000000");
    ASSERT_TRUE(SpinUntil([&] { return !notifications.calls.empty(); }, 10000));
    const NotificationServer::Call& call = notifications.calls.front();
    EXPECT_EQ(call.summary, QStringLiteral("Alert su Alcofer Energia"));
    // The body starts with the condition, the maximum, then the fired price, written with ',' as
    // the decimal mark.
    EXPECT_TRUE(call.body.startsWith(QStringLiteral("Ultimo Prezzo > 1.000.000,0\n2.000.000,0")))
        << call.body.toStdString();
    EXPECT_TRUE(call.actions.contains(QStringLiteral("default")));
    EXPECT_EQ(call.hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_TRUE(call.hints.contains(QStringLiteral("sound-name")));
    ASSERT_TRUE(SpinUntil([&] { return w.form->Alerts().Notifier().Sent() == 1; }, 5000));

    // Clicking it asks for the window on the alert tab.
    w.form->TableSide(); // the strip may show another tab meanwhile
    bool activated = false;
    QObject::connect(&w.form->Alerts().Notifier(), &DesktopNotifier::activated,
                     [&] { activated = true; });
    // ActionInvoked for notification 1, the id the first Notify returned, with the "default"
    // action. The notifier answers it by emitting activated.
    server.send(QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                           QStringLiteral("org.freedesktop.Notifications"),
                                           QStringLiteral("ActionInvoked"))
                << uint(1) << QStringLiteral("default"));
    EXPECT_TRUE(SpinUntil([&] { return activated; }, 5000));
    // The service is released and the window destroyed before the bus daemon is stopped, so
    // nothing still talks to a bus that is gone.
    server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    w.form.reset();
    bus.terminate();
    bus.waitForFinished(3000);
}

} // namespace
} // namespace velq::testing

#include "alerts_e2e_test.moc"
