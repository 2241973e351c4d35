// Answers of the start-up lookups (any bytes as an XML data packet) into the quote feed's
// context, then a line that uses every list they fill.
#include "service/data_packet.h"
#include "service/quote_feed.h"
#include "tables/table_quote_sink.h"
#include "tables/table_rows.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velq;
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    DataTable table;
    std::string why;
    if (!ReadDataPacket(xml, table, why))
        return 0;
    QuoteFeed feed;
    feed.MutableContext().now = 45306.4375;
    feed.SetPhaseNames(table);
    feed.SetGroups(table);
    const std::size_t columns = feed.SetColumnDefinitions(table);
    if (columns != 0 && feed.Context().columns.size() != columns)
        __builtin_trap();
    // A table laid out by the same definitions, as the program's catalogue is.
    std::vector<LookupRow> rows;
    for (const auto& column : feed.Context().columns)
        rows.push_back({{"fld_ident", column.identifier}, {"kind", "ST"}});
    const ColumnCatalogue catalogue = ColumnCatalogue::FromRows(rows);
    TableRows grid;
    grid.Append("X", "");
    TableQuoteSink sink(grid);
    sink.SetCatalogue(catalogue);
    feed.Sinks().Add(&sink);
    feed.HandleQuoteLine("aXvNvAwEEQwFG1wGS1wHAZx01MTAx021E5x03EURx04Yr1");
    feed.HandleQuoteLine("aYr2");
    for (int c = 0; c < catalogue.size(); ++c)
        if (grid.at(0).Cell(c).size() > kMaxDisplayText &&
            grid.at(0).Value(c).format != DisplayFormat::Text)
            __builtin_trap();
    feed.Sinks().Remove(&sink);
    return 0;
}
