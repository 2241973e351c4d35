#pragma once
// A lookup answer as the tables' catalogue reads it: one name -> text map per row, in cp1252
// like every text of the core (the data packet itself is UTF-8).
#include "base/cp1252.h"
#include "service/data_packet.h"
#include "tables/column_catalogue.h"

#include <vector>

namespace velq {

inline std::vector<LookupRow> LookupRowsOf(const DataTable& table) {
    std::vector<LookupRow> rows;
    rows.reserve(table.RowCount());
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
        LookupRow row;
        for (std::size_t f = 0; f < table.fields.size(); ++f)
            row[table.fields[f].name] = Utf8ToCp1252(table.Text(r, f));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace velq
