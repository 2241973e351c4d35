/*
 * Declares the grid columns once, as an X-macro list, and expands that list into the QuoteColumn
 * enum; quote_columns.cpp expands the same list into its name table, so enum values and names can
 * never drift out of order. None comes before the listed columns and Count after them, and both
 * conversions go through that shared numeric index. QuoteColumnKind and its parser give the kind
 * code that a catalogue column carries, separately from which column it is.
 */
#pragma once
// Grid columns the quote fields fill, named after the column identifiers the service's
// catalogue uses ("CO_PREZZO", ...).
#include <cstdint>
#include <optional>
#include <string_view>

namespace velq {

// Each X(name) entry becomes one enumerator and one name string whose text is the identifier
// itself. The order here fixes the numeric values, so inserting or reordering entries shifts every
// later value and changes what any stored numeric column value means, while appending an entry
// needs no other edit. With the uint8_t underlying type, None, every entry and Count together must
// stay at 256 values or fewer.
#define VELQ_QUOTE_COLUMNS(X)                                                                      \
    X(CO_CODICE)                                                                                   \
    X(CO_DESCRIZ)                                                                                  \
    X(CO_PREZZO)                                                                                   \
    X(CO_TENDENZA)                                                                                 \
    X(CO_VAR)                                                                                      \
    X(CO_QTA)                                                                                      \
    X(CO_ORA)                                                                                      \
    X(CO_APERT)                                                                                    \
    X(CO_PREC)                                                                                     \
    X(CO_VEN)                                                                                      \
    X(CO_QTAVEN)                                                                                   \
    X(CO_ACQ)                                                                                      \
    X(CO_QTAACQ)                                                                                   \
    X(CO_MIN)                                                                                      \
    X(CO_MAX)                                                                                      \
    X(CO_QTATOT)                                                                                   \
    X(CO_CONTRATTI)                                                                                \
    X(CO_CONTROVAL)                                                                                \
    X(CO_FASE)                                                                                     \
    X(CO_ISIN)                                                                                     \
    X(CO_UFFICIALE)                                                                                \
    X(CO_RIFERIMENTO)                                                                              \
    X(CO_CONTROLLO)                                                                                \
    X(CO_CHIUSURA)                                                                                 \
    X(CO_APERTSUCC)                                                                                \
    X(CO_OPENINTEREST)                                                                             \
    X(CO_VARNETTA)                                                                                 \
    X(CO_UPV)                                                                                      \
    X(CO_DATAUPV)                                                                                  \
    X(CO_DATASCAD)                                                                                 \
    X(CO_TIPOMERCATO)                                                                              \
    X(CO_GRUPPOMERC)                                                                               \
    X(CO_SEGMENTO)                                                                                 \
    X(CO_NATURA)                                                                                   \
    X(CO_VARCONTROLLO)                                                                             \
    X(CO_VOLMEDIO)                                                                                 \
    X(CO_PREZZOMEDIOMENSILE)                                                                       \
    X(CO_PREZZOMEDIOSEMESTRALE)                                                                    \
    X(CO_PERF_1SETTIMANA)                                                                          \
    X(CO_PERF_1MESE)                                                                               \
    X(CO_PERF_3MESI)                                                                               \
    X(CO_PERF_6MESI)                                                                               \
    X(CO_PERF_1ANNO)                                                                               \
    X(CO_MIN_ANNO)                                                                                 \
    X(CO_MAX_ANNO)                                                                                 \
    X(CO_CAPITALIZZAZIONE)                                                                         \
    X(CO_CAPITALE)                                                                                 \
    X(CO_NUMAZIONI)                                                                                \
    X(CO_EMITTENTE)                                                                                \
    X(CO_SOTTOSTANTE)                                                                              \
    X(CO_MARKET)

// Values run None = 0, then the listed columns from 1 in list order, then Count. For example,
// CO_CODICE is 1 and CO_PREZZO is 3, so QuoteColumnName(CO_PREZZO) reads name slot 3 and returns
// "CO_PREZZO". Count only sizes the table and is not a real column.
enum class QuoteColumn : std::uint8_t {
    None, // the value fills no cell, or a catalogue column without special meaning
// Expands each entry into an enumerator with its trailing comma; the helper macro is undefined
// straight after, so includers never see it.
#define VELQ_QUOTE_COLUMN_ENUM(name) name,
    // A value outside the list, such as Count, gets an empty name, and QuoteColumnFromName never
    // returns it, because its scan stops before Count.
    VELQ_QUOTE_COLUMNS(VELQ_QUOTE_COLUMN_ENUM)
#undef VELQ_QUOTE_COLUMN_ENUM
        Count
};

// "CO_PREZZO" for QuoteColumn::CO_PREZZO; "" for None.
std::string_view QuoteColumnName(QuoteColumn column);
// Exact (case-sensitive) identifier; None when the identifier names no column of this list.
QuoteColumn QuoteColumnFromName(std::string_view identifier);

// Kind of a catalogue column, as the service writes it ("ST", "NU", "CU", "CO").
enum class QuoteColumnKind : std::uint8_t { Text, Number, Currency, Code };
// Trimmed, any case; nullopt for anything else.
std::optional<QuoteColumnKind> QuoteColumnKindFromName(std::string_view kind);

} // namespace velq
