/*
 * Drives QuoteRowState and ApplyQuoteRecord with decoded lines and checks the cell texts a grid
 * would show. RowSink is both the decoder's sink and the cell writer. For each record it finds
 * every row registered under the code in a QuoteRowIndex and applies the record to that row's
 * state. The resulting changes come back through SetCells, which stores their formatted texts in
 * the row's map. Further tests cover the case-blind code key, how often the rules write a cell,
 * and agreement between the compile-time and virtual apply paths. The last one checks the index
 * against a std::map reference under random adds and removals.
 */
#include "quotes/quote_decoder.h"
#include "quotes/quote_row_apply.h"
#include "quotes/quote_row_index.h"
#include "quotes/quote_row_state.h"
#include "recording_sink.h"

#include <algorithm>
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

    // Rows are held through unique_ptr so their addresses stay fixed when rows_ grows, because the
    // index keeps those raw pointers.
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
        // current_ must be set before applying, since SetCells gets no row and writes into
        // whichever row is being applied. A code registered for several rows has the record
        // applied to each in turn.
        for (Row* row : index_.Find(record.code)) {
            current_ = row;
            ApplyQuoteRecord(row->state, record, *this);
        }
    }
    // Texts as a grid paints them, through the context's formatter.
    void SetCells(std::span<const QuoteCellChange> changes) override {
        for (const QuoteCellChange& c : changes) {
            // Named columns are keyed by name and the others by "#" and their index, e.g. "#2".
            const std::string key = c.column != QuoteColumn::None
                                        ? std::string(QuoteColumnName(c.column))
                                        : "#" + std::to_string(c.column_index);
            char buf[kMaxDisplayText];
            current_->cells[key] = std::string(ctx_.formatter.Format(c.value, buf));
        }
    }

    QuoteRowIndex<Row*> index_;

private:
    const DecodeContext& ctx_;
    std::vector<std::unique_ptr<Row>> rows_;
    Row* current_ = nullptr;
};

class RowStateTest : public ::testing::Test {
protected:
    DecodeContext ctx = test::TestContext();
    // Declared after ctx, so the reference the sink keeps is to an already built context. Tests
    // then edit ctx, for example hide_id_borsa or natura entries, and decoding sees the change.
    RowSink sink{ctx};
};

// Only an upper-case "FC" prefix followed by more text gives 'F'; "fc..." and a lone "F" stay
// blank.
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
    // The tick colours themselves are the table's (tables/table_sink_test.cpp runs the same
    // steps through a table); here the prices and cells.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        sink.Decode(s.line);
    }
    // After the four steps both the state and the bid cell hold the last price, 10.4.
    EXPECT_DOUBLE_EQ(row.state.Bid, 10.4);
    EXPECT_EQ(row.cells["CO_ACQ"], "10.4");
    // The ask from a book ticks the same way.
    sink.Decode("aXk10ER00QAS00");
    sink.Decode("aXk10ER00QBS00");
    EXPECT_DOUBLE_EQ(row.state.Ask, 10.7);
    EXPECT_EQ(row.cells["CO_VEN"], "10.7");
    EXPECT_EQ(row.cells["CO_QTAVEN"], "200");
}

// The trend goes '=' then '-' then blank. LastTime 10/24 is 10:00 as a fraction of a day.
TEST_F(RowStateTest, LastPriceTrendAndCells) {
    Row& row = sink.AddRow("X");
    sink.Decode("aXbJ@@s5");
    EXPECT_EQ(row.state.LastTrend, '=');
    EXPECT_EQ(row.cells["CO_TENDENZA"], "=");
    EXPECT_DOUBLE_EQ(row.state.LastTime, 10 / 24.0);
    sink.Decode("aXt4");
    EXPECT_EQ(row.state.LastTrend, '-');
    EXPECT_EQ(row.cells["CO_TENDENZA"], "-");
    EXPECT_EQ(row.cells["CO_PREZZO"], "4");
    sink.Decode("aXu4");
    EXPECT_EQ(row.cells["CO_TENDENZA"], "");
}

// With no last price, the open 12 against the previous close 10 gives "+2". A zero change is
// written unsigned, as "0".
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

// The cell is a percentage with a sign and two decimals, so a zero change prints "+0.00" rather
// than blank.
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

// The open 9 against a weekly reference of 10 gives (9-10)/10 = -10%, and a last of 11 gives +10%.
// The yearly reference 20 with last 11 gives (11-20)/20 = -45%.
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

// No cell is written until there is a price. Then 11 against a control of 10 gives +10%, and
// against 12.5 gives (11-12.5)/12.5 = -12%.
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
    // Set before decoding, so the natura code is shown in CO_NATURA as its description.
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
    // With hide_id_borsa the code cell shows only "ABC" of "12_ABC~". The currency cell, having no
    // named column, is keyed "#2".
    ctx.hide_id_borsa = true;
    Row& row = sink.AddRow("12_ABC~");
    sink.Decode("a12_ABC~x01MTAx03EUR");
    EXPECT_EQ(row.cells["CO_CODICE"], "ABC");
    EXPECT_EQ(row.cells["CO_MARKET"], "MTA");
    EXPECT_EQ(row.cells["#2"], "?EUR");
}

// Codes match regardless of case, so "MI123" and "mi123" share one key. code_count counts keys,
// not rows, and removing the same row twice reports false the second time.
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

// Builds codes of length 0 to 20 from letters of alternating case and checks that their upper,
// lower and mixed forms hash and compare alike.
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

namespace velq {
namespace {

// Counts the writes of each cell, so that a test can see what the rules send.
struct CountingCells : QuoteCellWriter {
    std::map<QuoteColumn, int> writes;
    void SetCells(std::span<const QuoteCellChange> changes) override {
        for (const QuoteCellChange& c : changes)
            ++writes[c.column];
    }
};

// Each line writes the price cell once. The trend cell is written only when its mark changes, so
// the repeated last line adds no trend write.
TEST(RowRules, TrendCellIsWrittenWhenTheMarkChanges) {
    const DecodeContext ctx = test::TestContext();
    QuoteRowState row("X");
    CountingCells cells;
    struct Apply : QuoteSink {
        QuoteRowState* row;
        CountingCells* cells;
        void OnRecord(const QuoteRecord& r) override { ApplyQuoteRecord(*row, r, *cells); }
    } sink;
    sink.row = &row;
    sink.cells = &cells;
    for (const char* line : {"aXr1", "aXr2", "aXr3", "aXt2", "aXu2", "aXu2"})
        DecodeQuoteLine(line, sink, ctx);
    EXPECT_EQ(cells.writes[QuoteColumn::CO_PREZZO], 6);
    EXPECT_EQ(cells.writes[QuoteColumn::CO_TENDENZA], 3); // '+', '-', then blank
}

// The rules reach a cell store known at compile time and any QuoteCellWriter alike.
TEST(RowRules, StoreAndWriterReceiveTheSameCells) {
    // Cells has no base class, so ApplyQuoteRecordTo calls its SetCell directly. Writer forwards
    // the virtual SetCells calls to a Cells of its own, so both logs have the same form.
    struct Cells {
        std::vector<std::string> log;
        void SetCell(QuoteColumn column, int column_index, const DisplayValue& value) {
            char buf[kMaxDisplayText];
            log.push_back(std::string(QuoteColumnName(column)) + "#" +
                          std::to_string(column_index) + "=" +
                          std::string(QuoteFormatter(',', '.').Format(value, buf)));
        }
    };
    struct Writer : QuoteCellWriter {
        Cells cells;
        void SetCells(std::span<const QuoteCellChange> changes) override {
            for (const QuoteCellChange& c : changes)
                cells.SetCell(c.column, c.column_index, c.value);
        }
    };
    struct Both : QuoteSink {
        // Each path gets its own state, so both see the same record history.
        QuoteRowState direct_row{"X"}, writer_row{"X"};
        Cells direct;
        Writer writer;
        void OnRecord(const QuoteRecord& r) override {
            ApplyQuoteRecordTo(direct_row, r, direct);
            ApplyQuoteRecord(writer_row, r, writer);
        }
    } sink;
    const DecodeContext ctx = test::TestContext();
    for (const char* line : {"aXw310wK10l9n9E5", "aXbJ@@O1Fr10E5d1Nf10E4h10E6p1E5",
                             "aXk10ER00QAS00x01MTAx03EURwIIT000vA", "aXt9w30r11"})
        DecodeQuoteLine(line, sink, ctx);
    // The lower bound ensures the lines produced many cells, so the two logs cannot pass as equal
    // just by being empty.
    EXPECT_GT(sink.direct.log.size(), 20u);
    EXPECT_EQ(sink.direct.log, sink.writer.cells.log);
}

// The open-addressing index against a plain reference, through growth and removals that
// move entries back along their probe runs.
TEST(QuoteRowIndex, AgreesWithAReference) {
    QuoteRowIndex<int> index;
    std::map<std::string, std::vector<int>> reference; // upper-cased code -> rows in order
    std::uint64_t seed = 99;
    // A 64-bit linear congruential step from a fixed seed, so every run takes the same path. The
    // shift keeps 24 high bits, which always fit a non-negative int.
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>(seed >> 40);
    };
    auto upper = [](std::string s) {
        for (char& c : s)
            c = AsciiUpper(c);
        return s;
    };
    for (int step = 0; step < 20000; ++step) {
        const int n = next() % 300;
        // Odd numbers are added in lower case while the reference and Find use upper case, so
        // lookups cross case.
        std::string code = (n % 2 ? "mi" : "MI") + std::to_string(n);
        // With three row values per code, the same row can be added twice. Remove must take out
        // the first match and keep the rest in order, as the erase at find does in the reference.
        const int row = next() % 3;
        auto& rows = reference[upper(code)];
        if (next() % 3 == 0) {
            const auto pos = std::find(rows.begin(), rows.end(), row);
            EXPECT_EQ(index.Remove(code, row), pos != rows.end());
            if (pos != rows.end())
                rows.erase(pos);
        } else {
            index.Add(code, row);
            rows.push_back(row);
        }
        // The full comparison runs every 97 steps, with growth and removals in between.
        if (step % 97 == 0) {
            std::size_t codes = 0;
            for (const auto& [key, list] : reference) {
                SCOPED_TRACE(key);
                const auto found = index.Find(key);
                EXPECT_EQ(std::vector<int>(found.begin(), found.end()), list);
                // A code whose rows were all removed must not be counted by code_count.
                codes += !list.empty();
            }
            ASSERT_EQ(index.code_count(), codes);
        }
    }
    index.Clear();
    EXPECT_TRUE(index.Find("MI1").empty());
    EXPECT_EQ(index.code_count(), 0u);
}

} // namespace
} // namespace velq
