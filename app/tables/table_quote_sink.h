#pragma once
// One table view's consumer of decoded quotes (the main grid's table and each detached
// window's table register their own on the quote feed): for a code the table shows, the row
// rules (trend mark, net change, performance, control change) run once per record on the
// code's figures, and the values (not texts) go to the cells of every row of the code, with the
// ask and bid prices for the tick colours, the trade mark and the histogram figures. A record
// for a code the table does not show costs one lookup.
#include "quotes/quote_record.h"
#include "tables/column_catalogue.h"
#include "tables/table_rows.h"

#include <cstdint>
#include <vector>

namespace velq {

class TableQuoteSink final : public QuoteSink {
public:
    explicit TableQuoteSink(TableRows& rows);
    TableQuoteSink(const TableQuoteSink&) = delete;
    TableQuoteSink& operator=(const TableQuoteSink&) = delete;

    // Maps the decoder's columns onto catalogue indices (by identifier); columns the decoder
    // addresses by definition index map one to one (the catalogue is the definitions' list).
    // Until then no cell is written.
    void SetCatalogue(const ColumnCatalogue& catalogue);

    void OnRecord(const QuoteRecord& record) override;

    // Records seen (whether the table shows their code or not).
    std::uint64_t records() const { return records_; }

private:
    class Cells;

    TableRows& rows_;
    std::vector<int> column_index_; // QuoteColumn -> catalogue index, -1 when not listed
    int catalogue_size_ = 0;
    int trend_column_ = -1;
    std::uint64_t records_ = 0;
    std::vector<TableRows::TickEvent> ticks_; // scratch: the ticks of one record
};

} // namespace velq
