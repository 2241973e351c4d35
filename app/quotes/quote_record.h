#pragma once
// What the quote decoder hands to its consumers: per instrument record, a span of typed field
// updates. Views point into the decoded line or into the decoder's scratch space and are valid
// only during the sink call.
#include "quotes/display_value.h"
#include "quotes/quote_columns.h"
#include "quotes/quote_formatter.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace velq {

// The display text of an update. It reads like a string_view, but is written only when someone
// first reads it, into the decoder's scratch, and then shared by every later reader of the
// record: a consumer that keeps value() and formats at paint time never pays for it. Valid
// during the sink call only, like every view of a record.
class QuoteText {
public:
    QuoteText() = default;
    explicit QuoteText(std::string_view text) : text_(text), format_(DisplayFormat::Text) {}
    // `out` has room for kMaxDisplayText bytes and outlives every read.
    QuoteText(const DisplayValue& value, const QuoteFormatter& formatter, char* out)
        : number_(value.number), text_(value.text), formatter_(&formatter), out_(out),
          decimals_(value.decimals), format_(value.format) {}

    DisplayValue value() const {
        DisplayValue v;
        v.number = number_;
        v.decimals = decimals_;
        v.format = format_;
        if (format_ == DisplayFormat::Text)
            v.text = text_;
        return v;
    }

    std::string_view view() const {
        if (format_ != DisplayFormat::Text && !written_)
            Write();
        return text_;
    }
    operator std::string_view() const { return view(); }
    bool empty() const { return view().empty(); }
    std::size_t size() const { return view().size(); }

private:
    void Write() const {
        written_ = true;
        if (formatter_ != nullptr && out_ != nullptr)
            text_ = formatter_->Format(value(), out_);
    }

    double number_ = 0;
    // Text: the text; otherwise the written text, once written.
    mutable std::string_view text_;
    const QuoteFormatter* formatter_ = nullptr;
    char* out_ = nullptr; // where the text is written
    std::int8_t decimals_ = -1;
    DisplayFormat format_ = DisplayFormat::Empty;
    mutable bool written_ = false;
};

enum class QuoteField : std::uint8_t {
    TradeTime,     // b: number = time of day (fraction of a day), number2 = trade date (OLE day
                   //    number, 0 when the field had no date); text = the CO_ORA text,
                   //    raw = "hh:mm:ss"
    TotalVolume,   // c
    LastVolume,    // d
    Trades,        // e, first value
    Turnover,      // e, second value
    Bid,           // f, or level 1 of a j/k book (from_book)
    BidVolume,     // g, or level 1 of a j/k book (from_book)
    Ask,           // h, or level 1 of a j/k book (from_book)
    AskVolume,     // i, or level 1 of a j/k book (from_book)
    Book,          // j (with sizes) and k (without): `book` holds the five levels
    PrevClose,     // l
    Low,           // m, first value
    High,          // m, second value
    Open,          // n
    ChangePct,     // p, q (negated); text = signed two-decimal text
    Last,          // r, s, t, u: mark = '+', '=', '-', ' '; number2/number3 = the record's trade
                   //    time and date (as in TradeTime)
    Phase,         // v: mark = phase character, text = phase name ("" when unknown)
    AverageVolume, // w0
    MonthlyAveragePrice,  // w1
    HalfYearAveragePrice, // w2
    RefWeek,              // w3 .. w7: number = reference price; the cell is a performance
    RefMonth,             //    figure the row computes against its own prices
    Ref3Months,
    Ref6Months,
    RefYear,
    YearLow,        // w8: text "" when the value is 999999999 or more
    YearHigh,       // w9
    NextOpen,       // wA
    OpenInterest,   // wB
    ClosePrice,     // wC
    LastPriceDate,  // wD: number = OLE date-time, text = dd/mm/yyyy
    MarketType,     // wE: raw = code, text = name from the lookup, else the code
    MarketGroup,    // wF
    Segment,        // wG
    Nature,         // wH
    Isin,           // wI
    Capitalisation, // wJ
    ControlPrice,   // wK
    ShareCapital,   // wL
    ShareCount,     // wM
    ExtraText,      // wN
    Underlying,     // wO: raw = underlying code, text = underlying name
    Issuer,         // wP: raw = issuer code, text = issuer name ("" when unknown)
    ReferencePrice, // wR
    ExpiryDate,     // wS: as LastPriceDate
    OfficialPrice,  // wU
    LastPriceValue, // wV
    BookLevel,      // zA / zB: mark = 'A' (ask) or 'B' (bid), level = 0 for the best;
                    //    number, number2, number3 = price, volume, size
    LevelInfo,      // zL: level = count (0..35), mark = kind character (kept only when count > 0)
    Generic,        // x: column_index = definition index (0-based), kind, column = its
                    //    identifier when known; text = the cell text
    Count
};

// "Last", "Bid", ... for logs and tests.
std::string_view QuoteFieldName(QuoteField field);

// Five levels; bid_price[0] is the best bid. Sizes are 0 for books without sizes.
struct QuoteBook {
    static constexpr int kLevels = 5;
    double bid_price[kLevels] = {};
    double bid_volume[kLevels] = {};
    double bid_size[kLevels] = {};
    double ask_price[kLevels] = {};
    double ask_volume[kLevels] = {};
    double ask_size[kLevels] = {};
    bool has_sizes = false;
};

struct QuoteUpdate {
    QuoteField field = QuoteField::Count;
    QuoteColumn column = QuoteColumn::None; // the cell this value fills
    char mark = ' ';
    std::uint8_t level = 0;
    bool from_book = false;
    QuoteColumnKind kind = QuoteColumnKind::Text;
    std::uint16_t column_index = 0;
    double number = 0;
    double number2 = 0;
    double number3 = 0;
    QuoteText text;       // display text, written once for every consumer that reads it
    std::string_view raw; // the code or wire text behind `text`, where the field has one
    const QuoteBook* book = nullptr;
};

// One instrument's share of a line. A record with very many fields arrives in several parts:
// `opens` on the first, `closes` on the last; a short record is one part with both set.
struct QuoteRecord {
    std::string_view code;         // as on the wire
    std::string_view display_code; // as the code cell shows it
    std::span<const QuoteUpdate> updates;
    double trade_time = 0; // the line's current b time (fraction of a day) and date
    double trade_date = 0;
    bool opens = false;
    bool closes = false;
    bool chart_relevant = false; // with `closes`: the record brought a time, volume or price
    std::string_view raw_text;   // with `closes`: the record's wire text, blank-trimmed
    // The formatter the record's texts are written with, for consumers that keep values and
    // write their texts later (a grid when it paints); null outside the decoder.
    const QuoteFormatter* formatter = nullptr;
};

// Every consumer of quotes implements this. A sink that throws loses only its own update: the
// decoder (and QuoteSinkList for each of its sinks) catches and carries on.
class QuoteSink {
public:
    virtual ~QuoteSink() = default;
    virtual void OnRecord(const QuoteRecord& record) = 0;
    // After the last record of a line.
    virtual void OnLineEnd() {}
};

} // namespace velq
