// Client-line parsers, fault knobs, options, accounts and the universe.
#include "accounts.h"
#include "base/name_guard.h"
#include "client_line.h"
#include "faults.h"
#include "options.h"
#include "universe.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace velq::sim {
namespace {

TEST(AccessLogin, ReadsBothSeparatorsAndEmptyPasswords) {
    struct Case {
        const char* line;
        bool ok;
        const char* user;
        const char* domain;
        const char* password;
    };
    // Only the first "|SetSId:" splits user from password, so the rest, further separators
    // included, is the password; in the ':' form the password may hold colons; an empty password
    // is accepted, while a missing user, a missing password part, another leading letter or a
    // space in the user are refused.
    const Case cases[] = {
        {"Ldemo@VLQ|SetSId:demo", true, "demo", "VLQ", "demo"},
        {"Ldemo@VLQ:pw:with:colons", true, "demo", "VLQ", "pw:with:colons"},
        {"Lmario@VLQ|SetSId:", true, "mario", "VLQ", ""},
        {"Ldemo@VLQ|SetSId:a|SetSId:b", true, "demo", "VLQ", "a|SetSId:b"},
        {"Ldemo", false, "", "", ""},
        {"L@VLQ:x", false, "", "", ""},
        {"Ldemo@VLQ", false, "", "", ""},
        {"Xdemo@VLQ:demo", false, "", "", ""},
        {"Lde mo@VLQ:demo", false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto login = ParseAccessLogin(c.line);
        ASSERT_EQ(login.has_value(), c.ok);
        // The fields are checked only for accepted lines.
        if (c.ok) {
            EXPECT_EQ(login->user, c.user);
            EXPECT_EQ(login->domain, c.domain);
            EXPECT_EQ(login->password, c.password);
        }
    }
}

TEST(ClassifyCommand, KnowsTheStartUpRequestsAndTaggedOnes) {
    struct Case {
        const char* line;
        CommandKind kind;
        const char* tag;
        const char* args;
    };
    // A leading {...} tag is split off, with a space after it skipped, as in the GETFILE case; an
    // unterminated brace makes the line Unknown, a longer word such as INFORMAZIONI is not taken
    // as INFO, and LATEST-VERSION keeps the space before its argument.
    const Case cases[] = {
        {"ASL 100", CommandKind::Asl, "", "100"},
        {"AS-*,+11_A", CommandKind::Subscription, "", "-*,+11_A"},
        {"EXLIST", CommandKind::ExchangeList, "", ""},
        {"LATEST-VERSION 0.1.0", CommandKind::LatestVersion, "", " 0.1.0"},
        {"INFO", CommandKind::Info, "", ""},
        {"INFORMAZIONI", CommandKind::Unknown, "", ""},
        {"ECHO START-MARKER", CommandKind::Echo, "", "START-MARKER"},
        {"?", CommandKind::KeepAliveProbe, "", ""},
        {"SORT-BEGIN t|3", CommandKind::SortBegin, "", "t|3"},
        {"SORT t|3|A", CommandKind::SortCodes, "", "t|3|A"},
        {"{SQLM-1}SQL ANA|c2VsZWN0|0", CommandKind::Sql, "{SQLM-1}", "ANA|c2VsZWN0|0"},
        {"{GTBA-x-1} GETFILE a.tbx|u", CommandKind::GetFile, "{GTBA-x-1}", "a.tbx|u"},
        {"{GAIP-t-1}SUBSET VELQ40", CommandKind::Subset, "{GAIP-t-1}", "VELQ40"},
        {"{OPN1-t-1}IFIND3 MKT=11|0|", CommandKind::Find, "{OPN1-t-1}", "MKT=11|0|"},
        {"{unterminated SQL", CommandKind::Unknown, "", ""},
        {"GRAF_CLOSE 7|", CommandKind::HistoryClose, "", "7|"},
        {"PORTF-ACCTS VLQ", CommandKind::PortfolioAccounts, "", "VLQ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ClientCommand cmd = ClassifyCommand(c.line);
        EXPECT_EQ(cmd.kind, c.kind);
        EXPECT_EQ(cmd.tag, c.tag);
        // Arguments are compared only for lines with a known kind.
        if (c.kind != CommandKind::Unknown)
            EXPECT_EQ(cmd.args, c.args);
    }
}

TEST(Subscription, SignsAreStickyAndStarClears) {
    // '-' followed by '*' sets clear_all instead of naming an item; a sign holds for every
    // following item until the next sign, and the trailing '!' marks the last item for the book.
    const auto full = ParseSubscription("AS-*,+1_XYZ,1_QRS!");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->verb, 'A');
    EXPECT_TRUE(full->clear_all);
    ASSERT_EQ(full->items.size(), 2u);
    EXPECT_TRUE(full->items[1].add);
    EXPECT_TRUE(full->items[1].book);
    EXPECT_EQ(full->items[1].code, "1_QRS");

    const auto change = ParseSubscription("YS-2_ABC,2_DEF,+1_XYZ");
    ASSERT_TRUE(change);
    ASSERT_EQ(change->items.size(), 3u);
    EXPECT_FALSE(change->items[0].add);
    EXPECT_FALSE(change->items[1].add);
    EXPECT_TRUE(change->items[2].add);
    EXPECT_FALSE(change->clear_all);

    // Of the malformed items three are counted as rejected and only E survives as an item.
    const auto bad = ParseSubscription("XS+A|B,C D,,!,E");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->rejected, 3u);
    ASSERT_EQ(bad->items.size(), 1u);
    EXPECT_EQ(bad->items[0].code, "E");
    // An unknown verb letter gives no result at all.
    EXPECT_FALSE(ParseSubscription("QS+A"));
}

TEST(RequestParsers, HistorySortFindAndSql) {
    // The handle is an integer and the period text is kept; from may be a date or a date with a
    // time, while a non-numeric handle, a space in the code, a seven-digit date or missing fields
    // are refused.
    const auto h = ParseHistoryRequest("42|11_ABC|5MIN|20240102|20240131");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->handle, 42);
    EXPECT_EQ(h->period, "5MIN");
    EXPECT_TRUE(ParseHistoryRequest("42|11_ABC|1MIN|20240102093000|20240131"));
    EXPECT_FALSE(ParseHistoryRequest("x|11_ABC|1MIN|20240102|20240131"));
    EXPECT_FALSE(ParseHistoryRequest("1|11 ABC|1MIN|20240102|20240131"));
    EXPECT_FALSE(ParseHistoryRequest("1|11_ABC|1MIN|2024010|20240131"));
    EXPECT_FALSE(ParseHistoryRequest("1|11_ABC|1MIN"));

    // The first field is the table name, spaces allowed, then the column number and the codes.
    const auto sort = ParseSortRequest("Tabella 1|4|11_A|11_B");
    ASSERT_TRUE(sort);
    EXPECT_EQ(sort->column, 4);
    EXPECT_EQ(sort->codes.size(), 2u);
    EXPECT_FALSE(ParseSortRequest("t|x"));

    // The criterion is the text before the first '|', the column number follows it; -1 asks for no
    // sort.
    const FindRequest find = ParseFindRequest("MKT=11;GRP=BAN|12|");
    EXPECT_EQ(find.criterion, "MKT=11;GRP=BAN");
    EXPECT_EQ(find.column, 12);
    EXPECT_EQ(ParseFindRequest("MKT=110|").criterion, "MKT=110");
    const FindRequest unsorted = ParseFindRequest("MKT=11;TXT=AL|-1|"); // no sort column
    EXPECT_EQ(unsorted.criterion, "MKT=11;TXT=AL");
    EXPECT_EQ(unsorted.column, -1);

    // The trailing "|0" is optional, but the database name and payload are not.
    EXPECT_TRUE(ParseSqlRequest("ANA|c2VsZWN0|0"));
    EXPECT_TRUE(ParseSqlRequest("ANA|c2VsZWN0"));
    EXPECT_FALSE(ParseSqlRequest("ANA"));
    EXPECT_FALSE(ParseSqlRequest("|x|0"));
}

TEST(Faults, NamesValuesAndClear) {
    SimOptions web_options;
    FaultSettings f;
    std::string why;
    // The why text is filled only on failure, so the same string is reused across calls.
    EXPECT_TRUE(ApplyFault(f, "silence", &why));
    EXPECT_TRUE(f.silence);
    EXPECT_TRUE(ApplyFault(f, "byte-writes", &why));
    EXPECT_EQ(f.split_writes, 1);
    EXPECT_TRUE(ApplyFault(f, "refuse=sql", &why));
    EXPECT_TRUE(f.refuse_sql);
    EXPECT_TRUE(ApplyFault(f, "delay=250", &why));
    EXPECT_EQ(f.delay_ms, 250);
    EXPECT_FALSE(ApplyFault(f, "delay=-1", &why));
    EXPECT_FALSE(ApplyFault(f, "refuse=everything", &why));
    EXPECT_FALSE(ApplyFault(f, "melt", &why));
    // Failed settings leave the earlier values untouched.
    EXPECT_EQ(f.delay_ms, 250); // unchanged by the failures
    // The web role's knobs.
    EXPECT_TRUE(ApplyFault(f, "web-delay", &why));
    // web-delay without a value sets 2000 ms; 60001 is refused as out of range.
    EXPECT_EQ(f.web_delay_ms, 2000);
    EXPECT_FALSE(ApplyFault(f, "web-delay=60001", &why));
    EXPECT_TRUE(ApplyFault(f, "web-fail=/news/index.html", &why));
    EXPECT_NE(DescribeFaults(f).find("web-fail=/news/index.html"), std::string::npos);
    // "clear" resets every knob, the web ones included.
    EXPECT_TRUE(ApplyFault(f, "clear", &why));
    EXPECT_FALSE(f.silence);
    EXPECT_EQ(f.split_writes, 0);
    EXPECT_TRUE(f.web_fail.empty());
    // Port 0 is accepted for the web role.
    EXPECT_TRUE(ParseOptions({"--web-port", "0"}, web_options, &why)) << why;
    EXPECT_EQ(web_options.web_port, 0);
}

TEST(Options, ParsesTheContractLine) {
    SimOptions o;
    std::string why;
    // Values may follow as a separate argument or after '='; repeated --fault options each apply,
    // and "hash" selects checksummed lines.
    ASSERT_TRUE(
        ParseOptions({"--access-port", "0", "--data-port=9001", "--seed", "7", "--rate", "200000",
                      "--fault", "silence", "--fault", "refuse=data", "--lines", "hash"},
                     o, &why))
        << why;
    EXPECT_EQ(o.data_port, 9001);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.rate, 200000);
    EXPECT_TRUE(o.faults.silence);
    EXPECT_TRUE(o.faults.refuse_data);
    EXPECT_EQ(o.lines, LineMode::Checksummed);
    // A port above 65535, an option without its value and an unknown option are all refused.
    EXPECT_FALSE(ParseOptions({"--access-port", "70000"}, o, &why));
    EXPECT_FALSE(ParseOptions({"--rate"}, o, &why));
    EXPECT_FALSE(ParseOptions({"--bogus"}, o, &why));
}

TEST(Accounts, LoadsSectionsAndRefusesUncarriableParameters) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("velqsim-accounts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto good = folder / "good.ini";
    // The file uses CRLF line ends; user and domain are looked up without regard to case, the
    // password must match exactly, and parameters keep their file order without the "Param."
    // prefix.
    std::ofstream(good)
        << "[Server]\r\nLatestVersion=0.3 0.2\r\n[Account one]\r\nUser=Mario\r\nDomain=VLQ\r\n"
           "Password=s3cret\r\nParam._AppName=Prova\r\nParam._Pull=1\r\nParam.Borsa=http://x/y\r\n"
           "[Account two]\r\nUser=old\r\nPassword=x\r\nExpired=1\r\n";
    AccountBook book;
    std::string why;
    ASSERT_TRUE(AccountBook::Load(good, book, &why)) << why;
    EXPECT_EQ(book.texts().latest_version, "0.3 0.2");
    const Account* mario = book.Find("mario", "vlq");
    ASSERT_NE(mario, nullptr);
    EXPECT_TRUE(AccountBook::PasswordMatches(*mario, "s3cret"));
    EXPECT_FALSE(AccountBook::PasswordMatches(*mario, "s3cre"));
    EXPECT_FALSE(AccountBook::PasswordMatches(*mario, "S3cret"));
    ASSERT_EQ(mario->params.size(), 3u);
    EXPECT_EQ(mario->params[2].first, "Borsa");
    // The second account names no domain yet is found under VLQ, and is marked expired.
    ASSERT_NE(book.Find("old", "VLQ"), nullptr);
    EXPECT_TRUE(book.Find("old", "VLQ")->expired);

    const auto bad = folder / "bad.ini";
    // A ']' in a parameter value is refused and the reason names the parameter; the welcome line
    // carries parameters inside brackets.
    std::ofstream(bad) << "[Account x]\r\nUser=x\r\nPassword=y\r\nParam._AppName=a]b\r\n";
    EXPECT_FALSE(AccountBook::Load(bad, book, &why));
    EXPECT_NE(why.find("_AppName"), std::string::npos);
    EXPECT_FALSE(AccountBook::Load(folder / "missing.ini", book, &why));
    // The folder is removed only when the test gets this far.
    std::filesystem::remove_all(folder);
}

TEST(Universe, CodesAreSafeUniqueAndIsinsValid) {
    // The check digit follows the ISIN rule, with letters turned into numbers first.
    EXPECT_EQ(IsinCheckDigit("US037833100"), '5');
    EXPECT_EQ(IsinCheckDigit("DE000BAY001"), '7'); // letters inside the number
    EXPECT_TRUE(IsValidIsin("US0378331005"));
    EXPECT_FALSE(IsValidIsin("US0378331006"));

    // Seed 1 builds the instruments: each code must be safe, start with its market's two-character
    // prefix, have no lower-case letters and be unique, and each ISIN must be valid.
    const Universe u = BuildUniverse(1);
    EXPECT_GE(u.instruments.size(), 250u);
    EXPECT_GE(u.markets.size(), 5u);
    std::set<std::string> codes;
    for (const Instrument& in : u.instruments) {
        SCOPED_TRACE(in.code);
        EXPECT_TRUE(IsSafeCode(in.code));
        EXPECT_EQ(in.code.substr(0, 2), u.markets[in.market].prefix);
        EXPECT_EQ(in.code.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
        EXPECT_TRUE(IsValidIsin(in.isin));
        EXPECT_TRUE(codes.insert(in.code).second);
        // Find must return the instrument's own index, taken by pointer difference from the
        // vector's start.
        EXPECT_EQ(u.Find(in.code), static_cast<int>(&in - u.instruments.data()));
    }
    EXPECT_EQ(u.Find("11_nonexistent"), -1);
    // Same seed, same universe; another seed, other names.
    EXPECT_EQ(BuildUniverse(1).instruments[5].name, u.instruments[5].name);
    EXPECT_NE(BuildUniverse(2).instruments[5].name, u.instruments[5].name);
}

} // namespace
} // namespace velq::sim
