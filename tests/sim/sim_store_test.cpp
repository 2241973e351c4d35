// The lookup store (what runs and what is refused) and the price histories.
#include "calendar.h"
#include "history.h"
#include "market.h"
#include "protocol_client.h"
#include "sql_store.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <unistd.h>

namespace velq::sim {
namespace {

std::vector<std::string> Split(const std::string& text) {
    // Every '|' splits, empty fields are kept, and the result has at least one element: "a||b"
    // gives "a", "" and "b", and an empty text gives one empty field.
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        out.push_back(text.substr(start, bar - start));
    out.push_back(text.substr(start));
    return out;
}

class StoreTest : public ::testing::Test {
protected:
    // The universe and store are built once for the whole suite; release takes the store out of
    // its unique_ptr, and TearDownTestSuite deletes both and removes the folder.
    static void SetUpTestSuite() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("velqsim-store-" + std::to_string(::getpid()));
        universe_ = new Universe(BuildUniverse(3));
        std::string why;
        store_ = SqlStore::Open(folder_, *universe_, 3, &why).release();
        ASSERT_NE(store_, nullptr) << why;
    }
    static void TearDownTestSuite() {
        delete store_;
        delete universe_;
        std::filesystem::remove_all(folder_);
    }
    static inline std::filesystem::path folder_;
    static inline Universe* universe_ = nullptr;
    static inline SqlStore* store_ = nullptr;
};

TEST_F(StoreTest, CatalogueQueryGivesADataPacket) {
    const auto r =
        store_->Query("select fld_ident,ita_desc,ita_desc_long,align,width,kind,typical_use "
                      "from fielddefs order by id;");
    ASSERT_TRUE(r.ok) << r.error;
    const std::string xml = WriteDataPacket(r.table);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    const auto packet = doc.child("DATAPACKET");
    // The packet must carry Version 2.0, the fields in query order, fld_ident as a string wider
    // than five and width as i4.
    EXPECT_STREQ(packet.attribute("Version").value(), "2.0");
    const auto fields = packet.child("METADATA").child("FIELDS");
    EXPECT_STREQ(fields.first_child().attribute("attrname").value(), "fld_ident");
    EXPECT_STREQ(fields.find_child_by_attribute("attrname", "width").attribute("fieldtype").value(),
                 "i4");
    EXPECT_STREQ(fields.first_child().attribute("fieldtype").value(), "string");
    EXPECT_GT(fields.first_child().attribute("WIDTH").as_int(), 5);
    int rows = 0;
    bool saw_price = false;
    for (const auto row : packet.child("ROWDATA").children("ROW")) {
        ++rows;
        saw_price = saw_price || std::string(row.attribute("fld_ident").value()) == "CO_PREZZO";
    }
    EXPECT_GE(rows, 50);
    EXPECT_TRUE(saw_price);
}

TEST_F(StoreTest, TypesDatesNullsAndEscapes) {
    // The query covers each type mapping, a computed column, a literal needing XML escapes and an
    // aggregate.
    const auto r = store_->Query(
        "select code, tick, has_volume, expiry, lot * 10000000000 as big, "
        "'a<b & \"c\"' as text, count(*) from instruments where market='12' group by code "
        "order by code limit 2");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.table.rows.size(), 2u);
    EXPECT_EQ(r.table.fields[1].fieldtype, "r8");
    EXPECT_EQ(r.table.fields[2].fieldtype, "boolean");
    EXPECT_EQ(r.table.fields[3].fieldtype, "date");
    EXPECT_EQ(r.table.fields[4].fieldtype, "i8");
    // Characters not allowed in a name become '_': "count(*)" turns into "count___", each of the
    // three characters replaced.
    EXPECT_EQ(r.table.fields[6].name, "count___");
    EXPECT_EQ(r.table.rows[0][3]->size(), 8u); // yyyymmdd
    const std::string xml = WriteDataPacket(r.table);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    // The escaped text must come back unchanged after XML parsing.
    EXPECT_STREQ(doc.child("DATAPACKET").child("ROWDATA").child("ROW").attribute("text").value(),
                 "a<b & \"c\"");

    const auto nulls =
        store_->Query("select code, expiry from instruments where market='11' limit 1");
    ASSERT_TRUE(nulls.ok);
    // A NULL expiry is an empty optional, not an empty string.
    EXPECT_FALSE(nulls.table.rows[0][1].has_value());
}

TEST_F(StoreTest, OnlySelectOnOwnTablesRuns) {
    const char* refused[] = {
        "delete from instruments",
        "update phases set name='x'",
        "insert into phases values ('Z','z')",
        "drop table phases",
        "create table t(x)",
        "pragma table_info(phases)",
        "attach database '/tmp/x.db' as x",
        "select * from sqlite_master",
        "select * from meta",
        "select 1; delete from phases",
        "select * from phases; select * from groups",
        "explain select * from phases",
        "with recursive c(x) as (select 1 union all select x+1 from c) select x from c",
        "select load_extension('/tmp/evil')",
        "",
        "not sql at all",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        const auto r = store_->Query(sql);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
    }
    // The store is unchanged and still answers.
    const auto phases = store_->Query("select code,name from phases order by code;");
    ASSERT_TRUE(phases.ok) << phases.error;
    EXPECT_GE(phases.table.rows.size(), 20u);
}

TEST_F(StoreTest, RunawayQueriesStop) {
    SqlLimits limits;
    // With the step limit, the three-way join of instruments is stopped before it ends.
    limits.max_steps = 200000;
    const auto r =
        store_->Query("select count(*) from instruments a, instruments b, instruments c", limits);
    EXPECT_FALSE(r.ok);
    // With at most 10 rows, the full code list fails instead of being cut short.
    limits.max_rows = 10;
    EXPECT_FALSE(store_->Query("select code from instruments", limits).ok);
}

TEST_F(StoreTest, ReopenKeepsOrRebuildsBySeed) {
    std::string why;
    // The same folder and seed opens again, another seed opens in its own folder, and each store
    // describes instrument 1 with the name from its own universe.
    auto same = SqlStore::Open(folder_, *universe_, 3, &why);
    ASSERT_TRUE(same) << why;
    const auto a = same->Query("select description from instruments where id=1");
    const Universe other = BuildUniverse(4);
    const auto other_folder = folder_ / "other";
    auto rebuilt = SqlStore::Open(other_folder, other, 4, &why);
    ASSERT_TRUE(rebuilt) << why;
    const auto b = rebuilt->Query("select description from instruments where id=1");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(*a.table.rows[0][0], universe_->instruments[0].name);
    EXPECT_EQ(*b.table.rows[0][0], other.instruments[0].name);
}

class HistoryTest : public ::testing::Test {
protected:
    HistoryTest()
        : universe_(BuildUniverse(5)), path_(universe_, 5), now_{2024, 3, 13, 12, 30, 15},
          market_(universe_, path_, 5, now_) {}
    HistoryRequest Request(const char* period, const char* from, const char* to,
                           const char* code = "") {
        HistoryRequest r;
        // Handle 77 is what the block tests expect at the start of every line.
        r.handle = 77;
        if (*code)
            r.code = code;
        else
            r.code = universe_.instruments[3].code;
        r.period = period;
        r.from = from;
        r.to = to;
        return r;
    }
    Universe universe_;
    PricePath path_;
    CivilTime now_;
    Market market_;
};

TEST_F(HistoryTest, DailyBarsHonourFromAndTo) {
    const auto bars = CollectHistory(universe_, path_, market_, false,
                                     Request("1DAY", "20240101", "20240131"), now_, {});
    // January 2024 has 31 days and eight weekend days, so 23 bars, the first on Monday 1 January.
    ASSERT_EQ(bars.size(), 23u); // business days of January 2024
    EXPECT_EQ(bars.front().time, DayNumber(2024, 1, 1) * 86400);
    EXPECT_EQ(bars.back().time, DayNumber(2024, 1, 31) * 86400);
    for (const Bar& b : bars) {
        // Each bar's low and high must bound its open and close.
        EXPECT_LE(b.low, std::min(b.open, b.close));
        EXPECT_GE(b.high, std::max(b.open, b.close));
    }
    // Same seed, same history.
    const auto again = CollectHistory(universe_, path_, market_, false,
                                      Request("1DAY", "20240101", "20240131"), now_, {});
    EXPECT_EQ(again.back().close, bars.back().close);
    // Today's bar is the live state; nothing after `to` or after today.
    const auto today = CollectHistory(universe_, path_, market_, false,
                                      Request("1DAY", "20240311", "20991231"), now_, {});
    // From Monday 11 March with now on Wednesday 13 March: 11, 12 and 13 March, three bars, and
    // the last closes at the live price of instrument 3.
    ASSERT_EQ(today.size(), 3u);
    EXPECT_EQ(today.back().close, market_.quote(3).last);
}

TEST_F(HistoryTest, IntradayBucketsAndLastBarResent) {
    const auto bars = CollectHistory(universe_, path_, market_, false,
                                     Request("15MIN", "20240312100500", "20240313"), now_, {});
    ASSERT_FALSE(bars.empty());
    // from is 10:05, so the first 15-minute bucket starts at 10:00.
    EXPECT_EQ(bars.front().time, WallSeconds({2024, 3, 12, 10, 0, 0})); // the bucket holding `from`
    for (std::size_t i = 1; i < bars.size(); ++i) {
        EXPECT_GT(bars[i].time, bars[i - 1].time);
        // Bar times rise and each is a multiple of 900 seconds.
        EXPECT_EQ(bars[i].time % 900, 0);
    }
    // Today stops where live trading started (12:30).
    EXPECT_LT(bars.back().time, WallSeconds(now_));
    const auto hours = CollectHistory(universe_, path_, market_, false,
                                      Request("1HOUR", "20240312", "20240312"), now_, {});
    EXPECT_EQ(hours.size(), 9u); // 09:00 .. 17:00
    EXPECT_TRUE(CollectHistory(universe_, path_, market_, false,
                               Request("9MIN", "20240312", "20240312"), now_, {})
                    .empty());
}

TEST_F(HistoryTest, MonthlyBarsStartOnAWeekday) {
    const auto months = CollectHistory(universe_, path_, market_, false,
                                       Request("1MONTH", "20230115", "20231231"), now_, {});
    // From 15 January to the end of 2023 gives one bar per month, each dated on its first business
    // day.
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months[0].time, DayNumber(2023, 1, 2) * 86400); // 1 January 2023 was a Sunday
    for (const Bar& b : months)
        EXPECT_TRUE(IsBusinessDay(b.time / 86400));
}

TEST_F(HistoryTest, BlocksCarryBeginDataAndEnd) {
    HistoryLimits limits;
    limits.records_per_block = 50;
    limits.records_per_line = 7;
    const auto request = Request("1DAY", "20230101", "20231231");
    // 50 records a block and 7 a line: the block count is the bar count divided by 50, rounded up,
    // so 260 bars would make 6 blocks.
    const auto blocks = BuildHistoryBlocks(universe_, path_, market_, false, request, now_, limits);
    const auto bars = CollectHistory(universe_, path_, market_, false, request, now_, limits);
    ASSERT_EQ(blocks.size(), (bars.size() + 49) / 50);
    std::size_t records = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        simtest::ReaderFramer framer;
        framer.Feed(blocks[b]);
        std::string line;
        std::vector<std::string> lines;
        while (framer.Next(line))
            lines.push_back(line);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front().rfind("GRAF_DS-BEGIN 77|" + std::string(request.code) + "|", 0),
                  0u);
        EXPECT_NE(lines.front().find("|VOL|1DAY"), std::string::npos);
        const std::string end = lines.back();
        // Every block ends with MORE except the last, which ends with LAST.
        EXPECT_EQ(end.substr(end.rfind('|') + 1), b + 1 == blocks.size() ? "LAST" : "MORE");
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            ASSERT_EQ(lines[i].rfind("GRAF_DS: 77|", 0), 0u);
            // substr(9) drops the nine characters of "GRAF_DS: ", so fields 0 and 1 are handle and
            // code, followed by seven fields per record.
            const auto fields = Split(lines[i].substr(9));
            const std::size_t n = (fields.size() - 2) / 7;
            ASSERT_EQ(fields.size(), 2 + n * 7);
            // First time absolute, the next ones offsets in days.
            EXPECT_EQ(fields[2].size(), 14u);
            const Bar& first = bars[records];
            EXPECT_NEAR(simtest::NumberFromWire(fields[8]), first.close, 1e-9);
            if (n > 1)
                EXPECT_NEAR(simtest::NumberFromWire(fields[9]) * 86400,
                            static_cast<double>(bars[records + 1].time - first.time), 0.01);
            // The running count ties each line back to its bars, and at the end must equal the bar
            // count.
            records += n;
        }
    }
    EXPECT_EQ(records, bars.size());
}

TEST_F(HistoryTest, TicksAreFoldedAndUnknownCodesStillEnd) {
    const auto blocks = BuildHistoryBlocks(universe_, path_, market_, true,
                                           Request("ALLTICK", "20240312", "20240313"), now_, {});
    ASSERT_FALSE(blocks.empty());
    simtest::ReaderFramer framer;
    framer.Feed(blocks[0]);
    std::string begin, data;
    ASSERT_TRUE(framer.Next(begin));
    ASSERT_TRUE(framer.Next(data));
    ASSERT_EQ(data.rfind("GRAF_TK: 77|", 0), 0u);
    // Position 12 skips "GRAF_TK: 77|", so the next '|' is the one after the code.
    const std::size_t after_code = data.find('|', 12) + 1;
    const auto values = simtest::MultiValues(data.substr(after_code));
    // Tick values come in groups of three, the first beginning with the requested day.
    EXPECT_EQ(values.size() % 3, 0u);
    EXPECT_EQ(values[0].substr(0, 8), "20240312");

    const auto none =
        BuildHistoryBlocks(universe_, path_, market_, false,
                           Request("1DAY", "20240101", "20240131", "99_NONE"), now_, {});
    // An unknown code still gets one block holding its END line with LAST.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_NE(none[0].find("GRAF_DS-END 77|99_NONE|1DAY|LAST\r\n"), std::string::npos);
}

} // namespace
} // namespace velq::sim
