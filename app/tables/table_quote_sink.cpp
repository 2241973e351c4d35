#include "tables/table_quote_sink.h"

#include "quotes/quote_row_apply.h"

namespace velq {

// The row rules' cell store: straight into the cells of the code's rows.
class TableQuoteSink::Cells {
public:
    Cells(const TableQuoteSink& sink, TableRows& rows, CodeRows& code)
        : sink_(sink), rows_(rows), code_(code) {}

    void SetCell(QuoteColumn column, int column_index, const DisplayValue& value) {
        // The trend cell is written for every trade instead (OnRecord): a row added to the
        // table after the mark last changed still gets it.
        if (column == QuoteColumn::CO_TENDENZA)
            return;
        int at = -1;
        if (column != QuoteColumn::None)
            at = sink_.column_index_[static_cast<std::size_t>(column)];
        else if (column_index >= 0 && column_index < sink_.catalogue_size_)
            at = column_index;
        if (at >= 0)
            rows_.SetValue(code_, at, value);
    }

private:
    const TableQuoteSink& sink_;
    TableRows& rows_;
    CodeRows& code_;
};

TableQuoteSink::TableQuoteSink(TableRows& rows)
    : rows_(rows), column_index_(static_cast<std::size_t>(QuoteColumn::Count), -1) {}

void TableQuoteSink::SetCatalogue(const ColumnCatalogue& catalogue) {
    column_index_.assign(static_cast<std::size_t>(QuoteColumn::Count), -1);
    for (int i = 0; i < catalogue.size(); ++i) {
        const QuoteColumn column = QuoteColumnFromName(catalogue.At(i)->Identificatore);
        if (column == QuoteColumn::None)
            continue;
        int& slot = column_index_[static_cast<std::size_t>(column)];
        if (slot < 0) // the first of two equal identifiers wins, as the lookups do
            slot = i;
    }
    catalogue_size_ = catalogue.size();
    trend_column_ = column_index_[static_cast<std::size_t>(QuoteColumn::CO_TENDENZA)];
}

void TableQuoteSink::OnRecord(const QuoteRecord& record) {
    if (record.opens)
        ++records_;
    CodeRows* code = rows_.FindCode(record.code);
    if (code == nullptr)
        return;
    if (record.formatter != nullptr)
        rows_.SetFormatter(*record.formatter);
    QuoteRowState& figures = code->state;
    const double change_before = figures.ChangePct;
    const double control_before = figures.ControlChangePct;
    // The code's cells were last touched a few hundred records ago, and the bytes decoded since
    // have pushed them out of the cache: ask for all of them (a kilobyte or so) at once, so that
    // their loads overlap instead of waiting one by one as the rules write them.
    const char* cells_begin = reinterpret_cast<const char*>(code->cells.data());
    const char* cells_end = reinterpret_cast<const char*>(code->cells.data() + code->cells.size());
    for (const char* p = cells_begin; p < cells_end; p += 64)
        __builtin_prefetch(p, 1);
    Cells cells(*this, rows_, *code);
    ApplyQuoteRecordTo(figures, record, cells);

    bool changes = change_before != figures.ChangePct || control_before != figures.ControlChangePct;
    ticks_.clear();
    for (const QuoteUpdate& u : record.updates) {
        switch (u.field) {
        case QuoteField::Ask:
            if (!u.from_book || u.level == 0)
                ticks_.push_back({TickChannel::Ask, u.number, ' '});
            break;
        case QuoteField::Bid:
            if (!u.from_book || u.level == 0)
                ticks_.push_back({TickChannel::Bid, u.number, ' '});
            break;
        case QuoteField::Last:
            ticks_.push_back({TickChannel::Last, 0, u.mark});
            if (trend_column_ >= 0)
                rows_.SetValue(*code, trend_column_, detail::TrendValue(u.mark));
            changes = true;
            break;
        case QuoteField::ChangePct:
        case QuoteField::ControlPrice:
            changes = true;
            break;
        default:
            break;
        }
    }
    if (!ticks_.empty() || changes)
        rows_.ApplyTicks(*code, ticks_, changes ? &figures.ChangePct : nullptr,
                         &figures.ControlChangePct);
}

} // namespace velq
