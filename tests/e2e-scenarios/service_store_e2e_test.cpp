// Tables and scenarios kept on the service, in the running program against velqsim: the first
// service-mode login sends the local objects and a fresh folder sees them; uploads the service
// drops stay in the journal (originals kept) until a later login completes them; names planted
// on the service write nothing outside the user's folder; local mode sends nothing.
#include "../e2e/main_window_fixture.h"
#include "../e2e/velqsim_process.h"
#include "scenarios/service_object_store.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_file.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velq::testing {
namespace {

namespace fs = std::filesystem;

// One command on velqsim's control port; its answer line.
std::string Control(int port, const std::string& command) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!socket.waitForConnected(3000))
        return "no connection";
    socket.write((command + "\r\n").c_str());
    socket.waitForBytesWritten(3000);
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(3000))
        answer += socket.readAll();
    return answer.trimmed().toStdString();
}

class ServiceStoreE2eTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim_.Ready() && sim_.ControlPort() > 0); }
    void TearDown() override { form_.reset(); }

    // A settings folder pointing at velqsim, with a user folder holding `tables`.
    std::string Prepare(QTemporaryDir& dir, const std::string& user,
                        const std::vector<std::string>& tables) {
        EXPECT_TRUE(WriteSimSettings(dir.path(), sim_.AccessPort()));
        QFile ini(dir.path() + "/velqapp.ini");
        EXPECT_TRUE(ini.open(QIODevice::Append));
        ini.write("[Main]\nExitConfirmation=0\n");
        ini.close();
        const std::string folder = dir.path().toStdString() + "/" + user;
        fs::create_directories(folder + "/tabelle");
        TableDocument doc;
        doc.instruments = {{"11_ALCOF", "Alcofer Energia"}};
        doc.has_columns = true;
        doc.columns = {{0, 90}, {1, 180}};
        for (const std::string& t : tables)
            EXPECT_TRUE(SaveTableFile(folder + "/tabelle/" + t + ".tbx", doc));
        return folder;
    }
    void Start(QTemporaryDir& dir, const std::string& account) {
        TFormVelquote::Options o;
        o.command_line = ParseCommandLine(
            {"/ForcedAccount=" + account + "@VLQ:" + account,
             "/Settings=" + dir.path().toStdString()},
            "/nonexistent/");
        o.use_keyring = false;
        std::string why;
        ASSERT_TRUE(ResolveFolders(o.command_line, "/nonexistent/", o.folders, why)) << why;
        form_ = std::make_unique<TFormVelquote>(std::move(o));
        form_->Start();
        ASSERT_TRUE(SpinUntil([&] { return form_->Session().StartupDone(); }, 20000));
    }
    ServiceObjectStore* Store() {
        return dynamic_cast<ServiceObjectStore*>(form_->ScenarioSide().Store());
    }
    bool HasTab(const std::string& name) {
        return TrovaTab(form_->Tabs(), name, TTabKind::ttPush) >= 0;
    }

    QApplication& app_ = GuiApp();
    VelqsimProcess sim_{{"--control-port", "0"}};
    std::unique_ptr<TFormVelquote> form_;
};

TEST_F(ServiceStoreE2eTest, FirstLoginSendsLocalObjectsAndAFreshFolderSeesThem) {
    QTemporaryDir first;
    const std::string user = Prepare(first, "webdemo", {"Mia", "Zeta"});
    Start(first, "webdemo");
    ASSERT_NE(Store(), nullptr) << "the account switches the service mode on";
    ASSERT_TRUE(SpinUntil([&] { return Store()->Journal().Entries().empty(); }, 15000));
    const std::string objects = Control(sim_.ControlPort(), "objects webdemo");
    EXPECT_NE(objects.find("watchlist/Mia:"), std::string::npos) << objects;
    EXPECT_NE(objects.find("watchlist/Zeta:"), std::string::npos) << objects;
    // Confirmed originals are put aside, not deleted.
    EXPECT_FALSE(fs::exists(user + "/tabelle/Mia.tbx"));
    EXPECT_TRUE(fs::exists(user + "/trasferiti/tabelle/Mia.tbx"));
    form_->close();
    form_.reset();
    // "default" saved at close is on the service, or waits in the journal for the next login.
    std::ifstream journal_file(user + "/web-cache/upload-journal.txt");
    const std::string journal(std::istreambuf_iterator<char>(journal_file), {});
    const bool stored = Control(sim_.ControlPort(), "objects webdemo").find("scenario/default:") !=
                        std::string::npos;
    EXPECT_TRUE(stored || journal.find("default") != std::string::npos);

    QTemporaryDir fresh;
    Prepare(fresh, "webdemo", {});
    Start(fresh, "webdemo");
    ASSERT_TRUE(SpinUntil([&] { return HasTab("Mia") && HasTab("Zeta"); }, 15000));
}

TEST_F(ServiceStoreE2eTest, DroppedUploadsStayUntilALaterLoginCompletesThem) {
    EXPECT_EQ(Control(sim_.ControlPort(), "fault objects=drop").rfind("OK", 0), 0u);
    QTemporaryDir dir;
    const std::string user = Prepare(dir, "webdemo", {"Mia"});
    Start(dir, "webdemo");
    ASSERT_NE(Store(), nullptr);
    // Time enough for a read-back (well under a second when the service keeps what it gets).
    SpinUntil([] { return false; }, 3000);
    EXPECT_FALSE(Store()->Journal().Entries().empty());
    EXPECT_TRUE(fs::exists(user + "/tabelle/Mia.tbx")) << "the original stays";
    EXPECT_TRUE(fs::exists(user + "/web-cache/Mia.tbx"));
    form_.reset();

    EXPECT_EQ(Control(sim_.ControlPort(), "fault objects=ok").rfind("OK", 0), 0u);
    Start(dir, "webdemo");
    ASSERT_TRUE(SpinUntil([&] { return Store()->Journal().Entries().empty(); }, 15000));
    EXPECT_NE(Control(sim_.ControlPort(), "objects webdemo").find("watchlist/Mia:"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(user + "/trasferiti/tabelle/Mia.tbx"));
}

TEST_F(ServiceStoreE2eTest, PlantedNamesWriteNothingOutsideTheUserFolder) {
    for (const char* name : {"..\\x", "a|b", "}", "../../evil", "Buona"})
        ASSERT_EQ(Control(sim_.ControlPort(), std::string("plant webdemo watchlist ") + name),
                  "OK planted");
    QTemporaryDir dir;
    Prepare(dir, "webdemo", {});
    Start(dir, "webdemo");
    ASSERT_TRUE(SpinUntil([&] { return HasTab("Buona"); }, 15000));
    for (const char* name : {"..\\x", "a|b", "}", "../../evil"})
        EXPECT_FALSE(HasTab(name)) << name;
    // No file of those names anywhere around the user's folder.
    const fs::path root = fs::path(dir.path().toStdString()).parent_path();
    for (const char* file : {"x.tbx", "evil.tbx", "b.tbx", "}.tbx"}) {
        EXPECT_FALSE(fs::exists(root / file)) << file;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path().toStdString()))
            EXPECT_NE(entry.path().filename(), file) << entry.path();
    }
}

TEST_F(ServiceStoreE2eTest, LocalModeSendsNothing) {
    QTemporaryDir dir;
    Prepare(dir, "demo", {"Mia"});
    Start(dir, "demo");
    EXPECT_EQ(Store(), nullptr);
    std::optional<bool> saved;
    form_->ScenarioSide().SalvaScenario("Lavoro", [&](bool ok, const std::string&) { saved = ok; });
    ASSERT_TRUE(saved && *saved);
    form_->close();
    form_.reset();
    EXPECT_EQ(Control(sim_.ControlPort(), "objects demo"), "OK");
}

} // namespace
} // namespace velq::testing
