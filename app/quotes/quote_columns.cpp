/*
 * Converts QuoteColumn values to and from their catalogue identifiers through one name table, and
 * parses the kind codes of catalogue columns. The table is built from the same column list as the
 * enum, so each name's index equals its enum value.
 */
#include "quotes/quote_columns.h"

#include "base/ascii.h"

#include <array>

namespace velq {
namespace {

// Slot 0 is None's empty name, so kNames[i] names QuoteColumn value i and the array needs exactly
// Count entries.
constexpr std::array<std::string_view, static_cast<std::size_t>(QuoteColumn::Count)> kNames = {
    "",
#define VELQ_QUOTE_COLUMN_NAME(name) #name,
    VELQ_QUOTE_COLUMNS(VELQ_QUOTE_COLUMN_NAME)
#undef VELQ_QUOTE_COLUMN_NAME
};

} // namespace

std::string_view QuoteColumnName(QuoteColumn column) {
    const auto i = static_cast<std::size_t>(column);
    return i < kNames.size() ? kNames[i] : std::string_view();
}

QuoteColumn QuoteColumnFromName(std::string_view identifier) {
    if (identifier.empty())
        return QuoteColumn::None;
    for (std::size_t i = 1; i < kNames.size(); ++i) {
        if (kNames[i] == identifier)
            return static_cast<QuoteColumn>(i);
    }
    return QuoteColumn::None;
}

std::optional<QuoteColumnKind> QuoteColumnKindFromName(std::string_view kind) {
    kind = Trim(kind);
    if (EqualsNoCase(kind, "ST"))
        return QuoteColumnKind::Text;
    if (EqualsNoCase(kind, "NU"))
        return QuoteColumnKind::Number;
    if (EqualsNoCase(kind, "CU"))
        return QuoteColumnKind::Currency;
    if (EqualsNoCase(kind, "CO"))
        return QuoteColumnKind::Code;
    return std::nullopt;
}

} // namespace velq
