// velqsim as a program, driven by a client written from the protocol description: both login
// hops, the start-up exchange, subscriptions and quote lines in every line form, lookups,
// histories, several clients at once and the fault knobs.
#include "base/base64.h"
#include "protocol_client.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <set>
#include <sys/wait.h>

namespace velq::simtest {
namespace {

using Clock = std::chrono::steady_clock;

// substr clamps to the length of s, so a prefix longer than s compares the shorter text against p
// and fails, while an empty prefix matches every line.
bool StartsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// Codes of the first basket the service lists after INFO.
std::vector<std::string> BasketCodes(LineClient& c) {
    std::vector<std::string> codes;
    c.Send("INFO");
    // The echo marker is sent right after INFO so that ReadUntil has a line to stop on once the
    // INFO answers have been read, instead of waiting for its full timeout.
    c.Send("ECHO CODES-DONE");
    std::vector<std::string> seen;
    c.ReadUntil([](const std::string& l) { return l == "CODES-DONE"; }, 5000, &seen);
    for (const std::string& l : seen) {
        // Only the first SUBSET: line is used; once codes holds anything, every later basket line
        // is skipped.
        if (!StartsWith(l, "SUBSET:") || !codes.empty())
            continue;
        // find(':', 7) skips the seven characters of "SUBSET:" and finds the colon that ends the
        // basket name; for "SUBSET:B:X=1|Y=2" pos becomes 9 and the loop yields the entries "X=1"
        // and "Y=2", so the codes X and Y.
        std::size_t pos = l.find(':', 7) + 1;
        while (pos < l.size()) {
            // For the last entry find returns npos, and min clamps it to the line size so that
            // entry runs to the end of the line.
            const std::size_t bar = std::min(l.find('|', pos), l.size());
            const std::string entry = l.substr(pos, bar - pos);
            // Only the part before '=' is kept; an entry without '=' is kept whole, because find
            // gives npos and substr then takes everything.
            codes.push_back(entry.substr(0, entry.find('=')));
            pos = bar + 1;
        }
    }
    return codes;
}

// Quote records of the lines read during `ms` (lines that are not quotes are ignored).
std::vector<QuoteRecord> CollectRecords(LineClient& c, int ms, std::set<char>* forms = nullptr) {
    std::vector<QuoteRecord> records;
    // The loop runs until this deadline however many lines arrive, so a call always takes about ms
    // milliseconds; tests use that to wait as well as to collect.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        // The short 50 ms read keeps the deadline check frequent; an empty result only means
        // nothing arrived in that slice.
        const auto raw = c.ReadLine(50);
        if (!raw)
            continue;
        // The first byte of each raw line is recorded before expansion, which is how a test sees
        // which line forms the service sent.
        if (forms && !raw->empty())
            forms->insert((*raw)[0]);
        const auto text = ExpandReceivedLine(*raw);
        if (!text) {
            // Lines that fail to expand are counted on the client; the fault tests read
            // dropped_lines to check bad checksums and split writes.
            ++c.dropped_lines;
            continue;
        }
        // Only expanded lines beginning with 'a' are cut into records; echoes, probes and other
        // answers are ignored.
        if (!text->empty() && (*text)[0] == 'a') {
            auto cut = CutQuoteLine(*text);
            records.insert(records.end(), cut.begin(), cut.end());
        }
    }
    return records;
}

std::string SqlLine(const std::string& id, const std::string& sql, const std::string& db = "ANA") {
    // The line is the tag, "SQL ", the database name, the query in base64 and a trailing "|0",
    // each part joined by '|'.
    return id + "SQL " + db + "|" + Base64Encode(sql) + "|0";
}

// Runs a lookup; the decoded packet, or "ERROR:" + the refusal.
std::string RunSql(LineClient& c, const std::string& sql, const std::string& db = "ANA") {
    // The counter lives across all calls in the process, so every lookup gets its own tag and a
    // late reply to an earlier lookup cannot match this one's predicate.
    static int n = 0;
    const std::string id = "{SQLM-TEST-" + std::to_string(++n) + "}";
    c.Send(SqlLine(id, sql, db));
    std::vector<std::string> seen;
    const auto last = c.ReadUntil(
        [&](const std::string& l) {
            // Only the end or error line carrying this lookup's tag stops the read.
            return StartsWith(l, id + "SQL-END") || StartsWith(l, id + "SQL-ERROR");
        },
        10000, &seen);
    if (!last)
        return "TIMEOUT";
    if (StartsWith(*last, id + "SQL-ERROR"))
        return "ERROR:" + last->substr(id.size() + 9);
    std::string base64;
    // The packet can arrive over several "SQL:" lines; the text after each line's first '|' is
    // joined and decoded once at the end.
    for (const std::string& l : seen)
        if (StartsWith(l, id + "SQL:"))
            base64 += l.substr(l.find('|') + 1);
    return Base64Decode(base64).value_or("BAD-BASE64");
}

TEST(VelqsimE2e, LoginBothHopsAndStartUpExchange) {
    SimProcess sim;
    // ready_line is printed when the process did not come up, to show what it reported.
    ASSERT_TRUE(sim.ok()) << sim.ready_line;

    // A good access login answers "welcome", the data host and port, a bracketed parameter list
    // and then the token.
    const std::string welcome = AccessLogin(sim.access_port, "Ldemo@VLQ|SetSId:demo");
    // The welcome must name the data port of this very process.
    EXPECT_TRUE(StartsWith(welcome, "welcome 127.0.0.1:" + std::to_string(sim.data_port) + " ["))
        << welcome;
    EXPECT_NE(welcome.find("_AppName=Velquote|"), std::string::npos);
    EXPECT_NE(welcome.find("_Book=1"), std::string::npos);
    // The plain ':' separator form is accepted too; rfind with position 0 is a starts-with check.
    EXPECT_EQ(AccessLogin(sim.access_port, "Ldemo@VLQ:demo").rfind("welcome ", 0), 0u);
    for (const char* bad :
         {"Ldemo@VLQ|SetSId:wrong", "Lnobody@VLQ|SetSId:demo", "Ldemo@XYZ:demo", "hello"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(AccessLogin(sim.access_port, bad), "invalid login");
    }

    // A token serves one data login only; an invented one none.
    std::string token = welcome.substr(welcome.find(']') + 2);
    {
        // All three connections live in this block, so they are closed before the main client logs
        // in.
        LineClient first, second, forged;
        ASSERT_TRUE(first.Connect(sim.data_port) && first.Send("L" + token));
        EXPECT_EQ(first.ReadLine().value_or(""), "welcome");
        ASSERT_TRUE(second.Connect(sim.data_port) && second.Send("L" + token));
        EXPECT_EQ(second.ReadLine().value_or(""), "access denied");
        ASSERT_TRUE(forged.Connect(sim.data_port) &&
                    forged.Send("L0123456789ABCDEF0123456789ABCDEF"));
        EXPECT_EQ(forged.ReadLine().value_or(""), "access denied");
    }

    LineClient c;
    ASSERT_TRUE(LoginBothHops(sim, c));
    // The start-up requests go out together, with the echo last so its marker ends the read after
    // their answers.
    for (const char* line : {"ASL 100", "EXLIST", "LATEST-VERSION 0.1.0", "INFO", "TIME",
                             "GETFILE profondita.html|http://web/push/profondita.html",
                             "GETFILE abi.txt|http://web/static/abi.txt", "DYNALIST EMITTENTI_SD",
                             "NDG", "ECHO START-MARKER"})
        ASSERT_TRUE(c.Send(line));
    std::vector<std::string> seen;
    ASSERT_TRUE(
        c.ReadUntil([](const std::string& l) { return l == "START-MARKER"; }, 10000, &seen));
    auto has = [&](std::string_view prefix) {
        return std::any_of(seen.begin(), seen.end(),
                           [&](const std::string& l) { return StartsWith(l, prefix); });
    };
    EXPECT_TRUE(has("EXLIST:11="));
    EXPECT_TRUE(has("LATEST-VERSION:0.1 0.0"));
    EXPECT_TRUE(has("INFO:"));
    EXPECT_TRUE(has("SUBSET-BEGIN "));
    EXPECT_TRUE(has("FILE-END profondita.html|"));
    EXPECT_TRUE(has("DYNALIST:EMITTENTI_SD:"));
    EXPECT_TRUE(has("DYNALIST-END EMITTENTI_SD"));
    EXPECT_TRUE(has("NDG:"));
    EXPECT_TRUE(has("NDG-END"));
    const auto time = std::find_if(seen.begin(), seen.end(),
                                   [](const std::string& l) { return StartsWith(l, "TIME:"); });
    ASSERT_NE(time, seen.end());
    // "TIME:" is five characters, followed by a fourteen-character timestamp.
    EXPECT_EQ(time->size(), 5u + 14u);
    std::string abi;
    for (const std::string& l : seen)
        if (StartsWith(l, "FILE:abi.txt|"))
            abi += Base64Decode(l.substr(l.rfind('|') + 1)).value_or("?");
    EXPECT_NE(abi.find('\t'), std::string::npos);

    c.Send("MARQUEE");
    c.Send("ARCEXTENSION");
    // "?" is a keep-alive probe from the client, to be answered with "!".
    c.Send("?");
    EXPECT_TRUE(c.ReadUntil([](const std::string& l) { return StartsWith(l, "MARQUEE:"); }));
    EXPECT_TRUE(
        c.ReadUntil([](const std::string& l) { return StartsWith(l, "ARCEXTENSION: D="); }));
    EXPECT_TRUE(c.ReadUntil([](const std::string& l) { return l == "!"; }));

    // The catalogue lookup must decode into XML whose DATAPACKET holds at least 50 ROW elements.
    const std::string packet =
        RunSql(c, "select fld_ident,ita_desc,ita_desc_long,align,width,kind,typical_use from "
                  "fielddefs order by id;");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(packet.c_str())) << packet.substr(0, 200);
    const auto rows = doc.child("DATAPACKET").child("ROWDATA").children("ROW");
    EXPECT_GE(std::distance(rows.begin(), rows.end()), 50);

    EXPECT_EQ(sim.Stop(), 0); // SIGTERM ends it cleanly
}

TEST(VelqsimE2e, KeepAliveBothWaysAndIdleClientsDropped) {
    // Short keep-alive and idle times keep the whole test within a few seconds.
    SimProcess sim({"--keepalive-ms", "300", "--idle-timeout-ms", "1500"});
    ASSERT_TRUE(sim.ok());
    LineClient c;
    ASSERT_TRUE(LoginBothHops(sim, c));
    // Nothing subscribed: the service probes, the client answers, and stays connected.
    for (int i = 0; i < 4; ++i) {
        // Each service probe must arrive within 2 seconds and is answered with "!".
        ASSERT_TRUE(c.ReadUntil([](const std::string& l) { return l == "?"; }, 2000));
        c.Send("!");
    }
    c.Send("?");
    EXPECT_TRUE(c.ReadUntil([](const std::string& l) { return l == "!"; }, 2000));
    // A client that goes quiet is let go.
    const auto start = Clock::now();
    // Lines are drained until a read waits 3 seconds for nothing or the connection ends; the
    // session must then be closed, and within 10 seconds of the start.
    while (c.ReadLine(3000)) {
    }
    EXPECT_TRUE(c.closed());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

TEST(VelqsimE2e, QuotesOnlyForSubscribedCodesInEveryLineForm) {
    // A high rate with mixed line forms gives many records of every form within 1.5 seconds.
    SimProcess sim({"--rate", "4000", "--lines", "mixed"});
    ASSERT_TRUE(sim.ok());
    LineClient c;
    ASSERT_TRUE(LoginBothHops(sim, c));
    const auto codes = BasketCodes(c);
    ASSERT_GE(codes.size(), 4u);
    // "-*" clears the set, '+' adds both codes, and the trailing '!' marks only the last item for
    // the book, as the subscription parser test shows; so codes[1] gets the book and codes[0] does
    // not.
    c.Send("AS-*,+" + codes[0] + "," + codes[1] + "!");
    std::set<char> forms;
    const auto records = CollectRecords(c, 1500, &forms);
    ASSERT_GT(records.size(), 100u);
    EXPECT_EQ(c.dropped_lines, 0u);
    // All three raw line forms, '#', '@' and 'a', must have been seen.
    EXPECT_TRUE(forms.count('#') && forms.count('@') && forms.count('a'));
    std::map<std::string, int> per_code;
    bool plain_book = false, book_levels = false, snapshot_isin = false;
    for (const QuoteRecord& r : records) {
        ++per_code[r.code];
        if (r.code == codes[0])
            plain_book = plain_book || r.Find("j") != nullptr;
        if (r.code == codes[1] && r.Find("j"))
            book_levels = book_levels || MultiValues(*r.Find("j")).size() == 30;
        snapshot_isin = snapshot_isin || r.Find("wI") != nullptr;
        if (const auto* last = r.Find("r"))
            EXPECT_GT(NumberFromWire(*last), 0);
    }
    // Records may only name the two subscribed codes.
    EXPECT_EQ(per_code.size(), 2u);
    EXPECT_GT(per_code[codes[0]], 10);
    EXPECT_GT(per_code[codes[1]], 10);
    EXPECT_FALSE(plain_book);
    EXPECT_TRUE(book_levels);
    EXPECT_TRUE(snapshot_isin);

    // After removing a code, nothing more of it once the change is acknowledged.
    c.Send("AS-" + codes[0]);
    // The echo marks when the removal has been handled; records read after it may only be of
    // codes[1].
    c.Send("ECHO REMOVED");
    ASSERT_TRUE(c.ReadUntil([](const std::string& l) { return l == "REMOVED"; }));
    for (const QuoteRecord& r : CollectRecords(c, 500))
        EXPECT_EQ(r.code, codes[1]);
}

TEST(VelqsimE2e, PullSetGetsSnapshotsWithoutStreaming) {
    SimProcess sim({"--rate", "4000"});
    ASSERT_TRUE(sim.ok());
    LineClient c;
    ASSERT_TRUE(LoginBothHops(sim, c));
    const auto codes = BasketCodes(c);
    ASSERT_GE(codes.size(), 3u);
    // XS adds a code to the pull set: despite the rate of 4000, exactly one record arrives in 800
    // ms.
    c.Send("XS+" + codes[2]);
    const auto records = CollectRecords(c, 800);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, codes[2]);
    EXPECT_NE(records[0].Find("l"), nullptr); // a full record, previous close included
    // YS states the set without a snapshot, then streams.
    c.Send("YS-*,+" + codes[2]);
    const auto streamed = CollectRecords(c, 800);
    ASSERT_FALSE(streamed.empty());
    // After YS the first streamed record has no "wI" field, unlike the snapshot records seen
    // elsewhere.
    EXPECT_EQ(streamed[0].Find("wI"), nullptr);
}

TEST(VelqsimE2e, SeveralClientsGetTheirOwnCodes) {
    SimProcess sim({"--rate", "3000"});
    ASSERT_TRUE(sim.ok());
    LineClient clients[3];
    std::vector<std::string> codes;
    for (LineClient& c : clients) {
        ASSERT_TRUE(LoginBothHops(sim, c));
        // The basket is read once, through the first client that logs in.
        if (codes.empty())
            codes = BasketCodes(c);
    }
    ASSERT_GE(codes.size(), 3u);
    // Each client subscribes to a different code.
    for (int i = 0; i < 3; ++i)
        clients[i].Send("AS+" + codes[static_cast<std::size_t>(i)]);
    // Two rounds of 400 ms per client, read in turn: every client must get records each round and
    // never another client's code.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 3; ++i) {
            const auto records = CollectRecords(clients[i], 400);
            ASSERT_FALSE(records.empty()) << "client " << i;
            for (const QuoteRecord& r : records)
                EXPECT_EQ(r.code, codes[static_cast<std::size_t>(i)]);
        }
    // The control channel's stats must report three sessions.
    EXPECT_NE(Control(sim, "stats").find("sessions=3"), std::string::npos);
}

TEST(VelqsimE2e, LookupsRefuseAnythingButSelect) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok());
    LineClient c;
    ASSERT_TRUE(LoginBothHops(sim, c));
    // A write, a system table and an unknown database are all refused.
    EXPECT_TRUE(StartsWith(RunSql(c, "delete from instruments"), "ERROR:"));
    EXPECT_TRUE(StartsWith(RunSql(c, "select * from sqlite_master"), "ERROR:"));
    EXPECT_TRUE(StartsWith(RunSql(c, "select 1", "OTHER"), "ERROR:"));
    // Sent by hand, with its own tag, so the payload can be text that does not decode as base64.
    c.Send("{SQLM-X}SQL ANA|%%%not-base64%%%|0");
    EXPECT_TRUE(
        c.ReadUntil([](const std::string& l) { return StartsWith(l, "{SQLM-X}SQL-ERROR"); }));
    const std::string packet = RunSql(c, "select code,name from phases order by code;");
    // The phase names come back as XML attributes in the packet.
    EXPECT_NE(packet.find("name=\"Negoziazione\""), std::string::npos);
    EXPECT_EQ(RunSql(c, "select count(*) as n from instruments").find("ERROR"), std::string::npos);
}

TEST(VelqsimE2e, HistoriesInBlocksAndStoppedByClose) {
    // The history-pace fault is set so that delivery of the history blocks is paced.
    SimProcess sim({"--fault", "history-pace=150"});
    ASSERT_TRUE(sim.ok());
    LineClient c;
    ASSERT_TRUE(LoginBothHops(sim, c));
    const auto codes = BasketCodes(c);
    ASSERT_FALSE(codes.empty());
    // Handle 11 asks for daily bars from 2018 through 2020.
    c.Send("GRAF_DS 11|" + codes[0] + "|1DAY|20180101|20201231");
    std::vector<std::string> seen;
    ASSERT_TRUE(c.ReadUntil(
        [](const std::string& l) { return StartsWith(l, "GRAF_DS-END") && l.ends_with("|LAST"); },
        20000, &seen));
    int begins = 0, data = 0;
    for (const std::string& l : seen) {
        begins += StartsWith(l, "GRAF_DS-BEGIN 11|" + codes[0] + "|") ? 1 : 0;
        data += StartsWith(l, "GRAF_DS: 11|") ? 1 : 0;
    }
    EXPECT_GE(begins, 1);
    EXPECT_GE(data, 7); // ~780 business days, 100 records a line

    // A long minute history stopped after its first block.
    c.Send("GRAF_DS 12|" + codes[0] + "|1MIN|20000101|20991231");
    ASSERT_TRUE(
        c.ReadUntil([](const std::string& l) { return StartsWith(l, "GRAF_DS-END 12|"); }, 20000));
    c.Send("GRAF_CLOSE 12|");
    c.Send("ECHO CLOSED");
    ASSERT_TRUE(c.ReadUntil([](const std::string& l) { return l == "CLOSED"; }));
    // Once the echo after the close has arrived, no further history line may come within a second.
    EXPECT_FALSE(c.ReadUntil([](const std::string& l) { return StartsWith(l, "GRAF_DS"); }, 1000));

    // A tick history must still finish with its LAST end line within 60 seconds.
    c.Send("GRAF_TK 13|" + codes[0] + "|ALLTICK|20000101|20991231");
    EXPECT_TRUE(c.ReadUntil(
        [](const std::string& l) {
            return StartsWith(l, "GRAF_TK-END 13|") && l.ends_with("|LAST");
        },
        60000));
}

TEST(VelqsimE2e, FaultSilenceAndSplitWrites) {
    SimProcess sim({"--rate", "2000"});
    ASSERT_TRUE(sim.ok());
    LineClient c;
    ASSERT_TRUE(LoginBothHops(sim, c));
    const auto codes = BasketCodes(c);
    c.Send("AS+" + codes[0]);
    ASSERT_FALSE(CollectRecords(c, 300).empty());
    // The control channel confirms a fault with a line starting "OK ".
    EXPECT_TRUE(StartsWith(Control(sim, "fault silence"), "OK "));
    CollectRecords(c, 500); // what was already on its way
    // While silent, nothing may arrive in 600 ms.
    EXPECT_TRUE(CollectRecords(c, 600).empty());
    Control(sim, "fault silence=0");
    // With silence cleared, records flow again.
    EXPECT_FALSE(CollectRecords(c, 1000).empty());

    // One byte per write with CR-ended lines: every line still arrives whole. The rate is
    // kept low so that the byte-by-byte backlog stays short on a loaded machine.
    Control(sim, "rate 20");
    Control(sim, "fault cr-only");
    Control(sim, "fault byte-writes");
    // Drains what was sent before the new settings took hold.
    CollectRecords(c, 300);
    c.Send("ECHO ONE-BYTE");
    // The echo arriving means the byte-by-byte backlog is through, before counting starts.
    ASSERT_TRUE(c.ReadUntil([](const std::string& l) { return l == "ONE-BYTE"; }, 20000));
    // The counter is reset so only lines from the one-byte phase are judged.
    c.dropped_lines = 0;
    EXPECT_FALSE(CollectRecords(c, 1500).empty());
    EXPECT_EQ(c.dropped_lines, 0u);
}

TEST(VelqsimE2e, FaultChecksumsResetAndDelay) {
    // With checksummed lines and the bad-checksum fault, every quote line fails expansion, so no
    // records arrive and more than five lines are dropped.
    SimProcess sim({"--rate", "2000", "--lines", "hash", "--fault", "bad-checksum=1"});
    ASSERT_TRUE(sim.ok());
    LineClient c;
    ASSERT_TRUE(LoginBothHops(sim, c));
    const auto codes = BasketCodes(c);
    c.Send("AS+" + codes[0]);
    EXPECT_TRUE(CollectRecords(c, 500).empty());
    EXPECT_GT(c.dropped_lines, 5u);
    Control(sim, "fault bad-checksum=0");
    EXPECT_FALSE(CollectRecords(c, 500).empty());

    Control(sim, "fault delay=400");
    const auto sent = Clock::now();
    c.Send("ECHO LATE");
    ASSERT_TRUE(c.ReadUntil([](const std::string& l) { return l == "LATE"; }));
    // The bound is 350 ms rather than the 400 ms delay, leaving slack for timing.
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(350));
    Control(sim, "fault delay=0");

    EXPECT_TRUE(StartsWith(Control(sim, "reset"), "OK reset"));
    while (c.ReadLine(2000)) {
    }
    EXPECT_TRUE(c.closed());
    // ECONNRESET tells the reset apart from an orderly close, whose errno is 0.
    EXPECT_EQ(c.last_errno(), ECONNRESET);
}

TEST(VelqsimE2e, FaultRefusalsOversizeAndDrop) {
    SimProcess sim({"--rate", "500"});
    ASSERT_TRUE(sim.ok());
    Control(sim, "fault refuse=access");
    // With access refused, the access hop answers "not available" even for good credentials.
    EXPECT_EQ(AccessLogin(sim.access_port, "Ldemo@VLQ|SetSId:demo"), "not available");
    Control(sim, "fault refuse=none");
    Control(sim, "fault refuse=login");
    // With logins refused, good credentials get "invalid login".
    EXPECT_EQ(AccessLogin(sim.access_port, "Ldemo@VLQ|SetSId:demo"), "invalid login");
    Control(sim, "fault refuse=none");
    // With data refused, the second hop fails while the access hop still answers.
    Control(sim, "fault refuse=data");
    {
        LineClient refused;
        EXPECT_FALSE(LoginBothHops(sim, refused));
    }
    Control(sim, "fault refuse=none");
    // An unknown fault name is answered with a line starting "ERR".
    EXPECT_TRUE(StartsWith(Control(sim, "fault melt"), "ERR"));

    LineClient c;
    ASSERT_TRUE(LoginBothHops(sim, c));
    const auto codes = BasketCodes(c);
    c.Send("AS+" + codes[0]);
    Control(sim, "fault oversize=40000");
    // With the oversize fault, a line of at least 32767 characters must arrive within 4 seconds.
    ASSERT_TRUE(c.ReadUntil([](const std::string& l) { return l.size() >= 32767; }, 4000));
    Control(sim, "fault oversize=0");
    EXPECT_FALSE(CollectRecords(c, 400).empty());

    // The drop-after fault ends the session; the drain then runs until the connection is closed.
    Control(sim, "fault drop-after=3");
    while (c.ReadLine(2000)) {
    }
    EXPECT_TRUE(c.closed());
    EXPECT_EQ(c.last_errno(), 0); // orderly close
}

TEST(VelqsimE2e, MalformedLinesHurtNoOne) {
    SimProcess sim({"--rate", "2000"});
    ASSERT_TRUE(sim.ok());
    LineClient watcher, rogue;
    ASSERT_TRUE(LoginBothHops(sim, watcher));
    ASSERT_TRUE(LoginBothHops(sim, rogue));
    const auto codes = BasketCodes(watcher);
    watcher.Send("AS+" + codes[0]);
    // 100000 bytes with no line end, then CRLF.
    std::string garbage(100000, 'x'); // no line end for a long while
    garbage += "\r\n";
    for (const char* line : {"AS+", "AS-*,+,,,", "XS+a b c", "GRAF_DS x|y",
                             "GRAF_DS 1|11_A|1MIN|2024|2024", "{SQLM-1}SQL ANA||0", "{", "}{SQL",
                             "SORT-END t|x", "SORT t|1|A", "IFIND3", "{OPN1-x}IFIND3 |||", "ILIST ",
                             "GETFILE ../../etc/passwd|x", "DYNALIST", "\x01\x02\x7f\xff"})
        garbage += std::string(line) + "\r\n";
    ASSERT_TRUE(rogue.SendRaw(garbage));
    // Sent again after the garbage so its answer can be checked: the path must be refused with
    // FILE-ERROR.
    rogue.Send("GETFILE ../../etc/passwd|x");
    rogue.Send("ECHO STILL-HERE");
    std::vector<std::string> seen;
    ASSERT_TRUE(
        rogue.ReadUntil([](const std::string& l) { return l == "STILL-HERE"; }, 10000, &seen));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& l) {
        return StartsWith(l, "FILE-ERROR ../../etc/passwd");
    }));
    // The other session keeps receiving its quotes throughout.
    EXPECT_FALSE(CollectRecords(watcher, 500).empty());
    // The process must still exit with status 0.
    EXPECT_EQ(sim.Stop(), 0);
}

} // namespace
} // namespace velq::simtest
