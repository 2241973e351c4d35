#pragma once
// Internal to the quote decoder: the state of one line while it is decoded.
#include "quotes/quote_decoder.h"
#include "quotes/wire_number.h"

#include <array>
#include <new>

namespace velq::detail {

constexpr bool IsFieldLetter(char c) {
    return static_cast<unsigned char>(c) - unsigned{'a'} <= unsigned{'z' - 'a'};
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
    static constexpr std::size_t kNoField = ~std::size_t{0};

    // Cutting and records.
    std::size_t NextFieldStart(std::size_t from) const;
    void OpenRecord(std::string_view code, std::size_t at);
    void CloseRecord(std::size_t end);
    void Emit(bool closes, std::size_t end);
    bool RecordOpen(std::size_t at);
    void Skip(const char* why, std::size_t at);

    // The numeric fields read in one pass, value and end together; kNoField when the field is
    // not of the common shape, and the general path below takes it.
    [[gnu::always_inline]] std::size_t FastField(char letter, std::size_t at);
    // Values of a multi-value payload from `from` on: how many (at most `capacity`), with the
    // field's end; kNoField for anything the general path must judge.
    std::size_t ScanValues(std::size_t from, WireNumber* out, std::size_t capacity,
                           std::size_t& field_end) const;

    // Room for `updates` updates with `text` bytes of kept text and `books` books in this part.
    void EnsureRoom(std::size_t updates, std::size_t text = 0, std::size_t books = 0) {
        if (update_count_ + updates > kMaxUpdates || arena_used_ + text > kArenaSize ||
            book_count_ + books > kMaxBooks)
            Emit(false, 0);
    }
    QuoteUpdate& Push(QuoteField field, QuoteColumn column);
    // A number update built in one go (the hot path: no field written twice).
    void PushNumber(QuoteField field, QuoteColumn column, double number, const DisplayValue& shown,
                    char mark = ' ', double number2 = 0, double number3 = 0) {
        char* const text = texts_[update_count_];
        new (&updates_.item[update_count_++]) QuoteUpdate{
            .field = field,
            .column = column,
            .mark = mark,
            .number = number,
            .number2 = number2,
            .number3 = number3,
            .text = QuoteText(shown, ctx_.formatter, text),
        };
        ++stats_.fields;
    }
    // The update's display text, written only if a consumer reads it.
    void Show(QuoteUpdate& u, const DisplayValue& value);
    void ShowNumber(QuoteUpdate& u, const WireNumber& n);
    std::string_view KeepText(std::string_view a, std::string_view b = {});

    // Fields (the general path: the payload is cut first).
    std::size_t DecodeTimeField(std::size_t at);
    void DecodeField(char letter, std::string_view payload, std::size_t at);
    bool ReadNumber(std::string_view payload, std::size_t at, WireNumber& n, char lead = '\0');
    void PairField(char letter, std::string_view payload, std::size_t at);
    void BookField(std::string_view payload, bool with_sizes, std::size_t at);
    void LevelField(std::string_view payload, std::size_t at);
    void ExtendedField(std::string_view payload, std::size_t at);
    bool NumberField(QuoteField field, QuoteColumn column, std::string_view payload,
                     std::size_t at);
    void DateField(QuoteField field, QuoteColumn column, std::string_view payload, std::size_t at);
    void LookupField(QuoteField field, QuoteColumn column, const CodeNameList& names,
                     std::string_view code);
    void GenericField(std::string_view payload, std::size_t at);

    // Values, whichever path read them.
    [[gnu::always_inline]] void NumberValue(char letter, const WireNumber& v);
    void PairValues(char letter, const WireNumber& a, const WireNumber& b);
    // `count` values of a j (with sizes) or k book; the missing ones read as 0.
    void BookValues(const WireNumber* v, std::size_t count, bool with_sizes);

    void EnsureNow();
    void EnsureTodayParts();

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
    bool have_today_parts_ = false;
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
    // Where the display text of update i is written when it is read.
    char texts_[kMaxUpdates][kMaxDisplayText];
};

} // namespace velq::detail
