/*
 * Implements the test helpers. Render turns one update into a short line, and RecordingSink logs
 * each record as open, update and close lines while also keeping the updates and copies of their
 * books. ExactLine copies a line into a heap block of exactly its length. TestContext builds a
 * decode context with a fixed clock and four catalogue columns.
 */
#include "recording_sink.h"

#include "base/ole_date.h"

#include <cstring>

namespace velq::test {

// Each suffix is added only when it says something: the column name when set, "#index" for generic
// fields, the mark when not blank, and raw only when it differs from the text.
std::string Render(const QuoteUpdate& u) {
    std::string s(QuoteFieldName(u.field));
    if (u.column != QuoteColumn::None)
        s += "@" + std::string(QuoteColumnName(u.column));
    if (u.field == QuoteField::Generic)
        s += "#" + std::to_string(u.column_index);
    if (u.mark != ' ')
        s += std::string("'") + u.mark;
    if (u.from_book)
        s += "(book)";
    s += "=" + std::string(u.text);
    if (!u.raw.empty() && u.raw != u.text)
        s += " raw=" + std::string(u.raw);
    return s;
}

void RecordingSink::OnRecord(const QuoteRecord& record) {
    ++parts;
    if (record.opens)
        events.push_back("open " + std::string(record.code));
    for (const QuoteUpdate& u : record.updates) {
        events.push_back(Render(u));
        updates.push_back(u);
        if (u.field == QuoteField::Book)
            books.push_back(*u.book);
    }
    if (record.closes) {
        events.push_back("close " + std::string(record.code) +
                         (record.chart_relevant ? " chart" : "") +
                         " raw=" + std::string(record.raw_text));
    }
}

ExactLine::ExactLine(std::string_view text)
    : data_(new char[text.empty() ? 1 : text.size()]), size_(text.size()) {
    if (!text.empty())
        std::memcpy(data_.get(), text.data(), text.size());
}

double FixedNow() {
    DateTimeParts p;
    p.year = 2024;
    p.month = 1;
    p.day = 15;
    p.hour = 10;
    p.minute = 30;
    return *EncodeOleDate(p);
}

DecodeContext TestContext() {
    DecodeContext ctx;
    ctx.now = FixedNow();
    // Order matters: per the tags noted here, x01 to x04 select these columns in turn, and the
    // currency column appears as cell "#2" in the row tests.
    ctx.columns.emplace_back("CO_MARKET", QuoteColumnKind::Text);     // x01
    ctx.columns.emplace_back("CO_PREZZO", QuoteColumnKind::Number);   // x02
    ctx.columns.emplace_back("CO_VALUTA", QuoteColumnKind::Currency); // x03
    ctx.columns.emplace_back("CO_CODICE", QuoteColumnKind::Code);     // x04
    return ctx;
}

} // namespace velq::test
