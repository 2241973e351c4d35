#include "quotes/quote_decoder.h"
#include "service/row_obj.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// Hands every decoded record to one row, as the feed does for the rows of a code.
class OneRow : public QuoteSink {
public:
    explicit OneRow(TRowObj& row) : row_(row) {}
    void OnRecord(const QuoteRecord& record) override { row_.Apply(record, options); }
    RowApplyOptions options;

private:
    TRowObj& row_;
};

TEST(TRowObj, KeepsIdentityAndTheValuesOfItsRecords) {
    TRowObj fc("FCABC", false, "Future");
    EXPECT_EQ(fc.LevelKind, 'F');
    EXPECT_EQ(TRowObj("fcABC", false, "").LevelKind, ' '); // case-sensitive prefix

    TRowObj r("MIENI", true, "Eni");
    EXPECT_EQ(r.Code(), "MIENI");
    EXPECT_EQ(r.Description, "Eni");
    EXPECT_EQ(r.Cells(), nullptr);
    OneRow sink(r);
    DecodeContext ctx;
    // No cells: the row keeps its values all the same.
    DecodeQuoteLine("aMIENIbJ@@f10Er11h12Al10", sink, ctx);
    EXPECT_DOUBLE_EQ(r.Bid, 10.5);
    EXPECT_DOUBLE_EQ(r.Last, 11);
    EXPECT_DOUBLE_EQ(r.LastTime, 10.0 / 24);
    EXPECT_EQ(r.LastTrend, '+');
    EXPECT_EQ(r.LastFade, TRowObj::kFadeSteps);
    EXPECT_DOUBLE_EQ(r.Ask, 12.1);
    EXPECT_DOUBLE_EQ(r.PrevClose, 10);

    sink.options.tick_colouring = false; // a table without tick colours
    r.LastFade = 0;
    DecodeQuoteLine("aMIENIr12f11", sink, ctx);
    EXPECT_EQ(r.LastFade, 0);
    EXPECT_EQ(r.BidFade, 0);
    EXPECT_EQ(r.LastTrend, '+');
}

} // namespace
} // namespace velq
