#pragma once
// What a table keeps per instrument between two quote messages, and how a decoded record
// changes it and the row's cells: the trend mark, net change, performance and the change against
// the control price are figures of the row, not of the line. Tick colours are the table's own
// (tables/tick_rules.h): these rules only compute figures.
#include "quotes/display_value.h"
#include "quotes/quote_record.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velq {

struct QuoteRowState {
    double Last = 0;
    double Ask = 0;
    double Bid = 0;
    double PrevClose = 0;
    double Open = 0;
    double ChangePct = 0;
    double ControlPrice = 0;
    double ControlChangePct = 0;
    double RefWeek = 0, RefMonth = 0, Ref3Months = 0, Ref6Months = 0, RefYear = 0;
    double LastTime = 0; // time of day of the last trade (fraction of a day)
    char LastTrend = ' '; // the mark of the last trade
    char LevelKind = ' ';
    int LevelCount = 0;
    // Which performance cells hold a figure (bit i: reference i), so that clearing them after
    // every trade costs nothing once they are empty.
    std::uint8_t perf_cells_filled = 0;
    // Rarely written; after the figures every quote touches.
    std::string Isin;
    std::string ExtraText;
    std::string UnderlyingCode, UnderlyingName;
    std::string IssuerCode;
    std::string NaturaCode;
    std::string GroupCode;

    // LevelKind starts as 'F' for codes beginning "FC".
    explicit QuoteRowState(std::string_view code = {});
};

// One cell a record changes. `column_index` is the catalogue index of a catalogue-addressed
// field, -1 otherwise.
struct QuoteCellChange {
    QuoteColumn column = QuoteColumn::None;
    int column_index = -1;
    DisplayValue value;
};

class QuoteCellWriter {
public:
    virtual ~QuoteCellWriter() = default;
    // The cells a record changes, in order: one call per record (a very long one may take a few).
    // Values, not texts: a grid keeps them and writes a cell's text when it paints it
    // (QuoteFormatter::Format). The texts of Text values are valid during the call only.
    virtual void SetCells(std::span<const QuoteCellChange> changes) = 0;
};

// The row rules for any writer (quote_row_apply.h has them for a cell store known at compile time).
void ApplyQuoteRecord(QuoteRowState& row, const QuoteRecord& record, QuoteCellWriter& cells);

// The change cell: empty for a change within +-0.01 while the row has neither open nor last.
bool ChangeCellIsBlank(double change_pct, const QuoteRowState& row);

} // namespace velq
