// velq-search as a user runs it: against velqsim on loopback with the password piped in,
// listing the market tree, a group's instruments and a criterion's list, and stopping with
// its own status when the service stays silent.
#include "tool_process.h"
#include "velqsim_process.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace velq::testing {
namespace {

constexpr const char* kPassword = "s3arch-pw";

ToolRun RunSearch(const QStringList& args, const QString& folder, int limit_ms = 60000) {
    return RunTool(QStringLiteral(VELQ_SEARCH_PATH), args, QByteArray(kPassword) + "\n", folder,
                   limit_ms);
}

// One CSV line of velqsim's lists (no line ends inside a field there), quotes undone.
QStringList CsvFields(const QString& line) {
    QStringList fields{QString()};
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.push_back(QString());
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

class VelqSearchE2E : public ::testing::Test {
protected:
    explicit VelqSearchE2E(QStringList extra = {})
        : sim(QStringList{"--config", WriteToolAccounts(dir, kPassword)} + extra) {}
    QStringList Login() const {
        return {"--server", "127.0.0.1:" + QString::number(sim.AccessPort()), "--user", "tester"};
    }
    QString Folder() const { return dir.filePath("home"); }

    QTemporaryDir dir;
    VelqsimProcess sim;
};

TEST_F(VelqSearchE2E, MarketTreeWithEachMarketsGroups) {
    ASSERT_TRUE(sim.Ready());
    const ToolRun run =
        RunSearch(Login() + QStringList{"--markets", "--groups", "--json"}, Folder());
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
    std::map<QString, QString> markets;          // code -> name
    std::map<QString, std::set<QString>> groups; // market -> group codes
    QString market;
    for (const QString& line : run.Lines()) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        ASSERT_FALSE(o.isEmpty()) << line.toStdString();
        if (o["kind"] == "market") {
            market = o["code"].toString();
            EXPECT_EQ(o["node"].toString(), market);
            markets[market] = o["description"].toString();
        } else {
            ASSERT_EQ(o["kind"], "group") << line.toStdString();
            // Each group right after its market; its node is what --list takes.
            EXPECT_EQ(o["node"].toString(),
                      market + "|" + o["code"].toString() + "|" + o["description"].toString());
            groups[market].insert(o["code"].toString());
        }
    }
    EXPECT_EQ(markets.size(), 7u);
    EXPECT_EQ(markets["11"], "Azioni Velq");
    EXPECT_TRUE(groups["11"].count("BAN"));
    EXPECT_GE(groups["11"].size(), 5u);
    EXPECT_TRUE(run.err.contains("groups of Azioni Velq")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(kPassword));
}

// A group by market and code alone, and a criterion of the same instruments: both lists
// agree, the first sorted by description, the second in the service's order.
TEST_F(VelqSearchE2E, AGroupsInstrumentsAndACriterionsList) {
    ASSERT_TRUE(sim.Ready());
    const ToolRun group = RunSearch(Login() + QStringList{"--list", "11|ban"}, Folder());
    ASSERT_TRUE(group.finished) << group.err.toStdString();
    ASSERT_EQ(group.exit_code, 0) << group.err.toStdString();
    const QStringList lines = group.Lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "kind,node,code,description");
    std::set<QString> listed;
    QString previous;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = CsvFields(lines[i]);
        ASSERT_EQ(f.size(), 4) << lines[i].toStdString();
        EXPECT_EQ(f[0], "instrument");
        EXPECT_EQ(f[1], "11|BAN|Banche");
        EXPECT_TRUE(f[2].startsWith("11_")) << f[2].toStdString();
        EXPECT_LE(previous.compare(f[3], Qt::CaseInsensitive), 0) << f[3].toStdString();
        previous = f[3];
        listed.insert(f[2]);
    }

    const ToolRun find =
        RunSearch(Login() + QStringList{"--find", "MKT=11;GRP=BAN", "--json"}, Folder());
    ASSERT_TRUE(find.finished) << find.err.toStdString();
    ASSERT_EQ(find.exit_code, 0) << find.err.toStdString();
    std::set<QString> found;
    for (const QString& line : find.Lines()) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_EQ(o["node"], "MKT=11;GRP=BAN");
        found.insert(o["code"].toString());
    }
    EXPECT_EQ(found, listed);

    // The whole market by criterion holds the group and more.
    const ToolRun market = RunSearch(Login() + QStringList{"--find", "MKT=11"}, Folder());
    ASSERT_EQ(market.exit_code, 0) << market.err.toStdString();
    EXPECT_GT(market.Lines().size() - 1, static_cast<qsizetype>(listed.size()));
    for (const QString& line : market.Lines().mid(1))
        EXPECT_TRUE(CsvFields(line).value(2).startsWith("11_")) << line.toStdString();
}

TEST_F(VelqSearchE2E, UnknownMarketsAndGroupsEndWithTheirOwnStatus) {
    ASSERT_TRUE(sim.Ready());
    const struct {
        const char* node;
        const char* message;
    } cases[] = {
        {"99", "the service has no market \"99\""},
        {"11|NOPE", "market 11 has no group \"NOPE\" (groups: ASS, BAN,"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunSearch(Login() + QStringList{"--list", c.node}, Folder());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 4) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// Every answer comes later than the tool waits: the list request is given up with a message,
// and nothing half-made reaches the output.
class VelqSearchSlowService : public VelqSearchE2E {
protected:
    VelqSearchSlowService() : VelqSearchE2E({"--fault", "delay=2500"}) {}
};

TEST_F(VelqSearchSlowService, ASilentServiceEndsTheRunWithAClearMessage) {
    ASSERT_TRUE(sim.Ready());
    for (const QStringList& ask : {QStringList{"--list", "11"}, QStringList{"--find", "MKT=11"}}) {
        const ToolRun run = RunSearch(Login() + ask + QStringList{"--timeout", "1"}, Folder());
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        EXPECT_EQ(run.exit_code, 3) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(
            "no answer from the service to \"" +
            QByteArray(ask[0] == "--list" ? "ILIST 11" : "IFIND3 MKT=11|0|") + "\" within 1 s"))
            << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

TEST(VelqSearch, CommandLineMistakesAndHelp) {
    QTemporaryDir dir;
    const ToolRun bad = RunSearch({"--find", "MKT=11|7"}, dir.filePath("home"), 10000);
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_TRUE(bad.err.contains("--find wants a criterion")) << bad.err.toStdString();
    const ToolRun help = RunSearch({"--help"}, dir.filePath("home"), 10000);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: velq-search [OPTIONS] --markets"));
    EXPECT_TRUE(help.out.contains("--ask-password")); // the shared options are listed
}

} // namespace
} // namespace velq::testing
