// Decoded quote lines through each table's sink into its rows: the cells the row rules compute
// (trend mark, net change, change against the control price, performance), the tick colours,
// the histogram figures, catalogue fields addressed by position, and cells a value empties.
#include "quotes/quote_decoder.h"
#include "quotes/quote_sink_list.h"
#include "tables/table_quote_sink.h"
#include "tables/table_rows.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// Catalogue order is the service's column definitions' order.
const char* const kColumns[][2] = {
    {"CO_CODICE", "ST"},    {"CO_DESCRIZ", "ST"},
    {"CO_PREZZO", "NU"},    {"CO_TENDENZA", "ST"},
    {"CO_VAR", "NU"},       {"CO_VEN", "NU"},
    {"CO_ACQ", "NU"},       {"CO_VARCONTROLLO", "NU"},
    {"CO_VARNETTA", "NU"},  {"CO_PERF_1SETTIMANA", "NU"},
    {"CO_CONTROLLO", "NU"}, {"NOTE_LIBERE", "ST"},
};
enum Col {
    kCode,
    kDesc,
    kLast,
    kTrend,
    kChange,
    kAsk,
    kBid,
    kControlChange,
    kNetChange,
    kPerfWeek,
    kControl,
    kNotes
};

class TableSinkTest : public ::testing::Test {
protected:
    TableSinkTest() {
        std::vector<LookupRow> rows;
        for (const auto& c : kColumns) {
            rows.push_back({{"fld_ident", c[0]}, {"kind", c[1]}, {"typical_use", "ALL"}});
            ctx_.columns.emplace_back(c[0], *QuoteColumnKindFromName(c[1]));
        }
        catalogue_ = ColumnCatalogue::FromRows(rows);
        ctx_.formatter = QuoteFormatter(',', '.');
        for (TableRows* t : {&main_, &detached_})
            t->SetSpecialColumns(SpecialColumnsOf(catalogue_));
        main_.Append({{"1_ABC", "Abc"}, {"1_XYZ", "Xyz"}, {"1_abc", "Abc again"}});
        main_sink_.SetCatalogue(catalogue_);
        detached_sink_.SetCatalogue(catalogue_);
        sinks_.Add(&main_sink_);
    }
    void Decode(const std::string& line) {
        const DecodeStats stats = DecodeQuoteLine(line, sinks_, ctx_);
        ASSERT_EQ(stats.skipped, 0u) << line;
    }
    std::string Cell(const TableRows& rows, int row, Col column) {
        return rows.at(row).Cell(column);
    }

    DecodeContext ctx_;
    ColumnCatalogue catalogue_;
    TableRows main_, detached_;
    TableQuoteSink main_sink_{main_}, detached_sink_{detached_};
    // As the quote feed hands records on: one sink per table.
    QuoteSinkList sinks_;
};

TEST_F(TableSinkTest, RowFiguresAndTheTrendReachEveryRowOfTheCode) {
    const struct {
        const char* line;
        const char* last;
        const char* trend;
        const char* net_change;
        const char* control_change;
        double control_pct;
    } steps[] = {
        {"a1_ABCl10r11", "11", "+", "+1", "", 0},       // net change against the close
        {"a1_ABCwK10", "11", "+", "+1", "+10,00", 10},  // a control price: its change
        {"a1_ABCt9E", "9,5", "-", "-0,5", "-5,00", -5}, // down
        {"a1_ABCs9E", "9,5", "=", "-0,5", "-5,00", -5}, // unchanged
        {"a1_ABCu9E", "9,5", "", "-0,5", "-5,00", -5},  // no mark: the cell empties
        {"a1_ABCr10", "10", "+", "0", "+0,00", 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        Decode(s.line);
        for (int row : {0, 2}) { // the code in another case is the same instrument
            EXPECT_EQ(Cell(main_, row, kLast), s.last);
            EXPECT_EQ(Cell(main_, row, kTrend), s.trend);
            EXPECT_EQ(Cell(main_, row, kNetChange), s.net_change);
            EXPECT_EQ(Cell(main_, row, kControlChange), s.control_change);
            EXPECT_DOUBLE_EQ(main_.at(row).control_change_pct, s.control_pct);
        }
        EXPECT_EQ(Cell(main_, 1, kTrend), "") << "another code";
    }
    EXPECT_EQ(main_.at(0).Tick(TickChannel::Last).trend, '+');

    Decode("a1_ABCq1E5w312E");
    EXPECT_EQ(Cell(main_, 0, kChange), "-1,55");
    EXPECT_DOUBLE_EQ(main_.at(0).change_pct, -1.55);
    EXPECT_EQ(Cell(main_, 0, kPerfWeek), "-20,00"); // 10 against 12.5
    Decode("a1_ABCf9h11");
    EXPECT_EQ(Cell(main_, 0, kBid), "9");
    EXPECT_EQ(Cell(main_, 0, kAsk), "11");
}

TEST_F(TableSinkTest, ATableOpenedLaterGetsTheTrendWithTheNextTrade) {
    Decode("a1_XYZr5");
    detached_.Append("1_XYZ", "Xyz");
    sinks_.Add(&detached_sink_);
    Decode("a1_XYZr6"); // the same mark as before
    EXPECT_EQ(Cell(detached_, 0, kTrend), "+");
    EXPECT_EQ(Cell(detached_, 0, kLast), "6");
    EXPECT_EQ(Cell(main_, 1, kLast), "6");
    sinks_.Remove(&detached_sink_);
    Decode("a1_XYZt5");
    EXPECT_EQ(Cell(detached_, 0, kTrend), "+") << "no longer fed";
    EXPECT_EQ(Cell(main_, 1, kTrend), "-");
}

TEST_F(TableSinkTest, CatalogueFieldsByPositionAndEmptiedValues) {
    Decode("a1_XYZx0CNOTA LIBERA");
    EXPECT_EQ(Cell(main_, 1, kNotes), "NOTA LIBERA");

    // A change within 0.01 before any open or trade shows nothing, and clears what was there.
    Decode("a1_XYZp1");
    EXPECT_EQ(Cell(main_, 1, kChange), "+1,00");
    Decode("a1_XYZp0");
    EXPECT_EQ(Cell(main_, 1, kChange), "");
    EXPECT_DOUBLE_EQ(main_.at(1).change_pct, 0);
}

TEST_F(TableSinkTest, BidAndAskTicks) {
    main_.Append("X", "x");
    const int row = 3;
    const struct {
        const char* line;
        int fade_before; // the counter faded down to this before the line
        double bid;
        int fade;
        char trend;
    } steps[] = {
        {"aXf10E", 0, 10.5, 0, ' '},           // the first value never flashes
        {"aXf10F", 0, 10.6, kFadeSteps, '+'},  // moves up
        {"aXf10F", 3, 10.6, 3, '+'},           // equal: fade and mark kept
        {"aXf10D", 3, 10.4, kFadeSteps, '-'},  // down
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        while (main_.at(row).Tick(TickChannel::Bid).fade > s.fade_before)
            main_.FadeRows(row, 1);
        Decode(s.line);
        EXPECT_DOUBLE_EQ(main_.FindCode("X")->state.Bid, s.bid);
        EXPECT_EQ(main_.at(row).Tick(TickChannel::Bid), (TickState{s.trend, s.fade}));
    }
    // The ask from a book ticks the same way; deeper levels do not.
    Decode("aXk10ER00QAS00");
    Decode("aXk10ER00QBS00");
    EXPECT_EQ(main_.at(row).Tick(TickChannel::Ask), (TickState{'+', kFadeSteps}));
    EXPECT_EQ(Cell(main_, row, kAsk), "10,7");
}

TEST_F(TableSinkTest, TradesFlashTheLastPriceAndATableWithoutHighlightsNeverFlashes) {
    main_.Append("X", "x");
    Decode("aXbJ@@s5");
    EXPECT_EQ(main_.at(3).Tick(TickChannel::Last), (TickState{'=', 0}));
    Decode("aXt4");
    EXPECT_EQ(main_.at(3).Tick(TickChannel::Last), (TickState{'-', kFadeSteps}));

    detached_.SetHighlightMode(0);
    detached_.Append("X", "x");
    sinks_.Add(&detached_sink_);
    Decode("aXf10h11r10");
    Decode("aXf12h13r11");
    for (TickChannel channel : {TickChannel::Bid, TickChannel::Ask, TickChannel::Last})
        EXPECT_EQ(detached_.at(0).Tick(channel).fade, 0);
    EXPECT_EQ(detached_.FindCode("X")->state.LastTrend, '+'); // the trade's mark is the service's
    EXPECT_EQ(Cell(detached_, 0, kTrend), "+");
}

TEST_F(TableSinkTest, ACodeNotShownCostsNothingAndKeepsNoFigures) {
    Decode("a1_NOPEr5l4");
    EXPECT_EQ(main_.FindCode("1_NOPE"), nullptr);
    EXPECT_FALSE(main_.HasDirty());
    EXPECT_EQ(main_sink_.records(), 1u);
    // A code shown twice keeps one set of figures, through a sort of the rows.
    Decode("a1_ABCl10r11");
    main_.Move({0}, main_.size());
    Decode("a1_ABCr12");
    EXPECT_EQ(Cell(main_, 2, kNetChange), "+2");
    EXPECT_EQ(Cell(main_, 1, kNetChange), "+2");
}

} // namespace
} // namespace velq
