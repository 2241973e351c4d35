// Cutting a quote line into records and fields, the record parts handed to the sink, and the
// simple fields (time, volumes, prices, changes, phase).
#include "quotes/line_decoder.h"

#include "base/ascii.h"
#include "base/ole_date.h"

#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace velq {

// When hiding is asked for, drops the first two characters (or all of a shorter code), then one
// leading '_' and one trailing '~'. For example, "XY_ABC~" becomes "_ABC~", then "ABC~", then
// "ABC".
std::string_view DisplayCode(std::string_view code, bool hide_id_borsa) {
    if (!hide_id_borsa)
        return code;
    code.remove_prefix(code.size() < 2 ? code.size() : 2);
    if (!code.empty() && code.front() == '_')
        code.remove_prefix(1);
    if (!code.empty() && code.back() == '~')
        code.remove_suffix(1);
    return code;
}

// A fresh decoder is built for each line, so record, scratch and clock state never carry over from
// one line to the next.
DecodeStats DecodeQuoteLine(std::string_view line, QuoteSink& sink, const DecodeContext& ctx) {
    return detail::LineDecoder(line, sink, ctx).Run();
}

namespace detail {

// Each field starts at a lowercase letter and runs to the next one. A 'b' field is cut by its
// fixed length because its payload may hold letters. Inside an open record, number fields first
// try the one-pass FastField, and anything it refuses is cut and handed to DecodeField. The last
// record is closed at the line end.
DecodeStats LineDecoder::Run() {
    const std::size_t n = line_.size();
    std::size_t p = 0;
    while (p < n) {
        const char letter = line_[p];
        if (!IsFieldLetter(letter)) {
            // Bytes that belong to no field (after a fixed-length time field, say).
            ++stats_.ignored;
            p = NextFieldStart(p + 1);
            continue;
        }
        if (letter == 'b') {
            p = DecodeTimeField(p);
            continue;
        }
        // Outside a record, the general path is the one that records the "field outside a record"
        // skip.
        if (open_) {
            const std::size_t fast_end = FastField(letter, p);
            if (fast_end != kNoField) {
                p = fast_end;
                continue;
            }
        }
        const std::size_t end = NextFieldStart(p + 1);
        DecodeField(letter, line_.substr(p + 1, end - p - 1), p);
        p = end;
    }
    CloseRecord(n);
    // An exception from the sink is counted and swallowed, so the stats of the line are still
    // returned.
    try {
        sink_.OnLineEnd();
    } catch (...) {
        ++stats_.sink_failures;
    }
    return stats_;
}

// Returns the first field letter at or after from, or the line length when there is none, so the
// caller's loop always ends.
std::size_t LineDecoder::NextFieldStart(std::size_t from) const {
    const char* data = line_.data();
    const std::size_t n = line_.size();
    while (from < n && !IsFieldLetter(data[from]))
        ++from;
    return from;
}

void LineDecoder::Skip(const char* why, std::size_t at) {
    ++stats_.skipped;
    stats_.last_problem = why;
    stats_.last_problem_at = at;
}

bool LineDecoder::RecordOpen(std::size_t at) {
    if (open_)
        return true;
    Skip("field outside a record", at);
    return false;
}

// The previous record is closed even when the new code is empty, so its fields never run into the
// next code. code_ is a view into the line.
void LineDecoder::OpenRecord(std::string_view code, std::size_t at) {
    CloseRecord(at);
    if (code.empty()) {
        // Fields up to the next code have no instrument to go to.
        Skip("empty instrument code", at);
        return;
    }
    open_ = true;
    opens_pending_ = true;
    chart_relevant_ = false;
    code_ = code;
    record_start_ = at;
    ++stats_.records;
}

// Does nothing when no record is open, so Run can close unconditionally at the line end.
void LineDecoder::CloseRecord(std::size_t end) {
    if (!open_)
        return;
    Emit(true, end);
    open_ = false;
    chart_relevant_ = false;
}

// Hands the sink the part collected since the last emit. Only the closing part carries
// chart_relevant and the trimmed raw text from the record's start to end. Afterwards the update,
// arena and book scratch is reset, so the spans and views in the record point at slots the next
// part reuses.
void LineDecoder::Emit(bool closes, std::size_t end) {
    QuoteRecord record;
    record.code = code_;
    record.display_code = DisplayCode(code_, ctx_.hide_id_borsa);
    record.updates = std::span<const QuoteUpdate>(updates_.item, update_count_);
    record.trade_time = trade_time_;
    record.trade_date = trade_date_;
    record.opens = opens_pending_;
    record.closes = closes;
    record.formatter = &ctx_.formatter;
    if (closes) {
        record.chart_relevant = chart_relevant_;
        record.raw_text = Trim(line_.substr(record_start_, end - record_start_));
    }
    try {
        sink_.OnRecord(record);
    } catch (...) {
        ++stats_.sink_failures;
    }
    // Later parts of the same record go out with opens false, which is how LastQuoteStore knows to
    // keep its current entry.
    opens_pending_ = false;
    update_count_ = 0;
    arena_used_ = 0;
    book_count_ = 0;
}

QuoteUpdate& LineDecoder::Push(QuoteField field, QuoteColumn column) {
    // Has no bounds check, so every caller reserves room with EnsureRoom first. The slot is
    // constructed in place because the union leaves it unconstructed.
    QuoteUpdate* u = new (&updates_.item[update_count_++]) QuoteUpdate{};
    u->field = field;
    u->column = column;
    ++stats_.fields;
    return *u;
}

void LineDecoder::Show(QuoteUpdate& u, const DisplayValue& value) {
    // An update's slot index, taken from its address, picks its text buffer in texts_.
    u.text = QuoteText(value, ctx_.formatter, texts_[&u - updates_.item]);
}

void LineDecoder::ShowNumber(QuoteUpdate& u, const WireNumber& n) {
    Show(u, DisplayValue::OfNumber(n.value, n.decimals));
}

// Copies a and b back to back into the arena. The caller must have reserved the bytes, and the
// view is valid only until the next Emit resets arena_used_.
std::string_view LineDecoder::KeepText(std::string_view a, std::string_view b) {
    char* out = arena_.data() + arena_used_;
    std::memcpy(out, a.data(), a.size());
    if (!b.empty())
        std::memcpy(out + a.size(), b.data(), b.size());
    arena_used_ += a.size() + b.size();
    return {out, a.size() + b.size()};
}

// Only an overlong number makes the caller drop the field and record a skip; lead is the leading
// character passed on to ReadWireNumber.
bool LineDecoder::ReadNumber(std::string_view payload, std::size_t at, WireNumber& n, char lead) {
    n = ReadWireNumber(payload, lead);
    if (n.status == WireNumberStatus::Overlong) {
        Skip("number too long", at);
        return false;
    }
    return true; // unreadable numbers read as 0
}

bool LineDecoder::NumberField(QuoteField field, QuoteColumn column, std::string_view payload,
                              std::size_t at) {
    WireNumber v;
    if (!ReadNumber(payload, at, v))
        return false;
    EnsureRoom(1);
    QuoteUpdate& u = Push(field, column);
    u.number = v.value;
    ShowNumber(u, v);
    return true;
}

// Separators between values set the next value's lead: 'Q'..'Z' give '0'..'9', '[' gives '@' and
// '|' clears it. For example, "12R5" reads 12, then 5 with lead '1'. The count is returned only
// when the last value ends at a field letter or at the line end.
std::size_t LineDecoder::ScanValues(std::size_t from, WireNumber* out, std::size_t capacity,
                                    std::size_t& field_end) const {
    const char* data = line_.data();
    const char* end = data + line_.size();
    const char* p = data + from;
    char lead = '\0';
    for (std::size_t count = 0; count < capacity;) {
        const PlainScan scan = ScanPlainNumber(p, end, lead, out[count]);
        if (!scan.plain)
            return kNoField;
        ++count;
        if (scan.stop == end || IsFieldLetter(*scan.stop)) {
            field_end = static_cast<std::size_t>(scan.stop - data);
            return count;
        }
        const char c = *scan.stop;
        if (c >= 'Q' && c <= 'Z')
            lead = static_cast<char>('0' + (c - 'Q'));
        else if (c == '[')
            lead = '@';
        else if (c == '|')
            lead = '\0';
        else
            return kNoField;
        p = scan.stop + 1;
    }
    // The capacity is used up without reaching the field's end, so the general path has to judge
    // the field.
    return kNoField; // more values than the field takes
}

namespace {

// What each field letter of one number fills, and how the fast path reads its payload.
enum class FieldShape : std::uint8_t { Other, Number, Pair, Book };

struct NumberLetter {
    FieldShape shape = FieldShape::Other;
    QuoteField field = QuoteField::Count;
    QuoteColumn column = QuoteColumn::None;
    char mark = ' ';
    bool last = false;    // a trade: carries the record's time, marks the trend
    bool percent = false; // a change: shown as a percentage, negated for q
    bool negate = false;
    bool chart = false; // sets the chart-relevant change
};

// Built at compile time, with one entry per lowercase letter indexed by letter - 'a'. Letters
// never set stay Other, so FastField passes them on. r, s, t and u are the same last-price field,
// differing only in trend mark, and q is p with its sign flipped.
constexpr std::array<NumberLetter, 26> MakeNumberLetters() {
    std::array<NumberLetter, 26> t{};
    auto number = [&](char letter, QuoteField field, QuoteColumn column) -> NumberLetter& {
        NumberLetter& n = t[static_cast<std::size_t>(letter - 'a')];
        n.shape = FieldShape::Number;
        n.field = field;
        n.column = column;
        return n;
    };
    number('c', QuoteField::TotalVolume, QuoteColumn::CO_QTATOT);
    number('d', QuoteField::LastVolume, QuoteColumn::CO_QTA).chart = true;
    number('f', QuoteField::Bid, QuoteColumn::CO_ACQ);
    number('g', QuoteField::BidVolume, QuoteColumn::CO_QTAACQ);
    number('h', QuoteField::Ask, QuoteColumn::CO_VEN);
    number('i', QuoteField::AskVolume, QuoteColumn::CO_QTAVEN);
    number('l', QuoteField::PrevClose, QuoteColumn::CO_PREC);
    number('n', QuoteField::Open, QuoteColumn::CO_APERT);
    number('p', QuoteField::ChangePct, QuoteColumn::CO_VAR).percent = true;
    NumberLetter& q = number('q', QuoteField::ChangePct, QuoteColumn::CO_VAR);
    q.percent = true;
    q.negate = true;
    const char trends[4][2] = {{'r', '+'}, {'s', '='}, {'t', '-'}, {'u', ' '}};
    for (const auto& trend : trends) {
        NumberLetter& n = number(trend[0], QuoteField::Last, QuoteColumn::CO_PREZZO);
        n.mark = trend[1];
        n.last = true;
        n.chart = true;
    }
    t['e' - 'a'].shape = FieldShape::Pair;
    t['m' - 'a'].shape = FieldShape::Pair;
    t['j' - 'a'].shape = FieldShape::Book;
    t['k' - 'a'].shape = FieldShape::Book;
    return t;
}

constexpr std::array<NumberLetter, 26> kNumberLetters = MakeNumberLetters();

// Indexes without a check, so letter must already have passed IsFieldLetter, as it has in Run.
const NumberLetter& NumberLetterOf(char letter) {
    return kNumberLetters[static_cast<std::size_t>(letter - 'a')];
}

} // namespace

// A Number field is taken only if it ends exactly at the next field letter or the line end. A Pair
// needs exactly two values. A book needs at least one full level (4 values for k, 6 for j) and at
// most kLevels levels. Anything else returns kNoField, so this path never records a skip itself.
std::size_t LineDecoder::FastField(char letter, std::size_t at) {
    const char* data = line_.data();
    const char* end = data + line_.size();
    switch (NumberLetterOf(letter).shape) {
    case FieldShape::Number: {
        WireNumber v;
        const PlainScan scan = ScanPlainNumber(data + at + 1, end, '\0', v);
        if (!scan.plain || (scan.stop != end && !IsFieldLetter(*scan.stop)))
            return kNoField;
        NumberValue(letter, v);
        return static_cast<std::size_t>(scan.stop - data);
    }
    case FieldShape::Pair: {
        WireNumber v[2];
        std::size_t field_end = 0;
        if (ScanValues(at + 1, v, 2, field_end) != 2)
            return kNoField;
        PairValues(letter, v[0], v[1]);
        return field_end;
    }
    case FieldShape::Book: {
        const bool with_sizes = letter == 'j';
        const std::size_t per_level = with_sizes ? 6 : 4;
        // Sized for j's six values per level, which also covers k's four.
        WireNumber v[QuoteBook::kLevels * 6];
        std::size_t field_end = 0;
        const std::size_t count = ScanValues(at + 1, v, QuoteBook::kLevels * per_level, field_end);
        if (count == kNoField || count < per_level)
            return kNoField;
        BookValues(v, count, with_sizes);
        return field_end;
    }
    default:
        return kNoField;
    }
}

// A percent letter shows its stored, possibly negated value as a percentage, so q with 1.5 stores
// and shows -1.5. Other letters show the wire value with its decimals. Trade letters carry the
// line's current trade time and date as number2 and number3.
void LineDecoder::NumberValue(char letter, const WireNumber& v) {
    const NumberLetter& t = NumberLetterOf(letter);
    EnsureRoom(1);
    const double number = t.negate ? -v.value : v.value;
    PushNumber(t.field, t.column, number,
               t.percent ? DisplayValue::Of(DisplayFormat::Percent, number)
                         : DisplayValue::OfNumber(v.value, v.decimals),
               t.mark, t.last ? trade_time_ : 0, t.last ? trade_date_ : 0);
    // Stays set until the record closes, so any trade or volume in the record marks the whole
    // record.
    chart_relevant_ = chart_relevant_ || t.chart;
}

// e gives trades then turnover; m gives low then high. Reserving both slots together means a pair
// is never split across two parts.
void LineDecoder::PairValues(char letter, const WireNumber& a, const WireNumber& b) {
    const bool trades = letter == 'e';
    EnsureRoom(2);
    PushNumber(trades ? QuoteField::Trades : QuoteField::Low,
               trades ? QuoteColumn::CO_CONTRATTI : QuoteColumn::CO_MIN, a.value,
               DisplayValue::OfNumber(a.value, a.decimals));
    PushNumber(trades ? QuoteField::Turnover : QuoteField::High,
               trades ? QuoteColumn::CO_CONTROVAL : QuoteColumn::CO_MAX, b.value,
               DisplayValue::OfNumber(b.value, b.decimals));
}

// The general path for e and m, which records a skip that FastField would not.
void LineDecoder::PairField(char letter, std::string_view payload, std::size_t at) {
    WireValue values[2];
    if (SplitWireValues(payload, values, 2) < 2) {
        Skip("two values expected", at);
        return;
    }
    WireNumber a, b;
    if (!ReadNumber(values[0].rest, at, a, values[0].lead) ||
        !ReadNumber(values[1].rest, at, b, values[1].lead))
        return;
    PairValues(letter, a, b);
}

// The clock is read at most once per line, and a nonzero ctx_.now replaces it. today_ is the
// whole-day part of the OLE time.
void LineDecoder::EnsureNow() {
    if (have_now_)
        return;
    have_now_ = true;
    now_ = ctx_.now != 0 ? ctx_.now : LocalNowOle();
    today_ = std::floor(now_);
}

// If DecodeOleDate fails, the parts stay 0 and only the flag records that the attempt was made.
void LineDecoder::EnsureTodayParts() {
    if (have_today_parts_)
        return;
    EnsureNow();
    have_today_parts_ = true;
    if (const auto parts = DecodeOleDate(today_)) {
        today_year_ = parts->year;
        today_month_ = parts->month;
        today_day_ = parts->day;
    }
}

// b h m s [y M d]: fixed length, 4 or 7 characters (the payload may hold field letters).
std::size_t LineDecoder::DecodeTimeField(std::size_t at) {
    const std::size_t n = line_.size();
    // Fewer than three characters after 'b' means hour, minute or second is missing.
    if (at + 3 >= n) {
        Skip("time field cut short", at);
        return n;
    }
    // The seven-character form is chosen when the character after the seconds is not a field
    // letter.
    const bool with_date = at + 4 < n && !IsFieldLetter(line_[at + 4]);
    const std::size_t end = with_date ? at + 7 : at + 4;
    if (end > n) {
        Skip("date of time field cut short", at);
        return n;
    }
    // The record check comes after the length check, so a field outside a record still uses up its
    // fixed length.
    if (!RecordOpen(at))
        return end;

    // Each component is its character's code minus 64; 'J', for example, gives 10.
    const int hour = static_cast<unsigned char>(line_[at + 1]) - 64;
    const int minute = static_cast<unsigned char>(line_[at + 2]) - 64;
    const int second = static_cast<unsigned char>(line_[at + 3]) - 64;
    bool valid = IsValidTime(hour, minute, second);
    int year = 0, month = 0, day = 0;
    double date = 0;
    if (valid && with_date) {
        const int y = Base36Digit(line_[at + 4]);
        month = Base36Digit(line_[at + 5]);
        day = Base36Digit(line_[at + 6]);
        year = 2000 + y;
        DateTimeParts parts;
        parts.year = year;
        parts.month = month;
        parts.day = day;
        // A negative y (a character that is not a base-36 digit) fails the date without encoding
        // it.
        const auto ole = y >= 0 ? EncodeOleDate(parts) : std::nullopt;
        valid = ole.has_value();
        date = ole.value_or(0.0);
    }
    double time = 0;
    // Reserves one update and 8 arena bytes for the hh:mm:ss text.
    EnsureRoom(1, 8);
    char* const time_text = arena_.data() + arena_used_;
    arena_used_ += 8;
    if (valid) {
        // For example, 10:30:00 gives 37800 / 86400 = 0.4375 of a day.
        time = (hour * 3600 + minute * 60 + second) / 86400.0;
        static constexpr char kDigits[] = "0123456789";
        const int parts[3] = {hour, minute, second};
        for (int i = 0; i < 3; ++i) {
            time_text[3 * i] = kDigits[parts[i] / 10];
            time_text[3 * i + 1] = kDigits[parts[i] % 10];
            if (i < 2)
                time_text[3 * i + 2] = ':';
        }
    } else {
        // What cannot be decoded is taken as happening now.
        EnsureTodayParts();
        // The time is the fraction of today elapsed since midnight.
        time = now_ - today_;
        date = today_;
        year = today_year_;
        month = today_month_;
        day = today_day_;
        QuoteFormatter::Time(time, time_text);
    }
    // These live at line level and OpenRecord does not reset them, so later trade fields on the
    // line, including those of later records, carry this time.
    trade_time_ = time;
    trade_date_ = date;
    chart_relevant_ = true;

    QuoteUpdate& u = Push(QuoteField::TradeTime, QuoteColumn::CO_ORA);
    u.number = time;
    u.number2 = date;
    u.raw = {time_text, 8};
    // A zero date (a valid time sent without a date) leaves the text unset. Today with a nonzero
    // time shows hh:mm:ss; any other case shows the short date.
    if (date != 0) {
        EnsureNow();
        if (date == today_ && time != 0)
            u.text = QuoteText(u.raw);
        else
            Show(u, DisplayValue::OfDate(DisplayFormat::ShortDate, year, month, day));
    }
    return end;
}

// 'a' opens a record with its payload as the code. Letters not in the list below are counted as
// ignored rather than skipped, even outside a record.
void LineDecoder::DecodeField(char letter, std::string_view payload, std::size_t at) {
    if (letter == 'a') {
        OpenRecord(payload, at);
        return;
    }
    if (letter == 'x') {
        // A code column opens a record by itself, so it is handled before the record check.
        GenericField(payload, at);
        return;
    }
    switch (letter) {
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'g':
    case 'h':
    case 'i':
    case 'j':
    case 'k':
    case 'l':
    case 'm':
    case 'n':
    case 'p':
    case 'q':
    case 'r':
    case 's':
    case 't':
    case 'u':
    case 'v':
    case 'w':
    case 'z':
        break;
    default:
        ++stats_.ignored;
        return;
    }
    if (!RecordOpen(at))
        return;

    switch (letter) {
    case 'e':
    case 'm':
        PairField(letter, payload, at);
        break;
    case 'j':
        BookField(payload, true, at);
        break;
    case 'k':
        BookField(payload, false, at);
        break;
    case 'v': {
        // Only the payload's first character is used as the phase mark and looked up for its name.
        if (payload.empty()) {
            Skip("phase field without a phase", at);
            return;
        }
        EnsureRoom(1);
        QuoteUpdate& u = Push(QuoteField::Phase, QuoteColumn::CO_FASE);
        u.mark = payload.front();
        u.raw = payload.substr(0, 1);
        u.text = QuoteText(ctx_.phases.Name(payload.front()));
        break;
    }
    case 'w':
        ExtendedField(payload, at);
        break;
    case 'z':
        LevelField(payload, at);
        break;
    // Goes through NumberValue just as FastField does, so both paths produce the same update for a
    // field.
    default: {
        // c d f g h i l n p q r s t u: one number.
        WireNumber v;
        if (ReadNumber(payload, at, v))
            NumberValue(letter, v);
        break;
    }
    }
}

} // namespace detail
} // namespace velq
