#include "quotes/quote_decoder.h"
#include "quotes/quote_row_index.h"
#include "quotes/quote_row_state.h"
#include "recording_sink.h"

#include <gtest/gtest.h>
#include <map>

namespace velq {
namespace {

// A row of a grid: its state and the texts of its cells.
struct Row {
    explicit Row(std::string_view code) : state(code) {}
    QuoteRowState state;
    std::map<std::string, std::string> cells;
};

class RowSink : public QuoteSink, public QuoteCellWriter {
public:
    explicit RowSink(const DecodeContext& ctx) : ctx_(ctx) {}

    Row& AddRow(std::string_view code) {
        rows_.push_back(std::make_unique<Row>(code));
        index_.Add(code, rows_.back().get());
        return *rows_.back();
    }
    void Decode(std::string_view line) {
        const test::ExactLine exact(line);
        DecodeQuoteLine(exact.view(), *this, ctx_);
    }
    void OnRecord(const QuoteRecord& record) override {
        for (Row* row : index_.Find(record.code)) {
            current_ = row;
            ApplyQuoteRecord(row->state, record, *this, ctx_.formatter, options);
        }
    }
    void SetCell(QuoteColumn column, int column_index, std::string_view text) override {
        const std::string key = column != QuoteColumn::None ? std::string(QuoteColumnName(column))
                                                            : "#" + std::to_string(column_index);
        current_->cells[key] = std::string(text);
    }

    RowApplyOptions options;
    QuoteRowIndex<Row*> index_;

private:
    const DecodeContext& ctx_;
    std::vector<std::unique_ptr<Row>> rows_;
    Row* current_ = nullptr;
};

class RowStateTest : public ::testing::Test {
protected:
    DecodeContext ctx = test::TestContext();
    RowSink sink{ctx};
};

TEST_F(RowStateTest, CodeStartingWithFcHasLevelKindF) {
    EXPECT_EQ(QuoteRowState("FCXYZ").LevelKind, 'F');
    EXPECT_EQ(QuoteRowState("fcXYZ").LevelKind, ' ');
    EXPECT_EQ(QuoteRowState("F").LevelKind, ' ');
}

TEST_F(RowStateTest, BidAndAskTicks) {
    Row& row = sink.AddRow("X");
    struct Step {
        const char* line;
        int fade;
        char trend;
    } const steps[] = {
        {"aXf10E", 0, ' '},  // first value: no flash
        {"aXf10F", 36, '+'}, // up
        {"aXf10F", 36, '+'}, // equal: mark kept
        {"aXf10D", 36, '-'}, // down
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        sink.Decode(s.line);
        EXPECT_EQ(row.state.BidFade, s.fade);
        EXPECT_EQ(row.state.BidTrend, s.trend);
    }
    EXPECT_DOUBLE_EQ(row.state.Bid, 10.4);
    EXPECT_EQ(row.cells["CO_ACQ"], "10.4");
    // The ask from a book ticks the same way.
    sink.Decode("aXk10ER00QAS00");
    sink.Decode("aXk10ER00QBS00");
    EXPECT_EQ(row.state.AskFade, 36);
    EXPECT_EQ(row.state.AskTrend, '+');
    EXPECT_DOUBLE_EQ(row.state.Ask, 10.7);
    EXPECT_EQ(row.cells["CO_VEN"], "10.7");
    EXPECT_EQ(row.cells["CO_QTAVEN"], "200");
}

TEST_F(RowStateTest, TicksNeedColouringOn) {
    sink.options.tick_colouring = false;
    Row& row = sink.AddRow("X");
    sink.Decode("aXf10h11r10");
    sink.Decode("aXf12h13r11");
    EXPECT_EQ(row.state.BidFade, 0);
    EXPECT_EQ(row.state.AskFade, 0);
    EXPECT_EQ(row.state.LastFade, 0);
    EXPECT_EQ(row.state.BidTrend, ' ');
    EXPECT_EQ(row.state.LastTrend, '+'); // the trend of a trade is the service's, not ours
}

TEST_F(RowStateTest, LastPriceTrendAndCells) {
    Row& row = sink.AddRow("X");
    sink.Decode("aXbJ@@s5");
    EXPECT_EQ(row.state.LastTrend, '=');
    EXPECT_EQ(row.state.LastFade, 0);
    EXPECT_EQ(row.cells["CO_TENDENZA"], "=");
    EXPECT_DOUBLE_EQ(row.state.LastTime, 10 / 24.0);
    sink.Decode("aXt4");
    EXPECT_EQ(row.state.LastTrend, '-');
    EXPECT_EQ(row.state.LastFade, 36);
    EXPECT_EQ(row.cells["CO_TENDENZA"], "-");
    EXPECT_EQ(row.cells["CO_PREZZO"], "4");
    sink.Decode("aXu4");
    EXPECT_EQ(row.cells["CO_TENDENZA"], "");
}

TEST_F(RowStateTest, NetChange) {
    Row& row = sink.AddRow("X");
    sink.Decode("aXp1");
    EXPECT_EQ(row.cells.count("CO_VARNETTA"), 0u); // no previous close: untouched
    sink.Decode("aXn12l10");
    EXPECT_EQ(row.cells["CO_VARNETTA"], "+2"); // last 0: open stands in
    sink.Decode("aXr9E");
    EXPECT_EQ(row.cells["CO_VARNETTA"], "-0.5");
    sink.Decode("aXr10");
    EXPECT_EQ(row.cells["CO_VARNETTA"], "0");
}

TEST_F(RowStateTest, ChangeCell) {
    Row& row = sink.AddRow("X");
    sink.Decode("aXp0");
    EXPECT_EQ(row.cells["CO_VAR"], ""); // nothing traded yet
    sink.Decode("aXq1E5");
    EXPECT_EQ(row.cells["CO_VAR"], "-1.55");
    sink.Decode("aXn5p0");
    EXPECT_EQ(row.cells["CO_VAR"], "+0.00");
    EXPECT_DOUBLE_EQ(row.state.ChangePct, 0);
}

TEST_F(RowStateTest, PerformanceAgainstReferencePrices) {
    Row& row = sink.AddRow("X");
    sink.Decode("aXw310w40");
    EXPECT_EQ(row.cells["CO_PERF_1SETTIMANA"], ""); // no price yet
    EXPECT_EQ(row.cells["CO_PERF_1MESE"], "");
    sink.Decode("aXl8");
    EXPECT_EQ(row.cells["CO_PERF_1SETTIMANA"], ""); // a close does not recompute
    sink.Decode("aXn9");
    EXPECT_EQ(row.cells["CO_PERF_1SETTIMANA"], "-10.00"); // open stands in for the last
    sink.Decode("aXr11");
    EXPECT_EQ(row.cells["CO_PERF_1SETTIMANA"], "+10.00");
    EXPECT_EQ(row.cells["CO_PERF_1MESE"], "");
    sink.Decode("aXw720");
    EXPECT_EQ(row.cells["CO_PERF_1ANNO"], "-45.00");
    EXPECT_DOUBLE_EQ(row.state.RefYear, 20);
}

TEST_F(RowStateTest, ChangeAgainstControlPrice) {
    Row& row = sink.AddRow("X");
    sink.Decode("aXwK10");
    EXPECT_EQ(row.cells.count("CO_VARCONTROLLO"), 0u);
    sink.Decode("aXr11");
    EXPECT_EQ(row.cells["CO_VARCONTROLLO"], "+10.00");
    EXPECT_DOUBLE_EQ(row.state.ControlChangePct, 10);
    sink.Decode("aXwK12E");
    EXPECT_EQ(row.cells["CO_VARCONTROLLO"], "-12.00");
    EXPECT_EQ(row.cells["CO_CONTROLLO"], "12.5");
}

TEST_F(RowStateTest, TextsAndCodesKept) {
    Row& row = sink.AddRow("X");
    ctx.natura.Set("AZ", "Azione");
    sink.Decode("aXwIIT000wNNOTEwOU1|UNDERLYINGwPI7wHAZwFG2zL3FxZZ1");
    EXPECT_EQ(row.state.Isin, "IT000");
    EXPECT_EQ(row.cells["CO_ISIN"], "IT000");
    EXPECT_EQ(row.state.ExtraText, "NOTE");
    EXPECT_EQ(row.state.UnderlyingCode, "U1");
    EXPECT_EQ(row.state.UnderlyingName, "UNDERLYING");
    EXPECT_EQ(row.state.IssuerCode, "I7");
    EXPECT_EQ(row.state.NaturaCode, "AZ");
    EXPECT_EQ(row.cells["CO_NATURA"], "Azione");
    EXPECT_EQ(row.state.GroupCode, "G2");
    EXPECT_EQ(row.state.LevelCount, 3);
    EXPECT_EQ(row.state.LevelKind, 'F');
    sink.Decode("aXzL0");
    EXPECT_EQ(row.state.LevelCount, 0);
    EXPECT_EQ(row.state.LevelKind, 'F');
}

TEST_F(RowStateTest, CatalogueFieldsAndCodeCell) {
    ctx.hide_id_borsa = true;
    Row& row = sink.AddRow("12_ABC~");
    sink.Decode("a12_ABC~x01MTAx03EUR");
    EXPECT_EQ(row.cells["CO_CODICE"], "ABC");
    EXPECT_EQ(row.cells["CO_MARKET"], "MTA");
    EXPECT_EQ(row.cells["#2"], "?EUR");
}

TEST_F(RowStateTest, EveryRowOfADuplicatedCodeIsUpdated) {
    Row& first = sink.AddRow("MI123");
    Row& second = sink.AddRow("mi123");
    Row& other = sink.AddRow("MI999");
    sink.Decode("aMI123r5aMI999r6");
    EXPECT_EQ(first.cells["CO_PREZZO"], "5");
    EXPECT_EQ(second.cells["CO_PREZZO"], "5");
    EXPECT_EQ(other.cells["CO_PREZZO"], "6");
    EXPECT_EQ(sink.index_.code_count(), 2u);
    EXPECT_TRUE(sink.index_.Remove("MI123", &first));
    EXPECT_FALSE(sink.index_.Remove("MI123", &first));
    EXPECT_EQ(sink.index_.Find("mI123").size(), 1u);
    EXPECT_TRUE(sink.index_.Remove("MI123", &second));
    EXPECT_TRUE(sink.index_.Find("MI123").empty());
    EXPECT_EQ(sink.index_.code_count(), 1u);
}

} // namespace
} // namespace velq

namespace velq {
namespace {

TEST(CodeKey, CaseDoesNotChangeHashOrEquality) {
    const CodeKeyHash hash;
    const CodeKeyEqual equal;
    std::string code;
    for (int length = 0; length <= 20; ++length) {
        std::string upper = code, lower = code;
        for (char& c : upper)
            c = AsciiUpper(c);
        for (char& c : lower)
            c = AsciiLower(c);
        SCOPED_TRACE(code);
        EXPECT_EQ(hash(upper), hash(lower));
        EXPECT_EQ(hash(code), hash(lower));
        EXPECT_TRUE(equal(upper, lower));
        code += static_cast<char>(length % 2 ? 'a' + length : 'A' + length);
    }
    EXPECT_FALSE(equal("MI123", "MI124"));
    EXPECT_FALSE(equal("MI123", "MI12"));
    EXPECT_FALSE(equal("@", "`")); // folded alike by the hash, still different codes
}

} // namespace
} // namespace velq
