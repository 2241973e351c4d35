#pragma once
// Internal to the quote decoder: the state of one line while it is decoded.
#include "quotes/quote_decoder.h"
#include "quotes/wire_number.h"

#include <array>

namespace velq::detail {

constexpr bool IsFieldLetter(char c) {
    return c >= 'a' && c <= 'z';
}

class LineDecoder {
public:
    LineDecoder(std::string_view line, QuoteSink& sink, const DecodeContext& ctx)
        : line_(line), sink_(sink), ctx_(ctx) {}

    DecodeStats Run();

private:
    // Scratch limits of one part of a record; a fuller record is handed on in several parts.
    static constexpr std::size_t kMaxUpdates = 64;
    static constexpr std::size_t kArenaSize = 8192;
    static constexpr std::size_t kMaxBooks = 8;

    // Cutting and records.
    std::size_t NextFieldStart(std::size_t from) const;
    void OpenRecord(std::string_view code, std::size_t at);
    void CloseRecord(std::size_t end);
    void Emit(bool closes, std::size_t end);
    bool RecordOpen(std::size_t at);
    void Skip(const char* why, std::size_t at);

    // Room for `updates` updates with `text` bytes of text and `books` books in this part.
    void EnsureRoom(std::size_t updates, std::size_t text, std::size_t books = 0);
    QuoteUpdate& Push(QuoteField field, QuoteColumn column);
    std::string_view FormatNumber(double value);
    std::string_view FormatNumber(const WireNumber& n);
    std::string_view FormatPercent(double value);
    std::string_view KeepText(std::string_view a, std::string_view b = {});

    // Fields.
    std::size_t DecodeTimeField(std::size_t at);
    void DecodeField(char letter, std::string_view payload, std::size_t at);
    bool ReadNumber(std::string_view payload, std::size_t at, WireNumber& n, char lead = '\0');
    bool ReadNumber(std::string_view payload, std::size_t at, double& value, char lead = '\0');
    bool NumberField(QuoteField field, QuoteColumn column, std::string_view payload,
                     std::size_t at);
    void PairField(QuoteField first, QuoteColumn first_column, QuoteField second,
                   QuoteColumn second_column, std::string_view payload, std::size_t at);
    void BookField(std::string_view payload, bool with_sizes, std::size_t at);
    void LevelField(std::string_view payload, std::size_t at);
    void ExtendedField(std::string_view payload, std::size_t at);
    void DateField(QuoteField field, QuoteColumn column, std::string_view payload, std::size_t at);
    void LookupField(QuoteField field, QuoteColumn column, const CodeNameList& names,
                     std::string_view code);
    void GenericField(std::string_view payload, std::size_t at);

    void EnsureNow();

    std::string_view line_;
    QuoteSink& sink_;
    const DecodeContext& ctx_;
    DecodeStats stats_;

    // Current record.
    bool open_ = false;
    bool opens_pending_ = false;
    bool chart_relevant_ = false;
    std::string_view code_;
    std::size_t record_start_ = 0;

    // Line context shared by its records.
    double trade_time_ = 0;
    double trade_date_ = 0;
    bool have_now_ = false;
    double now_ = 0;
    double today_ = 0;
    int today_year_ = 0, today_month_ = 0, today_day_ = 0;

    // Scratch of the part being filled; slots are constructed as they are used, so a line does
    // not pay for clearing space it never touches.
    union UpdateSlots {
        UpdateSlots() {}
        QuoteUpdate item[kMaxUpdates];
    } updates_;
    std::size_t update_count_ = 0;
    union BookSlots {
        BookSlots() {}
        QuoteBook item[kMaxBooks];
    } books_;
    std::size_t book_count_ = 0;
    std::array<char, kArenaSize> arena_;
    std::size_t arena_used_ = 0;
};

} // namespace velq::detail
