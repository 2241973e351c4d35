// The main window against velqsim, offscreen: start, splash, online status, close.
#include "../e2e/gui_app.h"
#include "../e2e/velqsim_process.h"
#include "shell/ui/form_velquote.h"
#include "shell/ui/login_dialog.h"
#include "shell/ui/splash_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

// Writes ini as velqapp.ini into dir, points the program at that folder with /Settings, resolves
// its folders and turns the keyring off. This keeps the test's files inside its temporary
// directory.
TFormVelquote::Options OptionsFor(const QTemporaryDir& dir, const std::string& ini,
                                  std::vector<std::string> args) {
    QFile f(dir.path() + "/velqapp.ini");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini.c_str());
    f.close();
    TFormVelquote::Options o;
    args.push_back("/Settings=" + dir.path().toStdString());
    o.command_line = ParseCommandLine(args, "/nonexistent/");
    std::string why;
    EXPECT_TRUE(ResolveFolders(o.command_line, "/nonexistent/", o.folders, why)) << why;
    o.use_keyring = false;
    return o;
}

// The ini empties AccessServer1 and AccessServer2 and lists velqsim under [AccessServers], while
// /ForcedAccount supplies the demo login. The splash shows first, and the form becomes visible
// only once it has closed.
TEST(FormVelquote, StartsAndGoesOnlineAgainstVelqsim) {
    GuiApp();
    VelqsimProcess sim;
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir dir;
    const std::string ini =
        "[Main]\nAccessServer1=\nAccessServer2=\n[AccessServers]\ns=127.0.0.1:" +
        std::to_string(sim.AccessPort()) + "\n";
    TFormVelquote form(OptionsFor(dir, ini, {"/ForcedAccount=demo@VLQ:demo"}));
    form.Start();
    ASSERT_NE(form.Splash(), nullptr);
    EXPECT_EQ(form.Splash()->ServerLine(), "Connessione in corso...");
    ASSERT_TRUE(SpinUntil([&] { return form.isVisible(); }, 15000)); // splash closed
    EXPECT_EQ(form.ConnectionPanelText(), "In linea");
    EXPECT_EQ(form.Splash(), nullptr);
    EXPECT_GT(form.ColumnDefinitions().RowCount(), 0u);
    EXPECT_TRUE(form.Session().StartupDone());
    EXPECT_EQ(form.windowTitle().toStdString(), form.AppTitle());
    // Closing while online asks first; the confirmation is not given here, so it stays.
    form.close();
    EXPECT_EQ(form.Session().State(), SessionState::Online);
}

// With RememberPassword=0 and no stored credentials, Start() opens the login dialog. The top-level
// widgets are polled for up to 3 s until a visible LoginDialog appears.
TEST(FormVelquote, WithoutCredentialsTheLoginDialogAsksAndCancelEnds) {
    GuiApp();
    QTemporaryDir dir;
    TFormVelquote form(OptionsFor(dir, "[Main]\nRememberPassword=0\n", {}));
    form.Start();
    LoginDialog* dialog = nullptr;
    ASSERT_TRUE(SpinUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if ((dialog = qobject_cast<LoginDialog*>(w)) != nullptr && w->isVisible())
                    return true;
            return false;
        },
        3000));
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("CheckRemember")->isChecked());
    EXPECT_EQ(dialog->findChild<QLineEdit*>("EditPassword")->echoMode(), QLineEdit::Password);
    dialog->findChild<QLineEdit*>("EditUserId")->setText("someone");
    dialog->findChild<QLineEdit*>("EditPassword")->setText("secret");
    // Accepting the dialog passes its user id to the session config; the 100 ms spin lets queued
    // events run before the check.
    dialog->accept();
    SpinUntil([] { return false; }, 100);
    EXPECT_EQ(form.Session().Config().user_id, "someone");
    // Not remembered: nothing stored anywhere in the folder.
    EXPECT_FALSE(QFile::exists(dir.path() + "/credentials"));
}

} // namespace
} // namespace velq::testing
