// Catalogue-addressed fields (x): the column definition chooses how the value is read.
#include "quotes/line_decoder.h"

namespace velq::detail {

// x<c1><c2><value>: catalogue column c1*36+c2 (1-based), decoded by the column's kind.
void LineDecoder::GenericField(std::string_view payload, std::size_t at) {
    if (payload.size() < 2) {
        Skip("catalogue field cut short", at);
        return;
    }
    const int hi = Base36Digit(payload[0]);
    const int lo = Base36Digit(payload[1]);
    const int number = hi < 0 || lo < 0 ? 0 : hi * 36 + lo;
    if (number < 1 || static_cast<std::size_t>(number) > ctx_.columns.size()) {
        Skip("catalogue field names no column", at);
        return;
    }
    const QuoteColumnDef& def = ctx_.columns[static_cast<std::size_t>(number - 1)];
    const std::string_view value = payload.substr(2);
    if (def.kind == QuoteColumnKind::Code) {
        // Closes the record before it like an instrument field does.
        OpenRecord(value, at);
        return;
    }
    if (!RecordOpen(at))
        return;
    WireNumber v;
    if (def.kind == QuoteColumnKind::Number && !ReadNumber(value, at, v))
        return;
    if (def.kind == QuoteColumnKind::Currency && value.size() + 1 > kArenaSize) {
        Skip("catalogue field too long", at);
        return;
    }
    EnsureRoom(1, def.kind == QuoteColumnKind::Currency ? value.size() + 1 : 0);
    QuoteUpdate& u = Push(QuoteField::Generic, def.column);
    u.kind = def.kind;
    u.column_index = static_cast<std::uint16_t>(number - 1);
    u.raw = value;
    switch (def.kind) {
    case QuoteColumnKind::Number:
        u.number = v.value;
        ShowNumber(u, v);
        break;
    case QuoteColumnKind::Currency:
        u.text = QuoteText(KeepText("?", value));
        break;
    default:
        u.text = QuoteText(value);
        break;
    }
}

} // namespace velq::detail
