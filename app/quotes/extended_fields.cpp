// Extended fields (w): one letter after the w chooses the value, the rest is its payload.
#include "base/ascii.h"
#include "base/ole_date.h"
#include "quotes/line_decoder.h"

#include <optional>

namespace velq::detail {
namespace {

// A year-low of this or more means "no low yet".
constexpr double kNoYearLow = 999999999.0;

// Digits of text[from, from+len) as a number; nullopt when missing or not all digits.
std::optional<int> FixedDigits(std::string_view text, std::size_t from, std::size_t len) {
    // A part reaching past the end is treated like a non-numeric one, so a short payload such as
    // "2024" gives nullopt for the month at 4..5 and the caller's fallback applies.
    if (from + len > text.size())
        return std::nullopt;
    // At most four digits are read here, so the int cannot overflow.
    int v = 0;
    for (std::size_t i = from; i < from + len; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}
} // namespace

void LineDecoder::ExtendedField(std::string_view payload, std::size_t at) {
    // Needs the selector plus at least one byte of value, so a bare selector with an empty value
    // is skipped rather than pushed.
    if (payload.size() < 2) {
        Skip("extended field cut short", at);
        return;
    }
    const char which = payload[0];
    const std::string_view value = payload.substr(1);
    // Selectors without a case here, 'Q' and 'T' among them, only count as ignored and push
    // nothing.
    switch (which) {
    case '0':
        NumberField(QuoteField::AverageVolume, QuoteColumn::CO_VOLMEDIO, value, at);
        break;
    case '1':
        NumberField(QuoteField::MonthlyAveragePrice, QuoteColumn::CO_PREZZOMEDIOMENSILE, value, at);
        break;
    case '2':
        NumberField(QuoteField::HalfYearAveragePrice, QuoteColumn::CO_PREZZOMEDIOSEMESTRALE, value,
                    at);
        break;
    case '3':
        NumberField(QuoteField::RefWeek, QuoteColumn::CO_PERF_1SETTIMANA, value, at);
        break;
    case '4':
        NumberField(QuoteField::RefMonth, QuoteColumn::CO_PERF_1MESE, value, at);
        break;
    case '5':
        NumberField(QuoteField::Ref3Months, QuoteColumn::CO_PERF_3MESI, value, at);
        break;
    case '6':
        NumberField(QuoteField::Ref6Months, QuoteColumn::CO_PERF_6MESI, value, at);
        break;
    case '7':
        NumberField(QuoteField::RefYear, QuoteColumn::CO_PERF_1ANNO, value, at);
        break;
    case '8':
        if (NumberField(QuoteField::YearLow, QuoteColumn::CO_MIN_ANNO, value, at)) {
            // NumberField returned true, so the update it pushed is the last one; a low at or
            // above kNoYearLow keeps its number but has its text replaced by an empty QuoteText.
            QuoteUpdate& u = updates_.item[update_count_ - 1];
            if (u.number >= kNoYearLow)
                u.text = QuoteText();
        }
        break;
    case '9':
        NumberField(QuoteField::YearHigh, QuoteColumn::CO_MAX_ANNO, value, at);
        break;
    case 'A':
        NumberField(QuoteField::NextOpen, QuoteColumn::CO_APERTSUCC, value, at);
        break;
    case 'B':
        NumberField(QuoteField::OpenInterest, QuoteColumn::CO_OPENINTEREST, value, at);
        break;
    case 'C':
        NumberField(QuoteField::ClosePrice, QuoteColumn::CO_CHIUSURA, value, at);
        break;
    case 'D':
        DateField(QuoteField::LastPriceDate, QuoteColumn::CO_DATAUPV, value, at);
        break;
    case 'E':
        LookupField(QuoteField::MarketType, QuoteColumn::CO_TIPOMERCATO, ctx_.tipo_mercato, value);
        break;
    case 'F':
        LookupField(QuoteField::MarketGroup, QuoteColumn::CO_GRUPPOMERC, ctx_.gruppo_merc, value);
        break;
    case 'G':
        LookupField(QuoteField::Segment, QuoteColumn::CO_SEGMENTO, ctx_.segmento, value);
        break;
    case 'H':
        LookupField(QuoteField::Nature, QuoteColumn::CO_NATURA, ctx_.natura, value);
        break;
    case 'I': {
        EnsureRoom(1);
        QuoteUpdate& u = Push(QuoteField::Isin, QuoteColumn::CO_ISIN);
        // The ISIN is kept as it arrives, both as text and as raw, with no lookup.
        u.text = QuoteText(value);
        u.raw = value;
        break;
    }
    case 'J':
        NumberField(QuoteField::Capitalisation, QuoteColumn::CO_CAPITALIZZAZIONE, value, at);
        break;
    case 'K':
        NumberField(QuoteField::ControlPrice, QuoteColumn::CO_CONTROLLO, value, at);
        break;
    case 'L':
        NumberField(QuoteField::ShareCapital, QuoteColumn::CO_CAPITALE, value, at);
        break;
    case 'M':
        NumberField(QuoteField::ShareCount, QuoteColumn::CO_NUMAZIONI, value, at);
        break;
    case 'N': {
        EnsureRoom(1);
        QuoteUpdate& u = Push(QuoteField::ExtraText, QuoteColumn::None);
        u.text = QuoteText(value);
        u.raw = value;
        break;
    }
    case 'O': {
        // Code before the first '|', description after it, both trimmed: "ABC | Name" gives raw
        // "ABC" and text "Name"; without a '|' the whole value is the code and the text is empty.
        const std::size_t bar = value.find('|');
        EnsureRoom(1);
        QuoteUpdate& u = Push(QuoteField::Underlying, QuoteColumn::CO_SOTTOSTANTE);
        u.raw = Trim(value.substr(0, bar));
        u.text = QuoteText(bar == std::string_view::npos ? std::string_view()
                                                         : Trim(value.substr(bar + 1)));
        break;
    }
    case 'P': {
        EnsureRoom(1);
        QuoteUpdate& u = Push(QuoteField::Issuer, QuoteColumn::CO_EMITTENTE);
        u.raw = value;
        // Unlike LookupField, an issuer that is not listed shows an empty text, not its code.
        const std::string* name = ctx_.emittenti.Find(value);
        u.text = QuoteText(name != nullptr ? std::string_view(*name) : std::string_view());
        break;
    }
    case 'R':
        NumberField(QuoteField::ReferencePrice, QuoteColumn::CO_RIFERIMENTO, value, at);
        break;
    case 'S':
        DateField(QuoteField::ExpiryDate, QuoteColumn::CO_DATASCAD, value, at);
        break;
    case 'U':
        NumberField(QuoteField::OfficialPrice, QuoteColumn::CO_UFFICIALE, value, at);
        break;
    case 'V':
        NumberField(QuoteField::LastPriceValue, QuoteColumn::CO_UPV, value, at);
        break;
    default:
        ++stats_.ignored;
        break;
    }
}

// yyyymmdd[hhnnss] at fixed positions. Missing or non-numeric date parts take today's, a date
// out of range is today; a time part out of range leaves the time out.
void LineDecoder::DateField(QuoteField field, QuoteColumn column, std::string_view payload,
                            std::size_t at) {
    // Today's date parts are filled first because every missing or out-of-range part below falls
    // back to them.
    EnsureTodayParts();
    DateTimeParts parts;
    parts.year = FixedDigits(payload, 0, 4).value_or(today_year_);
    parts.month = FixedDigits(payload, 4, 2).value_or(today_month_);
    parts.day = FixedDigits(payload, 6, 2).value_or(today_day_);
    // One bad part replaces all three: "00001301" has year 0, so the whole date becomes today, not
    // just the year.
    if (parts.year < 1980 || parts.year > 2107 || parts.month < 1 || parts.month > 12 ||
        parts.day < 1 || parts.day > 31) {
        parts.year = today_year_;
        parts.month = today_month_;
        parts.day = today_day_;
    }
    const auto date_only = EncodeOleDate(parts);
    // EncodeOleDate gives no value for a day past the month's end, e.g. "20240230", and the field
    // is skipped without an update.
    if (!date_only) {
        // A day the month does not have (31 February).
        Skip("date that does not exist", at);
        return;
    }
    double value = *date_only;
    // Absent time parts are 0; a part cut in half or not numeric spoils the time.
    auto time_part = [&](std::size_t from) {
        // Parts starting at or past the end count as 0; a part cut short reads as 99:
        // "20240115093" gives h = 9 and m = 99, so the time is dropped and only the date remains.
        return from >= payload.size() ? 0 : FixedDigits(payload, from, 2).value_or(99);
    };
    const int h = time_part(8), m = time_part(10), s = time_part(12);
    if (h <= 23 && m < 60 && s < 60)
        value += (h * 3600 + m * 60 + s) / 86400.0;
    EnsureRoom(1);
    QuoteUpdate& u = Push(field, column);
    u.number = value;
    u.raw = payload;
    // The number carries the time fraction, but the cell shows only dd/mm/yyyy; raw keeps the
    // payload as received.
    Show(u, DisplayValue::OfDate(DisplayFormat::LongDate, parts.year, parts.month, parts.day));
}

void LineDecoder::LookupField(QuoteField field, QuoteColumn column, const CodeNameList& names,
                              std::string_view code) {
    // Never skips: an unlisted code shows the code itself as its text.
    EnsureRoom(1);
    QuoteUpdate& u = Push(field, column);
    u.raw = code;
    const std::string* name = names.Find(code);
    u.text = QuoteText(name != nullptr ? std::string_view(*name) : code);
}
} // namespace velq::detail
