// The last values by code that consumers other than grids read: one record per code, whatever
// its case, with the prices, volumes, trade time and phase of the records decoded so far.
#include "quotes/last_quotes.h"
#include "quotes/quote_decoder.h"
#include "recording_sink.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

class LastQuoteStoreTest : public ::testing::Test {
protected:
    void Decode(std::string_view line) {
        const test::ExactLine exact(line);
        const DecodeStats stats = DecodeQuoteLine(exact.view(), last, ctx);
        ASSERT_EQ(stats.skipped, 0u) << line;
    }
    DecodeContext ctx = test::TestContext();
    LastQuoteStore last;
};

TEST_F(LastQuoteStoreTest, KeepTheValuesOfEveryRecordOfACode) {
    EXPECT_EQ(last.Find("MIENI"), nullptr);
    Decode("aMIENIbJ@@f10Er11h12Al10");
    const LastQuote* q = last.Find("mieni");
    ASSERT_NE(q, nullptr);
    EXPECT_DOUBLE_EQ(q->bid, 10.5);
    EXPECT_DOUBLE_EQ(q->last, 11);
    EXPECT_DOUBLE_EQ(q->trade_time, 10.0 / 24);
    EXPECT_EQ(q->trend, '+');
    EXPECT_DOUBLE_EQ(q->ask, 12.1);
    EXPECT_DOUBLE_EQ(q->prev_close, 10);

    // Later records change only what they carry; other codes have their own entry.
    Decode("aMIENIt10Ec500d20aMITITr1");
    EXPECT_EQ(last.Find("MIENI"), q) << "entries stay put";
    EXPECT_DOUBLE_EQ(q->last, 10.5);
    EXPECT_EQ(q->trend, '-');
    EXPECT_DOUBLE_EQ(q->total_volume, 500);
    EXPECT_DOUBLE_EQ(q->last_volume, 20);
    EXPECT_DOUBLE_EQ(q->bid, 10.5);
    EXPECT_EQ(q->updates, 2u);
    ASSERT_NE(last.Find("MITIT"), nullptr);
    EXPECT_DOUBLE_EQ(last.Find("MITIT")->last, 1);
    EXPECT_EQ(last.size(), 2u);
}

TEST_F(LastQuoteStoreTest, BookLevelsBelowTheBestAreNotThePrice) {
    Decode("aXk10ER00QAS00QAV0QBX0");
    const LastQuote* q = last.Find("X");
    ASSERT_NE(q, nullptr);
    EXPECT_DOUBLE_EQ(q->bid, 10.5);
    EXPECT_DOUBLE_EQ(q->ask, 10.6);
    Decode("aXvN");
    EXPECT_EQ(q->phase, 'N');
    last.Clear();
    EXPECT_EQ(last.Find("X"), nullptr);
}

} // namespace
} // namespace velq
