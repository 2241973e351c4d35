/*
 * Turns the quote feed's records into printed lines. OnRecord appends one line per update to
 * pending_ and counts records against the limit; OnLineEnd passes the whole pending batch to out_
 * in one call. Line picks TabLine or JsonLine. Both use ValueText for the value, AppendBookSide
 * for full books, and ColumnName, which names catalogue columns from the shared decode context.
 * The JSON form puts mark, level, volume, size, from_book and raw under separate keys, while the
 * tab form folds them into the value and detail columns.
 */
#include "update_printer.h"

#include "base/cp1252.h"
#include "base/numbers.h"
#include "base/ole_date.h"

#include <cmath>

namespace velq::tail {

namespace {

// Service text is cp1252 bytes; the terminal gets UTF-8 without tabs or line ends inside.
std::string CellText(std::string_view cp1252) {
    // The three bytes are replaced after conversion: they never occur inside a UTF-8 multibyte
    // sequence, so only real tabs and line ends change, and each update stays on one line with its
    // columns intact.
    std::string text = Cp1252ToUtf8(cp1252);
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}

std::string Number(double value) {
    // A non-finite value prints as "0", so NaN or infinity never reaches JSON as a bare token.
    return std::isfinite(value) ? FormatDouble(value) : std::string("0");
}

// These fields are text cells: ValueText prints their raw code or their shown text, and JsonLine
// quotes the value.
bool IsTextField(QuoteField field) {
    switch (field) {
    case QuoteField::Phase:
    case QuoteField::MarketType:
    case QuoteField::MarketGroup:
    case QuoteField::Segment:
    case QuoteField::Nature:
    case QuoteField::Isin:
    case QuoteField::ExtraText:
    case QuoteField::Underlying:
    case QuoteField::Issuer:
        return true;
    default:
        return false;
    }
}

// "hh:mm:ss", or "yyyy-mm-dd hh:mm:ss" when the field carried a date.
std::string TimeValue(const QuoteUpdate& u) {
    std::string text(u.raw);
    // A number2 of 0 means no date was carried, so the raw time is printed alone. When
    // DecodeOleDate fails, the raw time is also kept without a date.
    if (u.number2 == 0)
        return text;
    if (const auto d = DecodeOleDate(u.number2)) {
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d ", d->year, d->month, d->day);
        text.insert(0, date);
    }
    return text;
}

// The value column: the number, or the code or text behind a text cell.
std::string ValueText(const QuoteUpdate& u) {
    // Book returns an empty value because its levels are printed by the callers; Generic picks a
    // number or a text by its column kind.
    switch (u.field) {
    case QuoteField::TradeTime:
        return TimeValue(u);
    case QuoteField::Book:
        return {};
    case QuoteField::Generic:
        return u.kind == QuoteColumnKind::Number ? Number(u.number)
                                                 : CellText(u.raw.empty() ? u.text.view() : u.raw);
    case QuoteField::LastPriceDate:
    case QuoteField::ExpiryDate:
        return CellText(u.raw);
    default:
        break;
    }
    if (IsTextField(u.field))
        return CellText(u.raw.empty() ? u.text.view() : u.raw);
    return Number(u.number);
}

void AppendBookSide(std::string& out, const double* price, const double* volume, const double* size,
                    bool sizes, bool json) {
    // Every one of the kLevels levels is printed, empty ones included: "PxV/S PxV/S ..." in tab
    // form, or "[P,V,S],[P,V,S]..." in JSON, with the size part only when the book has sizes.
    for (int i = 0; i < QuoteBook::kLevels; ++i) {
        if (json) {
            out += i == 0 ? "[" : ",[";
            out += Number(price[i]) + "," + Number(volume[i]);
            if (sizes)
                out += "," + Number(size[i]);
            out += "]";
        } else {
            out += i == 0 ? "" : " ";
            out += Number(price[i]) + "x" + Number(volume[i]);
            if (sizes)
                out += "/" + Number(size[i]);
        }
    }
}

} // namespace

UpdatePrinter::UpdatePrinter(bool json, const DecodeContext& context,
                             std::function<void(std::string_view)> out)
    : json_(json), context_(context), out_(std::move(out)) {}

// A Generic column is named by its catalogue identifier when the index is in range and the
// identifier is not empty, else by "#" and its 1-based index (index 4 gives "#5"). Other fields
// are named by QuoteColumnName; in JSON an empty name leaves out the column key.
std::string UpdatePrinter::ColumnName(const QuoteUpdate& u) const {
    if (u.field == QuoteField::Generic) {
        if (u.column_index < context_.columns.size() &&
            !context_.columns[u.column_index].identifier.empty())
            return context_.columns[u.column_index].identifier;
        return "#" + std::to_string(u.column_index + 1);
    }
    return std::string(QuoteColumnName(u.column));
}

std::string UpdatePrinter::Line(const QuoteRecord& record, const QuoteUpdate& update) const {
    return json_ ? JsonLine(record, update) : TabLine(record, update);
}

std::string UpdatePrinter::TabLine(const QuoteRecord& r, const QuoteUpdate& u) const {
    std::string line = CellText(r.code);
    line += '\t';
    line += QuoteFieldName(u.field);
    line += '\t';
    // A Book update with a null pointer falls through to ValueText, which prints an empty value;
    // BookLevel prints number, number2 and number3 as "price x volume / size".
    if (u.field == QuoteField::Book && u.book != nullptr) {
        const QuoteBook& b = *u.book;
        line += "bid ";
        AppendBookSide(line, b.bid_price, b.bid_volume, b.bid_size, b.has_sizes, false);
        line += " ask ";
        AppendBookSide(line, b.ask_price, b.ask_volume, b.ask_size, b.has_sizes, false);
    } else if (u.field == QuoteField::BookLevel) {
        line += Number(u.number) + "x" + Number(u.number2) + "/" + Number(u.number3);
    } else {
        line += ValueText(u);
    }
    line += '\t';
    line += CellText(u.text.view());
    line += '\t';
    // The detail column holds the mark for Last and Phase, the mark and level for LevelInfo and
    // BookLevel, and the column name for Generic.
    switch (u.field) {
    case QuoteField::Last:
    case QuoteField::Phase:
    case QuoteField::LevelInfo:
        line += u.mark;
        if (u.field == QuoteField::LevelInfo)
            line += std::to_string(u.level);
        break;
    case QuoteField::BookLevel:
        line += u.mark;
        line += std::to_string(u.level);
        break;
    case QuoteField::Generic:
        line += ColumnName(u);
        break;
    default:
        break;
    }
    // No trailing blanks from an empty detail.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

std::string UpdatePrinter::JsonLine(const QuoteRecord& r, const QuoteUpdate& u) const {
    std::string line = "{\"code\":\"";
    AppendJsonEscaped(line, Cp1252ToUtf8(r.code));
    line += "\",\"field\":\"";
    line += QuoteFieldName(u.field);
    line += "\"";
    const std::string column = ColumnName(u);
    if (!column.empty()) {
        line += ",\"column\":\"";
        AppendJsonEscaped(line, column);
        line += "\"";
    }
    // These are the fields for which ValueText prints a number: they go out as bare JSON numbers,
    // all others as quoted strings, and Book has no value key at all.
    const bool numeric = !IsTextField(u.field) && u.field != QuoteField::TradeTime &&
                         u.field != QuoteField::Book && u.field != QuoteField::LastPriceDate &&
                         u.field != QuoteField::ExpiryDate &&
                         !(u.field == QuoteField::Generic && u.kind != QuoteColumnKind::Number);
    if (numeric) {
        line += ",\"value\":" + Number(u.number);
    } else if (u.field != QuoteField::Book) {
        line += ",\"value\":\"";
        AppendJsonEscaped(line, ValueText(u));
        line += "\"";
    }
    line += ",\"text\":\"";
    AppendJsonEscaped(line, Cp1252ToUtf8(u.text.view()));
    line += "\"";
    if (u.field == QuoteField::Last || u.field == QuoteField::Phase ||
        u.field == QuoteField::BookLevel || u.field == QuoteField::LevelInfo) {
        line += ",\"mark\":\"";
        // The mark is one cp1252 byte and is converted on its own.
        AppendJsonEscaped(line, Cp1252ToUtf8(std::string_view(&u.mark, 1)));
        line += "\"";
    }
    if (u.field == QuoteField::BookLevel || u.field == QuoteField::LevelInfo)
        line += ",\"level\":" + std::to_string(u.level);
    if (u.field == QuoteField::BookLevel)
        line += ",\"volume\":" + Number(u.number2) + ",\"size\":" + Number(u.number3);
    if (u.from_book)
        line += ",\"from_book\":true";
    // TradeTime leaves out raw because its value already contains the raw time.
    if (!u.raw.empty() && u.field != QuoteField::TradeTime) {
        line += ",\"raw\":\"";
        AppendJsonEscaped(line, Cp1252ToUtf8(u.raw));
        line += "\"";
    }
    if (u.field == QuoteField::Book && u.book != nullptr) {
        const QuoteBook& b = *u.book;
        line += ",\"book\":{\"bid\":[";
        AppendBookSide(line, b.bid_price, b.bid_volume, b.bid_size, b.has_sizes, true);
        line += "],\"ask\":[";
        AppendBookSide(line, b.ask_price, b.ask_volume, b.ask_size, b.has_sizes, true);
        line += "]}";
    }
    line += "}";
    return line;
}

void UpdatePrinter::OnRecord(const QuoteRecord& record) {
    // The limit counts records, not updates. For limit 2, records 1 and 2 print in full even past
    // the limit, since in_record_ holds LimitReached false until the record closes. A third record
    // opens with records_ = 2 and is skipped.
    if (record.opens) {
        // A record that starts after the limit is not printed at all.
        skipping_ = limit_ != 0 && records_ >= limit_;
        if (!skipping_) {
            ++records_;
            in_record_ = true;
        }
    }
    // skipping_ is recomputed only when a record opens, so the later parts of a skipped record
    // stay skipped as well.
    if (skipping_)
        return;
    for (const QuoteUpdate& u : record.updates) {
        pending_ += Line(record, u);
        pending_ += '\n';
        ++updates_;
    }
    if (record.closes)
        in_record_ = false;
}

// There is one out_ call per line end, so Print flushes once per batch and checks the limit only
// after whole lines.
void UpdatePrinter::OnLineEnd() {
    if (pending_.empty())
        return;
    out_(pending_);
    pending_.clear();
}

} // namespace velq::tail
