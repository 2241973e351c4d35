// The depth page's operations against a fake host: what the page is told, the lock rules,
// the gauges and the repaired cases.
#include "depth/depth_page.h"

#include <gtest/gtest.h>

#include <map>

namespace velq {
namespace {

// Stands in for the page's host. It records each notification in public fields and answers the
// lock and snapshot questions from flags the tests set.
struct FakeHost final : DepthPageHost {
    bool other_locked = false, other_unlocked = false, snapshots = false;
    std::vector<std::string> messages, snapshot_codes;
    std::string caption;
    int layouts = 0, active_set = 0, pending = 0;

    // Gives the same answer for any code.
    bool OtherLockedWithCode(std::string_view) const override { return other_locked; }
    bool OtherUnlocked() const override { return other_unlocked; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void WritesPending() override { ++pending; }
    void CaptionChanged(const std::string& text) override { caption = text; }
    void LayoutApplied() override { ++layouts; }
    bool SnapshotAllowed() const override { return snapshots; }
    void RequestSnapshot(const std::string& code) override { snapshot_codes.push_back(code); }
    void ActiveSetChanged() override { ++active_set; }
};

// A page with all six columns in contract order, ten rows, gauges and the main block.
DepthBinding FullPage() {
    DepthBinding b;
    b.has_div_main = true;
    b.column_count = 6;
    // Entry i gives the page column for contract column i. A later test uses -1 for a column the
    // page does not have.
    b.columns = {0, 1, 2, 3, 4, 5};
    b.level_rows = 10;
    b.price_rows = 10;
    b.up_image = "up.gif";
    b.down_image = "down.gif";
    b.same_image = "same.gif";
    b.has_gauges = true;
    return b;
}

class DepthPageTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so host and formatter exist before the page that
    // takes them.
    DepthPageTest() : page(host, formatter) {}
    // The script from binding is discarded so that each test sees only the writes it causes
    // itself.
    void Open(char kind = '1') {
        page.ImpostaTitolo("MI_ENI", "ENI SPA", 10, kind, "IT0003132476");
        page.Bind(FullPage());
        page.Writes().TakeScript();
    }
    std::string Script() { return page.Writes().TakeScript(); }

    FakeHost host;
    // ',' is the decimal mark and '.' the thousands mark, so 12.5 shows as "12,5" and 1500 as
    // "1.500".
    QuoteFormatter formatter{',', '.'};
    DepthPage page;
};

TEST_F(DepthPageTest, BindingShowsTheInstrumentKindAndState) {
    page.ImpostaTitolo("MI_ENI~", "ENI SPA", 10, '1', "IT0003132476");
    // The caption changes at once, but no writes are queued until Bind. The code "MI_ENI~" is
    // displayed as "ENI".
    EXPECT_EQ(host.caption, "ENI SPA - Profondit\xC3\xA0 di mercato (book)");
    EXPECT_FALSE(page.Active());
    EXPECT_EQ(page.Writes().size(), 0u); // nothing goes to a page not yet there
    page.Bind(FullPage());
    EXPECT_TRUE(page.Active());
    const std::string s = Script();
    // Kind '1' makes the book type "stock". The page starts locked and unexpanded, with the phase
    // shown as "-".
    EXPECT_NE(s.find("f(\"setBookType\");if(x)x(\"stock\")"), std::string::npos);
    EXPECT_NE(s.find("x=e(\"CO_CODICE\");if(x)x.textContent=\"ENI\";"), std::string::npos);
    EXPECT_NE(s.find("x=e(\"CO_FASE\");if(x)x.textContent=\"-\";"), std::string::npos);
    EXPECT_NE(s.find("(\"locked\")"), std::string::npos);
    EXPECT_NE(s.find("(\"unexpanded\")"), std::string::npos);
    EXPECT_NE(s.find("x=c(\"price\",10,0);if(x)x.textContent=\"10\";"), std::string::npos);
    EXPECT_EQ(host.layouts, 1);
}

TEST_F(DepthPageTest, LevelsGoToTheCrossedColumnsAndOrdersOnlyForStockBooks) {
    struct Case {
        char kind;
        bool orders_written;
    };
    // Only kind '1' gets the orders column written. The other kinds leave it "-".
    for (const Case c : {Case{'1', true}, Case{'0', false}, Case{'A', false}, Case{'D', false}}) {
        SCOPED_TRACE(c.kind);
        Open(c.kind);
        page.ImpostaLivello(DepthSide::Bid, 3, 12.5, 1500, 7); // a zA level 3
        EXPECT_EQ(page.CellText(DepthColumn::PrzBid, 3), "12,5");
        EXPECT_EQ(page.CellText(DepthColumn::VolBid, 3), "1.500");
        EXPECT_EQ(page.CellText(DepthColumn::PropBid, 3), c.orders_written ? "7" : "-");
        EXPECT_EQ(page.CellText(DepthColumn::PrzAsk, 3), "-");
        const std::string s = Script();
        // Level 3 is addressed as row 4 of the "bid_ask" grid in the script. Trade 0 is likewise
        // row 1 of "price" further on.
        EXPECT_NE(s.find("x=c(\"bid_ask\",4,5);if(x)x.textContent=\"12,5\";"), std::string::npos);
        EXPECT_EQ(s.find("x=c(\"bid_ask\",4,3);if(x)x.textContent=\"7\"") != std::string::npos,
                  c.orders_written);
    }
}

TEST_F(DepthPageTest, OutOfRangeLevelsAndMissingColumnsAreIgnored) {
    DepthBinding b = FullPage();
    // With columns marked -1, levels 10 and -1 lie outside the ten rows and produce no writes at
    // all. A column the page lacks reads back as an empty text.
    b.columns = {-1, 1, -1, -1, 4, 5};
    page.ImpostaTitolo("MI_ENI", "ENI", 10, '1', "");
    page.Bind(b);
    Script();
    page.ImpostaLivello(DepthSide::Ask, 10, 1, 1, 1);
    page.ImpostaLivello(DepthSide::Ask, -1, 1, 1, 1);
    EXPECT_EQ(page.Writes().size(), 0u);
    page.ImpostaLivello(DepthSide::Ask, 0, 2, 100, 3);
    EXPECT_EQ(page.CellText(DepthColumn::PrzAsk, 0), ""); // the page has no such column
    EXPECT_EQ(page.CellText(DepthColumn::VolAsk, 0), "100");
    EXPECT_EQ(page.AskColumnTotal(), 100);
}

TEST_F(DepthPageTest, GaugesAreComplementaryAndVolumeZeroShowsDash) {
    Open();
    // With no volume on either side the gauge reads 100% ask and 0% bid.
    EXPECT_EQ(page.GaugeAsk(), "100%");
    EXPECT_EQ(page.GaugeBid(), "0%");
    page.ImpostaLivello(DepthSide::Ask, 0, 10, 300, 1);
    page.ImpostaLivello(DepthSide::Bid, 0, 10.1, 100, 1);
    // Bid volume 100 against ask 300 gives 100 / 400 = 25%, and the ask gauge shows the remaining
    // 75%.
    EXPECT_EQ(page.GaugeBid(), "25%");
    EXPECT_EQ(page.GaugeAsk(), "75%");
    EXPECT_NE(Script().find("x=e(\"gauge_ask\");if(x)x.style.width=\"75%\";"), std::string::npos);
    // Halves go to the even neighbour: 1 of 8 is 12.5 %.
    page.ImpostaLivello(DepthSide::Ask, 0, 10, 700, 1);
    EXPECT_EQ(page.GaugeBid(), "12%");
    // A level that empties shows "-" and no longer counts.
    page.ImpostaLivello(DepthSide::Ask, 0, 10, 0, 0);
    EXPECT_EQ(page.CellText(DepthColumn::VolAsk, 0), "-");
    EXPECT_EQ(page.AskColumnTotal(), 0);
    EXPECT_EQ(page.GaugeBid(), "100%");
    EXPECT_EQ(page.GaugeAsk(), "0%");
    // Best-level volumes from the f/g/h/i fields adjust the same totals.
    page.ImpostaVolume(DepthSide::Ask, 0, "1.200");
    page.ImpostaVolume(DepthSide::Ask, 0, "200");
    EXPECT_EQ(page.AskColumnTotal(), 200);
    page.ImpostaVolume(DepthSide::Ask, 0, ""); // empty text: cell and total stay
    EXPECT_EQ(page.CellText(DepthColumn::VolAsk, 0), "200");
}

TEST_F(DepthPageTest, WholeBookFillsFiveRowsClearsTheRestAndRecounts) {
    Open();
    page.ImpostaLivello(DepthSide::Ask, 7, 9, 999, 1);
    QuoteBook book;
    for (int i = 0; i < QuoteBook::kLevels; ++i) {
        book.bid_price[i] = 10 - i * 0.01;
        book.bid_volume[i] = 100;
        book.ask_price[i] = 10.01 + i * 0.01;
        book.ask_volume[i] = 300;
    }
    // The stream's bid side fills the page's ask columns and the reverse. The five rows are filled
    // and the level set earlier at row 7 is cleared. The totals are 5 × 100 = 500 and 5 × 300 =
    // 1500, giving a bid gauge of 1500 / 2000 = 75%.
    page.ImpostaBook(book);
    EXPECT_EQ(page.CellText(DepthColumn::PrzAsk, 0), "10");    // stream bid -> page ask
    EXPECT_EQ(page.CellText(DepthColumn::PrzBid, 4), "10,05");
    EXPECT_EQ(page.CellText(DepthColumn::VolAsk, 7), "-");
    EXPECT_EQ(page.AskColumnTotal(), 500);
    EXPECT_EQ(page.BidColumnTotal(), 1500);
    EXPECT_EQ(page.GaugeBid(), "75%");
}

TEST_F(DepthPageTest, TradeListArrowsAndPrices) {
    Open();
    // A zero price adds nothing to the list.
    page.UltimoPrezzo('\0', 0); // nothing
    EXPECT_EQ(page.TradeText(0), "-");
    // The newest price goes to row 0 and older ones move down. Each arrow compares a price with
    // the one before it: up from 0, then the same for the repeated 10.5.
    page.UltimoPrezzo('\0', 10.5);
    page.UltimoPrezzo('\0', 10.5);   // equal: unchanged arrow
    page.UltimoPrezzo('\0', 1234.25);
    EXPECT_EQ(page.TradeText(0), "1.234,25");
    EXPECT_EQ(page.TradeText(1), "10,5");
    EXPECT_EQ(page.TradeText(3), "-");
    const std::string s = Script();
    EXPECT_NE(s.find("x=m(\"price\",1,2);if(x)x.src=\"up.gif\";"), std::string::npos);
    EXPECT_NE(s.find("x=m(\"price\",2,2);if(x)x.src=\"same.gif\";"), std::string::npos);
    // An explicit direction overrides the comparison, so this price gets a down arrow even though
    // it rose.
    page.UltimoPrezzo('-', 2000); // a given direction is used as it is
    EXPECT_NE(Script().find("x=m(\"price\",1,2);if(x)x.src=\"down.gif\";"), std::string::npos);
}

TEST_F(DepthPageTest, LockRulesKeepTheStateAndPutThePageBack) {
    Open();
    host.other_unlocked = true;
    // The second argument says the page shows locked. Unlocking is refused while another book
    // window is unlocked, the page stays locked, and the script puts "locked" back.
    page.FollowLink("https://x/book.html#PADLOCK", "1", "0"); // page shows locked: unlock
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Non puoi avere due finestre di book entrambe sbloccate!");
    EXPECT_TRUE(page.Locked());
    EXPECT_NE(Script().find("(\"locked\")"), std::string::npos);

    host.other_unlocked = false;
    // The fragment matches whatever its case and whatever the address before it.
    page.FollowLink("about:blank#padlock", "1", "0");
    EXPECT_FALSE(page.Locked());
    host.other_locked = true;
    // Locking is refused while another window holds the same code, and the page stays unlocked.
    page.FollowLink("about:blank#padlock", "0", "0");
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].rfind("Non puoi bloccare questo book", 0), 0u);
    EXPECT_FALSE(page.Locked());

    EXPECT_TRUE(page.FollowLink("about:blank#expander", "", "0"));
    EXPECT_TRUE(page.Expanded());
    // A link that is neither the padlock nor the expander is not handled.
    EXPECT_FALSE(page.FollowLink("https://elsewhere/", "", ""));
}

TEST_F(DepthPageTest, FieldsFromTheQuotePath) {
    Open();
    // This date causes no write. A real date is written with its slashes escaped.
    page.ImpostaCampo("CO_DATASCAD", "01/01/2099");
    EXPECT_EQ(page.Writes().size(), 0u);
    page.ImpostaCampo("CO_DATASCAD", "20/12/2026");
    // A negative change selects the "perc-down" class.
    page.ImpostaVariazione("-1,2345", -1.2345);
    const std::string s = Script();
    EXPECT_NE(s.find("textContent=\"20\\/12\\/2026\""), std::string::npos);
    EXPECT_NE(s.find("className=\"val perc-down\""), std::string::npos);
}

TEST_F(DepthPageTest, ChangingInstrumentResetsTotalsAndPreviousPrice) {
    Open();
    page.UltimoPrezzo('\0', 10);
    page.ImpostaLivello(DepthSide::Ask, 0, 10, 300, 1);
    // A new instrument clears the totals, the cells and the previous price, and the gauge returns
    // to 100% ask.
    page.ImpostaTitolo("MI_A2A", "A2A", 5, '0', "");
    EXPECT_EQ(page.PrevPrice(), 0);
    EXPECT_EQ(page.AskColumnTotal(), 0);
    EXPECT_EQ(page.CellText(DepthColumn::VolAsk, 0), "-");
    EXPECT_EQ(page.GaugeAsk(), "100%");
    page.UltimoPrezzo('\0', 5); // first price of the new instrument goes up from 0
    EXPECT_NE(Script().find("x=m(\"price\",1,2);if(x)x.src=\"up.gif\";"), std::string::npos);
}

TEST_F(DepthPageTest, FollowedRowIsLookedUpByCodeAtTheTick) {
    Open();
    std::map<std::string, DepthPage::RowFacts> grid;
    grid["MI_A2A"] = {"MI_A2A", "A2A", "IT1", 0, '0'};
    const auto lookup = [&grid](std::string_view code) -> std::optional<DepthPage::RowFacts> {
        const auto it = grid.find(std::string(code));
        if (it == grid.end())
            return std::nullopt;
        return it->second;
    };
    // The followed code is looked up again on each tick. A row with no levels yet asks for a retry
    // after kFollowRetryMs, and one with levels is switched to, returning 0.
    page.SegueRiga("MI_A2A");
    EXPECT_EQ(page.FollowTick(lookup), DepthPage::kFollowRetryMs); // no levels yet
    grid["MI_A2A"].level_count = 5;
    EXPECT_EQ(page.FollowTick(lookup), 0);
    EXPECT_EQ(page.Code(), "MI_A2A");
    // A code missing from the grid is dropped, and the current instrument stays.
    page.SegueRiga("MI_GONE");
    EXPECT_EQ(page.FollowTick(lookup), 0); // the row went away: dropped
    EXPECT_EQ(page.FollowedCode(), "");
    EXPECT_EQ(page.Code(), "MI_A2A");
}

// If the host allows snapshots, opening the page requests one for its code and reports a change of
// the active set.
TEST_F(DepthPageTest, ResetAsksForASnapshotWhenAllowed) {
    host.snapshots = true;
    Open();
    EXPECT_EQ(host.snapshot_codes.back(), "MI_ENI");
    EXPECT_GT(host.active_set, 0);
}

} // namespace
} // namespace velq

// "Registra book": the page's changes as CSV rows, written whole.
#include "depth/book_recording.h"
#include "base/atomic_file.h"

#include <filesystem>

namespace velq {
namespace {

TEST_F(DepthPageTest, RecordingKeepsLevelsAndTradesAndWritesTheFileWhole) {
    Open();
    // The random seed goes into the file name so that separate runs use separate files.
    const auto file = std::filesystem::temp_directory_path() /
                      ("velq_book_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                       ".csv");
    BookRecording recording(file);
    std::int64_t now = 1765600000000;
    // Each change gets the next millisecond, so the three rows carry consecutive times.
    page.SetRecorder([&](const DepthPage::Change& c) { recording.Add(now++, c); });
    page.ImpostaLivello(DepthSide::Bid, 3, 12.5, 1500, 7);
    page.UltimoPrezzo('\0', 12.45);
    // An ask level with zero volume is still recorded as a row.
    page.ImpostaLivello(DepthSide::Ask, 0, 12.4, 0, 0);
    ASSERT_EQ(recording.Rows(), 3u);
    std::string why;
    ASSERT_TRUE(recording.Save(&why)) << why;
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, text, &why)) << why;
    // Level numbers in the rows are one-based (bid level 3 is 4, ask 0 is 1), and a trade row has
    // level 0 with zero volume and orders. Rows end in CRLF beneath a fixed header.
    EXPECT_EQ(text, "utc_ms,side,level,price,volume,orders\r\n"
                    "1765600000000,bid,4,12.5,1500,7\r\n"
                    "1765600000001,trade,0,12.45,0,0\r\n"
                    "1765600000002,ask,1,12.4,0,0\r\n");
    std::filesystem::remove(file);
    // A folder that does not exist: reported, nothing half-written.
    BookRecording nowhere(file.parent_path() / "velq-no-such-folder" / "b.csv");
    EXPECT_FALSE(nowhere.Save(&why));
}

} // namespace
} // namespace velq
