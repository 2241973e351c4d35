// velq-search's command line and its two output forms, over a small tree fed the service's
// answer lines, without a session.
#include "search_options.h"
#include "search_output.h"

#include <gtest/gtest.h>

namespace velq::search_tool {
namespace {

// The cases show that omitted options default to sort 0 and a timeout of 15, that -m and -t are
// short forms, and that "--opt value" and "--opt=value" read the same.
TEST(SearchOptions, ReadsWhatAUserTypes) {
    const struct {
        std::vector<std::string> args;
        SearchMode mode;
        std::string node, criterion;
        int sort, timeout;
        bool groups, json;
    } cases[] = {
        {{"--markets"}, SearchMode::Markets, "", "", 0, 15, false, false},
        {{"-m", "--groups", "--json", "-t", "3"}, SearchMode::Markets, "", "", 0, 3, true, true},
        {{"--list", "11|AZ|Azioni e quote"},
         SearchMode::List,
         "11|AZ|Azioni e quote",
         "",
         0,
         15,
         false,
         false},
        {{"--list=11"}, SearchMode::List, "11", "", 0, 15, false, false},
        {{"--find", "MKT=11;GRP=BAN", "--sort=4", "--timeout=60"},
         SearchMode::Find,
         "",
         "MKT=11;GRP=BAN",
         4,
         60,
         false,
         false},
    };
    for (const auto& c : cases) {
        // Each case's first argument labels its failures, since every case runs through the same
        // checks.
        SCOPED_TRACE(c.args.front());
        SearchOptions o;
        std::string error;
        ASSERT_TRUE(ParseSearchOptions(c.args, o, error)) << error;
        EXPECT_EQ(o.mode, c.mode);
        EXPECT_EQ(o.node, c.node);
        EXPECT_EQ(o.criterion, c.criterion);
        EXPECT_EQ(o.sort_column, c.sort);
        EXPECT_EQ(o.timeout_seconds, c.timeout);
        EXPECT_EQ(o.groups, c.groups);
        EXPECT_EQ(o.json, c.json);
    }
    // The shared login options go to the shared part.
    SearchOptions o;
    std::string error;
    // The user argument is split at "@" into user and domain, as the expectations below show.
    ASSERT_TRUE(ParseSearchOptions({"-s", "h:1", "-u", "ann@DOM", "--ask-password", "-v",
                                    "--settings-folder", "d", "--markets"},
                                   o, error))
        << error;
    EXPECT_EQ(o.servers, std::vector<std::string>{"h:1"});
    EXPECT_EQ(o.user, "ann");
    EXPECT_EQ(o.domain, "DOM");
    EXPECT_TRUE(o.ask_password && o.verbose);
    EXPECT_EQ(o.settings_folder, "d");
}

// Each case must be refused, and its error must contain the expected fragment; the fragment is
// also printed when the parse wrongly succeeds.
TEST(SearchOptions, MistakesAreReportedBeforeAnythingIsSent) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "nothing to search"},
        {{"--markets", "--list", "11"}, "only one of"},
        {{"--list", "11", "--groups"}, "--groups goes with --markets"},
        {{"--list"}, "option --list needs a value"},
        {{"--list", "11\r\nEXLIST"}, "--list wants a market or a group"},
        {{"--list", ""}, "--list wants a market or a group"},
        // A bar would move the sort column the service reads; a line end would add a request.
        {{"--find", "MKT=11|9"}, "--find wants a criterion"},
        {{"--find", "MKT=11\rQUIT"}, "--find wants a criterion"},
        {{"--find", "MKT=11", "--sort", "-1"}, "--sort wants a column number"},
        {{"--markets", "--timeout", "0"}, "--timeout wants seconds"},
        {{"--markets", "--json=yes"}, "option --json takes no value"},
        {{"--markets", "--server", "nohost"}, "--server wants HOST:PORT"},
        {{"--markets", "11"}, "unexpected argument"},
        {{"--bogus"}, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        SearchOptions o;
        std::string error;
        EXPECT_FALSE(ParseSearchOptions(c.args, o, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A tree as the service fills it: two markets, one with a group whose name holds a ":" and
// instruments whose descriptions need quoting, one cp1252 letter among them.
class SearchOutput : public ::testing::Test {
protected:
    SearchOutput() {
        // Market entries have the form "code=name"; the name of FC holds a comma and quotes, so it
        // needs CSV quoting later.
        tree.CaricaMercati({"11=Azioni Velq", "FC=Futures, \"Velq\""});
        // One IGROUP line yields two groups of market 11, BAN and AZ; the ILIST lines carry the
        // node, then ":" and "|"-separated "code=description" entries, where the node's own ":"
        // must not end it.
        for (const char* line :
             {"IGROUP-BEGIN 11", "IGROUP:11|BAN|Banche|AZ|Azioni: ordinarie", "IGROUP-END 11",
              "ILIST-BEGIN 11|AZ|Azioni: ordinarie",
              "ILIST:11|AZ|Azioni: ordinarie:11_B=Beta, \"B\"|11_A=Alfa Societ\xE0",
              "ILIST:11|AZ|Azioni: ordinarie:11_C=Gamma\nbis", "ILIST-END 11|AZ|Azioni: ordinarie"})
            tree.HandleLine(line);
    }
    // The CSV writer's header is the column line; the JSON writer's header is empty, since the
    // JSON output below begins directly with "{".
    std::string Print(bool json, const std::vector<SearchRecord>& records) const {
        const RecordWriter writer(json);
        std::string text = writer.Header();
        for (const SearchRecord& r : records)
            text += writer.Line(r);
        return text;
    }
    SearchTree tree;
};

// A field holding a comma or quote is quoted with inner quotes doubled, so Futures, "Velq" prints
// as "Futures, ""Velq""".
TEST_F(SearchOutput, CsvQuotesWhatWouldBreakAField) {
    EXPECT_EQ(Print(false, MarketRecords(tree)), "kind,node,code,description\n"
                                                 "market,11,11,Azioni Velq\n"
                                                 "market,FC,FC,\"Futures, \"\"Velq\"\"\"\n");
    // TrovaNodo gives null for an unknown node; markets are found by their bare code.
    const SearchNode* market = tree.TrovaNodo("11");
    ASSERT_NE(market, nullptr);
    // Groups are listed in description order, AZ before BAN, and each group's node is
    // market|code|name.
    EXPECT_EQ(Print(false, NodeRecords(*market)),
              "kind,node,code,description\n"
              "group,11|AZ|Azioni: ordinarie,AZ,Azioni: ordinarie\n"
              "group,11|BAN|Banche,BAN,Banche\n");
    const SearchNode* group = tree.TrovaNodo("11|AZ|Azioni: ordinarie");
    ASSERT_NE(group, nullptr);
    // By description, as the search window lists them; text in UTF-8.
    EXPECT_EQ(Print(false, NodeRecords(*group)),
              "kind,node,code,description\n"
              "instrument,11|AZ|Azioni: ordinarie,11_A,Alfa Societ\xC3\xA0\n"
              "instrument,11|AZ|Azioni: ordinarie,11_B,\"Beta, \"\"B\"\"\"\n"
              "instrument,11|AZ|Azioni: ordinarie,11_C,\"Gamma\nbis\"\n");
}

TEST_F(SearchOutput, JsonLinesCarryTheSameFields) {
    const SearchNode* group = tree.TrovaNodo("11|AZ|Azioni: ordinarie");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Print(true, NodeRecords(*group)),
              "{\"kind\":\"instrument\",\"node\":\"11|AZ|Azioni: ordinarie\",\"code\":\"11_A\","
              "\"description\":\"Alfa Societ\xC3\xA0\"}\n"
              "{\"kind\":\"instrument\",\"node\":\"11|AZ|Azioni: ordinarie\",\"code\":\"11_B\","
              "\"description\":\"Beta, \\\"B\\\"\"}\n"
              "{\"kind\":\"instrument\",\"node\":\"11|AZ|Azioni: ordinarie\",\"code\":\"11_C\","
              "\"description\":\"Gamma\\u000abis\"}\n");
    // A criterion's list keeps the service's order.
    EXPECT_EQ(Print(true, FindRecords("MKT=11", {{"11_Z", "Zeta"}, {"11_A", "Alfa"}})),
              "{\"kind\":\"instrument\",\"node\":\"MKT=11\",\"code\":\"11_Z\","
              "\"description\":\"Zeta\"}\n"
              "{\"kind\":\"instrument\",\"node\":\"MKT=11\",\"code\":\"11_A\","
              "\"description\":\"Alfa\"}\n");
}

} // namespace
} // namespace velq::search_tool
