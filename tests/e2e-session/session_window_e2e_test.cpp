// The main window against velqsim: the start-up requests and markers in their order, full
// re-subscriptions without push on the service's request, and a supervised terminal.
#include "../e2e/main_window_fixture.h"
#include "../e2e/velqsim_process.h"
#include "frame/ui/tab_strip.h"
#include "shell/supervisor_lock.h"
#include "shell/ui/form_velquote.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

// Opens velqapp.ini for appending, so the lines follow what WriteSimSettings already wrote; it
// fails if the file cannot be opened or fewer bytes than the text's length were written.
bool AppendSettings(const QString& dir, const std::string& text) {
    QFile f(dir + "/velqapp.ini");
    return f.open(QIODevice::Append) &&
           f.write(text.c_str()) == static_cast<qint64>(text.size());
}

// The lines the program sent ("> ") and received ("< ") in its connection log, in order.
std::vector<std::string> LoggedLines(const QString& dir) {
    // A missing or unreadable log gives an empty list, so callers that poll with SpinUntil simply
    // retry.
    QFile f(dir + "/velqapp.log");
    std::vector<std::string> lines;
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const std::string line = raw.trimmed().toStdString();
        // " > " is tried before " < ", and a line with neither is dropped; the leading space is
        // skipped, so "10:00 > ECHO X" yields "> ECHO X".
        for (const char* mark : {" > ", " < "}) {
            const auto at = line.find(mark);
            if (at != std::string::npos) {
                lines.push_back(line.substr(at + 1));
                break;
            }
        }
    }
    return lines;
}

// Index of the first line at or after from that starts with prefix (rfind at 0 is a starts-with
// test), or -1; a negative from, such as a failed earlier search, is clamped to 0 and scans from
// the start.
std::ptrdiff_t FirstFrom(const std::vector<std::string>& lines, std::ptrdiff_t from,
                         const std::string& prefix) {
    for (auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(from, 0)); i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// The ResolveFolders error text in why is not passed back to the caller; only its success flag is.
bool WindowOptions(const QString& dir, const std::string& account, TFormVelquote::Options& o) {
    o.command_line =
        ParseCommandLine({"/ForcedAccount=" + account, "/Settings=" + dir.toStdString()}, "/none/");
    // With the keyring off, the window relies on the settings folder alone for this account.
    o.use_keyring = false;
    std::string why;
    return ResolveFolders(o.command_line, "/none/", o.folders, why);
}

TEST(SessionWindowEndToEnd, StartupOrderIssuersAndFullResendWithoutPush) {
    GuiApp();
    VelqsimProcess sim({"--control-port", "0"});
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir dir;
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    // The connection log that LoggedLines reads exists only with LogToFile set, so every log check
    // below depends on this line.
    ASSERT_TRUE(AppendSettings(dir.path(), "[Monitor]\nLogToFile=1\n"));
    // Another copy of the program holds this user's folder: this one must not write it.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/demo"));
    // The lock sits in the account's folder under the settings path; tryLock(0) fails at once
    // rather than waiting, and the lock is held until the test ends.
    QLockFile other(dir.path() + "/demo/.velqapp.lock");
    ASSERT_TRUE(other.tryLock(0));

    TFormVelquote::Options o;
    ASSERT_TRUE(WindowOptions(dir.path(), "demo@VLQ:demo", o));
    TFormVelquote form(std::move(o));
    form.Start();
    ASSERT_TRUE(SpinUntil([&] { return form.Session().StartupDone(); }, 30000));
    EXPECT_TRUE(form.ProfileShared());
    EXPECT_FALSE(form.SavesAllowed());

    std::vector<std::string> lines;
    // ARCEXTENSION is the last start-up request expected, so once it is logged all earlier
    // start-up lines are in the file.
    ASSERT_TRUE(SpinUntil(
        [&] {
            lines = LoggedLines(dir.path());
            return FirstFrom(lines, 0, "> ARCEXTENSION") >= 0;
        },
        10000));
    // Start-up: the issuer list among the requests before the marker; after the marker the
    // lookups, the full re-subscription with push, then MARQUEE and ARCEXTENSION.
    const auto issuers = FirstFrom(lines, 0, "> DYNALIST EMITTENTI_SD");
    const auto echo = FirstFrom(lines, 0, "> ECHO START-MARKER");
    const auto marker = FirstFrom(lines, 0, "< START-MARKER");
    // The first line sent after the marker, whatever its command, is taken as the lookups and must
    // hold "}SQL ANA|".
    const auto lookups = FirstFrom(lines, marker, "> ");
    const auto resubscribe = FirstFrom(lines, marker, "> AS-*");
    const auto marquee = FirstFrom(lines, marker, "> MARQUEE");
    const auto depth = FirstFrom(lines, marker, "> ARCEXTENSION");
    // The issuers and marker checks run before lookups is used as an index into lines.
    ASSERT_GE(issuers, 0);
    EXPECT_LT(issuers, echo);
    ASSERT_GT(marker, echo);
    EXPECT_NE(lines[static_cast<std::size_t>(lookups)].find("}SQL ANA|"), std::string::npos)
        << lines[static_cast<std::size_t>(lookups)];
    ASSERT_GT(resubscribe, lookups);
    EXPECT_GT(marquee, resubscribe);
    EXPECT_GT(depth, marquee);
    // The issuer answer names the issuers of the quote records.
    EXPECT_TRUE(SpinUntil(
        [&] { return form.MainHandler().Quotes().Context().emittenti.size() > 0; }, 10000));

    // The service asks for the whole set again: a full cycle without push.
    const std::size_t before = LoggedLines(dir.path()).size();
    EXPECT_EQ(sim.Control("resend-activeset"), QByteArray("OK"));
    // YS-* is the full re-subscription without push, and its arrival marks the end of the
    // service-requested cycle.
    EXPECT_TRUE(SpinUntil(
        [&] {
            lines = LoggedLines(dir.path());
            for (std::size_t i = before; i < lines.size(); ++i)
                if (lines[i].rfind("> YS-*", 0) == 0)
                    return true;
            return false;
        },
        10000));
    // No line of the new cycle may be the AS-* form with push that start-up used.
    for (std::size_t i = before; i < lines.size(); ++i)
        EXPECT_NE(lines[i].rfind("> AS-*", 0), 0u) << lines[i];
}

TEST(SessionWindowEndToEnd, SupervisedTerminalIsLockedUntilTheSupervisorUnlocks) {
    GuiApp();
    VelqsimProcess sim;
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir dir;
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    // The digest is built from the name and the password, and only the digest is written to the
    // settings.
    const std::string digest = SupervisorPasswordDigest("Capo-Sala", "0123abcd");
    ASSERT_TRUE(AppendSettings(dir.path(), "[Main]\nSupervisorPassword=" + digest + "\n"));

    TFormVelquote::Options o;
    ASSERT_TRUE(WindowOptions(dir.path(), "kiosk@VLQ:kiosk", o));
    TFormVelquote form(std::move(o));
    // The window is shown before start so that the visibility checks and the refused close below
    // test a real, visible window.
    form.show();
    form.Start();
    ASSERT_TRUE(SpinUntil([&] { return form.Session().StartupDone(); }, 30000));
    QAction* supervisor = form.findChild<QAction*>(QStringLiteral("ActionSupervisore"));
    ASSERT_NE(supervisor, nullptr);
    EXPECT_TRUE(supervisor->isVisible());
    EXPECT_TRUE(form.Supervisor().Locked());
    EXPECT_FALSE(form.SavesAllowed());
    // While locked, the File menu's action is hidden and no alert tab exists.
    EXPECT_FALSE(form.CommandAction(Command::MenuFile)->isVisible());
    auto has_alert_tab = [&] { return form.Strip().Find("*", TTabKind::ttAlert) >= 0; };
    EXPECT_FALSE(has_alert_tab());
    EXPECT_FALSE(form.close()); // a locked terminal stays open
    EXPECT_TRUE(form.isVisible());

    // The unlock text is checked against the stored digest; a name that differs in more than case
    // is refused and the lock stays.
    EXPECT_FALSE(form.UnlockSupervisor(QStringLiteral("Capo-Salone")));
    EXPECT_TRUE(form.Supervisor().Locked());
    EXPECT_TRUE(form.UnlockSupervisor(QStringLiteral("capo-sala"))); // case is not checked
    EXPECT_FALSE(form.Supervisor().Locked());
    // Once unlocked, the second status panel reads UNLOCKED and the alert tab appears first in the
    // strip.
    EXPECT_EQ(form.SecondPanelText(), QStringLiteral("UNLOCKED"));
    EXPECT_TRUE(form.SavesAllowed());
    EXPECT_TRUE(form.CommandAction(Command::MenuFile)->isVisible());
    EXPECT_TRUE(has_alert_tab());
    EXPECT_EQ(form.Strip().Find("*", TTabKind::ttAlert), 0);

    // Relocking returns the second panel to the connection text it showed before the unlock.
    form.ToggleSupervisorLock(); // locks again at once
    EXPECT_TRUE(form.Supervisor().Locked());
    EXPECT_EQ(form.SecondPanelText(), form.ConnectionPanelText());
}

} // namespace
} // namespace velq::testing
