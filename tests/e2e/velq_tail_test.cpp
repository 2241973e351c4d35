// velq-tail as a user runs it: against velqsim on loopback, with the password piped in or
// taken from the program's credential file, printing real field updates until --count.
#include "base/ini_file.h"
#include "shell/app_settings.h"
#include "shell/credential_store.h"
#include "tool_process.h"
#include "velqsim_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace velq::testing {
namespace {

// Used as the velqsim account password. The tests check every output for it, so it must not appear
// in any argument they pass.
constexpr const char* kPassword = "s3cret-pw";

// LC_ALL=C is added to the environment RunTool builds, so the tool runs under the C locale
// whatever the machine uses.
ToolRun RunTail(const QStringList& args, const QByteArray& stdin_text, const QString& folder,
                int limit_ms = 30000) {
    QProcessEnvironment env;
    env.insert("LC_ALL", "C");
    return RunTool(QStringLiteral(VELQ_TAIL_PATH), args, stdin_text, folder, limit_ms, env);
}

// dir is declared before sim, so it already exists when sim's initializer writes the account file
// into it. sim is destroyed first, stopping velqsim before its folder is removed.
class VelqTailE2E : public ::testing::Test {
protected:
    VelqTailE2E() : sim({"--config", WriteToolAccounts(dir, kPassword), "--rate", "400"}) {}
    QString Server() const { return "127.0.0.1:" + QString::number(sim.AccessPort()); }
    // The tool's settings folder; RunTool passes it as --settings-folder.
    QString Folder() const { return dir.filePath("home"); }

    QTemporaryDir dir;
    VelqsimProcess sim;
};

// Twelve records for two codes, with the password read from stdin. --separators changes only the
// display text, so column 2 must still parse as a number while column 3 must not contain a '.'.
TEST_F(VelqTailE2E, PrintsLiveUpdatesOfTheCodesAsked) {
    ASSERT_TRUE(sim.Ready());
    const ToolRun run = RunTail({"--server", Server(), "--user", "tester", "--count", "12",
                                 "--separators", ",.", "11_LENAL", "11_NELDO"},
                                QByteArray(kPassword) + "\n", Folder());
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("subscribed 2 codes")) << run.err.toStdString();

    std::set<QString> records_of, fields;
    int lasts = 0;
    for (const QString& line : run.Lines()) {
        const QStringList cols = line.split('\t');
        // Every stdout line must have exactly five tab-separated columns.
        ASSERT_EQ(cols.size(), 5) << line.toStdString();
        EXPECT_TRUE(cols[0] == "11_LENAL" || cols[0] == "11_NELDO") << line.toStdString();
        fields.insert(cols[1]);
        if (cols[1] == "Last") {
            ++lasts;
            bool ok = false;
            EXPECT_GT(cols[2].toDouble(&ok), 0) << line.toStdString(); // wire number, '.'
            EXPECT_TRUE(ok);
            EXPECT_FALSE(cols[3].contains('.')) << "display text uses the separators given";
            // The mark is '+', '=', '-' or empty; an empty mark is mapped to a space so that
            // contains() can test it.
            EXPECT_TRUE(QString("+=- ").contains(cols[4].isEmpty() ? " " : cols[4]));
        }
        records_of.insert(cols[0]);
    }
    EXPECT_EQ(records_of.size(), 2u); // both snapshots came, then live records
    EXPECT_GE(lasts, 3);
    // Each of these fields must appear at least once among the records.
    for (const char* f : {"TradeTime", "Bid", "Ask", "Phase", "Isin"})
        EXPECT_TRUE(fields.count(f)) << f;
    EXPECT_FALSE(run.out.contains(kPassword));
    EXPECT_FALSE(run.err.contains(kPassword));
}

// --json writes one JSON object per line, the trailing '!' asks for the book, --verbose sends the
// connection monitor to stderr, and --record writes a capture file.
TEST_F(VelqTailE2E, JsonLinesWithBooksAndAVerboseMonitorThatMasksThePassword) {
    ASSERT_TRUE(sim.Ready());
    const QString capture = dir.filePath("capture.bin");
    const ToolRun run = RunTail({"--server", Server(), "--user", "tester@VLQ", "--count", "6",
                                 "--json", "--verbose", "--record", capture, "11_LENAL!"},
                                QByteArray(kPassword) + "\n", Folder());
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    bool book = false;
    for (const QString& line : run.Lines()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        // Every stdout line must parse as JSON on its own.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        const QJsonObject o = doc.object();
        EXPECT_EQ(o["code"].toString(), "11_LENAL");
        EXPECT_FALSE(o["field"].toString().isEmpty());
        if (o["field"].toString() == "Book") {
            book = true;
            // A Book record carries bid and ask arrays. Here the bid side has five levels, and the
            // first ask level begins with a positive number.
            EXPECT_EQ(o["book"].toObject()["bid"].toArray().size(), 5);
            EXPECT_GT(o["book"].toObject()["ask"].toArray()[0].toArray()[0].toDouble(), 0);
        }
    }
    EXPECT_TRUE(book);
    // The monitor shows the login line with the password masked.
    EXPECT_TRUE(run.err.contains("Ltester@VLQ|SetSId:********")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(kPassword));
    // The capture holds the data server's bytes: its login answer first, no secret.
    QFile f(capture);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("welcome")) << bytes.left(40).toStdString();
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_FALSE(bytes.contains(kPassword));
}

// No --user and nothing on stdin, so the user and password can only come from the credentials file
// written here. The file is scrambled with the key from the settings read out of a default
// IniFile.
TEST_F(VelqTailE2E, UsesTheCredentialsTheProgramStored) {
    ASSERT_TRUE(sim.Ready());
    QDir().mkpath(Folder());
    // Where the program keeps them without a keyring.
    CredentialStore store((Folder() + "/credentials").toStdString(),
                          MainSettings::Read(IniFile()).scramble_key, false);
    ASSERT_TRUE(store.WriteFile("", Credentials{"tester", kPassword}));
    const ToolRun run =
        RunTail({"--server", Server(), "--count", "1", "11_NELDO"}, QByteArray(), Folder());
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    // One record was asked for, so stdout begins with that code and a tab.
    EXPECT_TRUE(run.out.startsWith("11_NELDO\t")) << run.out.left(80).toStdString();
}

// A refused login gives exit code 2, with the server's text and the tool's own line on stderr and
// nothing on stdout.
TEST_F(VelqTailE2E, RefusedLoginEndsWithItsOwnStatus) {
    ASSERT_TRUE(sim.Ready());
    const ToolRun run =
        RunTail({"--server", Server(), "--user", "tester", "11_NELDO"}, "wrong\n", Folder());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.err.contains("Accesso negato: password non valida")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("login refused for tester@VLQ"));
    EXPECT_TRUE(run.out.isEmpty());
}

// Each mistake must end the tool with exit code 1 and its message on stderr; no velqsim runs in
// this test. After "--" every argument is taken as a code, so "-*" is then refused as a code
// rather than as an option.
TEST(VelqTail, CommandLineMistakesAreReportedNotSent) {
    QTemporaryDir dir;
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{}, "no instrument code given"},
        {{"--count", "0", "X"}, "--count wants a positive number"},
        {{"--server", "nohost", "X"}, "--server wants HOST:PORT"},
        {{"11_A,+11_B"}, "not an instrument code"},
        {{"-*"}, "unknown option -*"},
        {{"--", "-*"}, "not an instrument code"},
        {{"--separators", "1", "X"}, "--separators wants"},
        {{"--bogus", "X"}, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun run = RunTail(c.args, QByteArray(), dir.filePath("home"), 10000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // --help prints the usage text on stdout and exits with 0.
    const ToolRun help = RunTail({"--help"}, QByteArray(), dir.filePath("home"), 10000);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: velq-tail [OPTIONS] CODE..."));
}

} // namespace
} // namespace velq::testing
