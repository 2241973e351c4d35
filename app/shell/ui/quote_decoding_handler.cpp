/*
 * Rebuilds the decode context's column list from a definitions table, one column per row, in row
 * order.
 */
#include "shell/ui/quote_decoding_handler.h"

namespace velq {

void QuoteDecodingHandler::SetColumns(const DataTable& definitions) {
    context_.columns.clear();
    const int ident = definitions.FieldIndex("fld_ident");
    const int kind = definitions.FieldIndex("kind");
    // With no fld_ident field the list stays empty; a missing kind field or an unrecognised kind
    // name makes the column Text.
    if (ident < 0)
        return;
    for (std::size_t r = 0; r < definitions.RowCount(); ++r) {
        const auto k =
            kind < 0 ? std::nullopt
                     : QuoteColumnKindFromName(definitions.Text(r, static_cast<std::size_t>(kind)));
        context_.columns.emplace_back(definitions.Text(r, static_cast<std::size_t>(ident)),
                                      k.value_or(QuoteColumnKind::Text));
    }
}

} // namespace velq
