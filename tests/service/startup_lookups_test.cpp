// The start-up lookups of quote decoding: one query after the other, the answers in the feed's
// context, failures of the optional lists tolerated and that of the column definitions not.
#include "base/base64.h"
#include "service/dispatcher.h"
#include "service/quote_feed.h"
#include "service/startup_lookups.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>

namespace velq {
namespace {

void EnsureApp() {
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "startup_lookups_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Wraps field definitions and rows in the packet form the lookups parse.
std::string Packet(const std::string& fields, const std::string& rows) {
    return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
           "</FIELDS></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// Every field is a string of width 40, even ones holding codes or kinds.
std::string Field(const char* name) {
    return std::string("<FIELD attrname=\"") + name + "\" fieldtype=\"string\" WIDTH=\"40\"/>";
}

class StartupLookupsTest : public ::testing::Test {
protected:
    // dispatcher, sent and feed are declared before lookups, so they exist when it is built here.
    StartupLookupsTest()
        : lookups(
              dispatcher, [this](const std::string& l) { sent.push_back(l); }, feed) {
        EnsureApp();
    }

    // The request id of the last sent query, and whether its text is `query`.
    std::string LastId(const char* query) {
        EXPECT_FALSE(sent.empty());
        if (sent.empty())
            return {};
        const std::string& line = sent.back();
        // Everything before SQL ANA| is the request id, and the 8 skips that marker's eight
        // characters. The EXPECTs are non-fatal, so a wrong query still yields an id.
        const std::size_t at = line.find("SQL ANA|");
        EXPECT_NE(at, std::string::npos);
        EXPECT_EQ(line.substr(at + 8), Base64Encode(query) + "|0");
        return line.substr(0, at);
    }
    void Answer(const std::string& id, const std::string& xml) {
        // A whole answer: BEGIN with a count of 1, one chunk holding the packet, then END.
        dispatcher.Multicast(id + "SQL-BEGIN 1");
        dispatcher.Multicast(id + "SQL:1|" + Base64Encode(xml));
        dispatcher.Multicast(id + "SQL-END");
    }
    void Run() {
        // Cleared first, so a result left from an earlier Run cannot pass for this one.
        done.reset();
        lookups.Run([this](bool ok, const std::string& error) { done = {ok, error}; });
    }

    TDispatcher dispatcher;
    std::vector<std::string> sent;
    QuoteFeed feed;
    StartupLookups lookups;
    // Holds the ok flag and error text of the last Run's completion; it stays empty until that
    // completion is called.
    std::optional<std::pair<bool, std::string>> done;
};

TEST_F(StartupLookupsTest, QueriesOneAfterTheOtherIntoTheFeed) {
    Run();
    // Only the first query goes out; each next one is sent only after the previous answer.
    ASSERT_EQ(sent.size(), 1u);
    Answer(LastId(StartupLookups::kPhasesQuery),
           Packet(Field("code") + Field("name"), "<ROW code=\"N\" name=\"Continua\"/>"));
    ASSERT_EQ(sent.size(), 2u);
    Answer(LastId(StartupLookups::kGroupsQuery),
           Packet(Field("kind") + Field("code") + Field("name"),
                  "<ROW kind=\"Natura\" code=\"AZ\" name=\"Azione\"/>"));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_FALSE(done);
    Answer(LastId(StartupLookups::kColumnsQuery),
           Packet(Field("fld_ident") + Field("kind"),
                  "<ROW fld_ident=\"CO_CODICE\" kind=\"ST\"/><ROW fld_ident=\"CO_PREZZO\" "
                  "kind=\"NU\"/>"));
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->first);
    EXPECT_TRUE(lookups.Loaded());
    EXPECT_EQ(lookups.ColumnDefinitions().RowCount(), 2u);
    EXPECT_EQ(feed.Context().phases.Name('N'), "Continua");
    ASSERT_NE(feed.Context().natura.Find("AZ"), nullptr);
    // Column definitions arrive in row order: entry 1 is the second row, CO_PREZZO.
    EXPECT_EQ(feed.Context().columns.at(1).column, QuoteColumn::CO_PREZZO);
    EXPECT_EQ(dispatcher.Count(), 0u);

    // Once per process: a new session asks nothing again.
    Run();
    // After a full load nothing is sent, and done reports success at once.
    EXPECT_EQ(sent.size(), 3u);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->first);
}

TEST_F(StartupLookupsTest, OnlyMissingColumnDefinitionsAreFatal) {
    Run();
    dispatcher.Multicast(LastId(StartupLookups::kPhasesQuery) + "SQL-ERROR no such table");
    dispatcher.Multicast(LastId(StartupLookups::kGroupsQuery) + "SQL-ERROR no such table");
    // Failed phase and group lists still lead on to the column query.
    ASSERT_EQ(sent.size(), 3u);
    dispatcher.Multicast(LastId(StartupLookups::kColumnsQuery) + "SQL-ERROR denied");
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->first);
    EXPECT_EQ(done->second, "SQL-ERROR denied");
    EXPECT_FALSE(lookups.Loaded());
    // With the column definitions refused, done carries the error text and the feed keeps its
    // built-in phase names.
    EXPECT_EQ(feed.Context().phases.Name('N'), "Negoziazione"); // built-in names stand in

    // The next session tries again, the optional lists first.
    Run();
    // A failed load makes the next Run start again from the phases query.
    ASSERT_EQ(sent.size(), 4u);
    LastId(StartupLookups::kPhasesQuery);
}

TEST_F(StartupLookupsTest, TypicalUsesComeBeforeTheColumnsAndMayFail) {
    lookups.SetLoadTypicalUses(true);
    Run();
    dispatcher.Multicast(LastId(StartupLookups::kPhasesQuery) + "SQL-ERROR no such table");
    dispatcher.Multicast(LastId(StartupLookups::kGroupsQuery) + "SQL-ERROR no such table");
    // With typical uses enabled, that query comes between the groups and the columns, and its
    // failure still leads on to the columns.
    ASSERT_EQ(sent.size(), 3u);
    dispatcher.Multicast(LastId(StartupLookups::kTypicalUsesQuery) + "SQL-ERROR timeout");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_FALSE(done);
    EXPECT_EQ(lookups.TypicalUses().RowCount(), 0u);
    Answer(
        LastId(StartupLookups::kColumnsQuery),
        Packet(Field("fld_ident") + Field("kind"), "<ROW fld_ident=\"CO_CODICE\" kind=\"ST\"/>"));
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->first);

    // A later session asks again only for what failed, in the same order.
    Run();
    // The second Run asks again for phases, groups and typical uses, which failed, but not for the
    // columns: three more lines, 7 in all.
    ASSERT_EQ(sent.size(), 5u);
    LastId(StartupLookups::kPhasesQuery);
    dispatcher.Multicast(LastId(StartupLookups::kPhasesQuery) + "SQL-ERROR no such table");
    dispatcher.Multicast(LastId(StartupLookups::kGroupsQuery) + "SQL-ERROR no such table");
    Answer(LastId(StartupLookups::kTypicalUsesQuery),
           Packet(Field("typical_use") + Field("description_ita"),
                  "<ROW typical_use=\"AZ\" description_ita=\"Azioni\"/>"));
    EXPECT_EQ(lookups.TypicalUses().RowCount(), 1u);
    ASSERT_TRUE(done);
    EXPECT_EQ(sent.size(), 7u); // the columns are not asked again
}

} // namespace
} // namespace velq
