// Cutting a quote line into records and fields, the record parts handed to the sink, and the
// simple fields (time, volumes, prices, changes, phase).
#include "quotes/line_decoder.h"

#include "base/ole_date.h"

#include <cmath>
#include <cstring>
#include <new>

namespace velq {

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

DecodeStats DecodeQuoteLine(std::string_view line, QuoteSink& sink, const DecodeContext& ctx) {
    return detail::LineDecoder(line, sink, ctx).Run();
}

namespace detail {
namespace {

// Blanks and control characters at both ends.
std::string_view TrimControls(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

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
        const std::size_t end = NextFieldStart(p + 1);
        DecodeField(letter, line_.substr(p + 1, end - p - 1), p);
        p = end;
    }
    CloseRecord(n);
    try {
        sink_.OnLineEnd();
    } catch (...) {
        ++stats_.sink_failures;
    }
    return stats_;
}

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

void LineDecoder::CloseRecord(std::size_t end) {
    if (!open_)
        return;
    Emit(true, end);
    open_ = false;
    chart_relevant_ = false;
}

void LineDecoder::Emit(bool closes, std::size_t end) {
    QuoteRecord record;
    record.code = code_;
    record.display_code = DisplayCode(code_, ctx_.hide_id_borsa);
    record.updates = std::span<const QuoteUpdate>(updates_.item, update_count_);
    record.trade_time = trade_time_;
    record.trade_date = trade_date_;
    record.opens = opens_pending_;
    record.closes = closes;
    if (closes) {
        record.chart_relevant = chart_relevant_;
        record.raw_text = TrimControls(line_.substr(record_start_, end - record_start_));
    }
    try {
        sink_.OnRecord(record);
    } catch (...) {
        ++stats_.sink_failures;
    }
    opens_pending_ = false;
    update_count_ = 0;
    arena_used_ = 0;
    book_count_ = 0;
}

void LineDecoder::EnsureRoom(std::size_t updates, std::size_t text, std::size_t books) {
    if (update_count_ + updates > kMaxUpdates || arena_used_ + text > kArenaSize ||
        book_count_ + books > kMaxBooks)
        Emit(false, 0);
}

QuoteUpdate& LineDecoder::Push(QuoteField field, QuoteColumn column) {
    QuoteUpdate* u = new (&updates_.item[update_count_++]) QuoteUpdate{};
    u->field = field;
    u->column = column;
    ++stats_.fields;
    return *u;
}

std::string_view LineDecoder::FormatNumber(double value) {
    char* out = arena_.data() + arena_used_;
    const std::size_t len = ctx_.formatter.Number(value, out);
    arena_used_ += len;
    return {out, len};
}

std::string_view LineDecoder::FormatNumber(const WireNumber& n) {
    char* out = arena_.data() + arena_used_;
    const std::size_t len = ctx_.formatter.Number(n.value, n.digits, n.decimals, out);
    arena_used_ += len;
    return {out, len};
}

std::string_view LineDecoder::FormatPercent(double value) {
    char* out = arena_.data() + arena_used_;
    const std::size_t len = ctx_.formatter.Percent(value, out);
    arena_used_ += len;
    return {out, len};
}

std::string_view LineDecoder::KeepText(std::string_view a, std::string_view b) {
    char* out = arena_.data() + arena_used_;
    std::memcpy(out, a.data(), a.size());
    if (!b.empty())
        std::memcpy(out + a.size(), b.data(), b.size());
    arena_used_ += a.size() + b.size();
    return {out, a.size() + b.size()};
}

bool LineDecoder::ReadNumber(std::string_view payload, std::size_t at, WireNumber& n, char lead) {
    n = ReadWireNumber(payload, lead);
    if (n.status == WireNumberStatus::Overlong) {
        Skip("number too long", at);
        return false;
    }
    return true; // unreadable numbers read as 0
}

bool LineDecoder::ReadNumber(std::string_view payload, std::size_t at, double& value, char lead) {
    WireNumber n;
    if (!ReadNumber(payload, at, n, lead))
        return false;
    value = n.value;
    return true;
}

bool LineDecoder::NumberField(QuoteField field, QuoteColumn column, std::string_view payload,
                              std::size_t at) {
    WireNumber v;
    if (!ReadNumber(payload, at, v))
        return false;
    EnsureRoom(1, kMaxDisplayText);
    QuoteUpdate& u = Push(field, column);
    u.number = v.value;
    u.text = FormatNumber(v);
    return true;
}

void LineDecoder::PairField(QuoteField first, QuoteColumn first_column, QuoteField second,
                            QuoteColumn second_column, std::string_view payload, std::size_t at) {
    WireValue values[2];
    if (SplitWireValues(payload, values, 2) < 2) {
        Skip("two values expected", at);
        return;
    }
    WireNumber a, b;
    if (!ReadNumber(values[0].rest, at, a, values[0].lead) ||
        !ReadNumber(values[1].rest, at, b, values[1].lead))
        return;
    EnsureRoom(2, 2 * kMaxDisplayText);
    QuoteUpdate& ua = Push(first, first_column);
    ua.number = a.value;
    ua.text = FormatNumber(a);
    QuoteUpdate& ub = Push(second, second_column);
    ub.number = b.value;
    ub.text = FormatNumber(b);
}

void LineDecoder::EnsureNow() {
    if (have_now_)
        return;
    have_now_ = true;
    now_ = ctx_.now != 0 ? ctx_.now : LocalNowOle();
    today_ = std::floor(now_);
    if (const auto parts = DecodeOleDate(today_)) {
        today_year_ = parts->year;
        today_month_ = parts->month;
        today_day_ = parts->day;
    }
}

// b h m s [y M d]: fixed length, 4 or 7 characters (the payload may hold field letters).
std::size_t LineDecoder::DecodeTimeField(std::size_t at) {
    const std::size_t n = line_.size();
    if (at + 3 >= n) {
        Skip("time field cut short", at);
        return n;
    }
    const bool with_date = at + 4 < n && !IsFieldLetter(line_[at + 4]);
    const std::size_t end = with_date ? at + 7 : at + 4;
    if (end > n) {
        Skip("date of time field cut short", at);
        return n;
    }
    if (!RecordOpen(at))
        return end;
    EnsureNow();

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
        const auto ole = y >= 0 ? EncodeOleDate(parts) : std::nullopt;
        valid = ole.has_value();
        date = ole.value_or(0.0);
    }
    double time = 0;
    if (valid) {
        time = (hour * 3600 + minute * 60 + second) / 86400.0;
    } else {
        // What cannot be decoded is taken as happening now.
        time = now_ - today_;
        date = today_;
        year = today_year_;
        month = today_month_;
        day = today_day_;
    }
    trade_time_ = time;
    trade_date_ = date;
    chart_relevant_ = true;

    EnsureRoom(1, 2 * kMaxDisplayText);
    QuoteUpdate& u = Push(QuoteField::TradeTime, QuoteColumn::CO_ORA);
    u.number = time;
    u.number2 = date;
    char* out = arena_.data() + arena_used_;
    const std::size_t time_len = QuoteFormatter::Time(time, out);
    u.raw = {out, time_len};
    arena_used_ += time_len;
    if (date == 0) {
        u.text = {};
    } else if (date == today_ && time != 0) {
        u.text = u.raw;
    } else {
        out = arena_.data() + arena_used_;
        const std::size_t len = QuoteFormatter::ShortDate(year, month, day, out);
        u.text = {out, len};
        arena_used_ += len;
    }
    return end;
}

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
    case 'c':
        NumberField(QuoteField::TotalVolume, QuoteColumn::CO_QTATOT, payload, at);
        break;
    case 'd':
        if (NumberField(QuoteField::LastVolume, QuoteColumn::CO_QTA, payload, at))
            chart_relevant_ = true;
        break;
    case 'e':
        PairField(QuoteField::Trades, QuoteColumn::CO_CONTRATTI, QuoteField::Turnover,
                  QuoteColumn::CO_CONTROVAL, payload, at);
        break;
    case 'f':
        NumberField(QuoteField::Bid, QuoteColumn::CO_ACQ, payload, at);
        break;
    case 'g':
        NumberField(QuoteField::BidVolume, QuoteColumn::CO_QTAACQ, payload, at);
        break;
    case 'h':
        NumberField(QuoteField::Ask, QuoteColumn::CO_VEN, payload, at);
        break;
    case 'i':
        NumberField(QuoteField::AskVolume, QuoteColumn::CO_QTAVEN, payload, at);
        break;
    case 'j':
        BookField(payload, true, at);
        break;
    case 'k':
        BookField(payload, false, at);
        break;
    case 'l':
        NumberField(QuoteField::PrevClose, QuoteColumn::CO_PREC, payload, at);
        break;
    case 'm':
        PairField(QuoteField::Low, QuoteColumn::CO_MIN, QuoteField::High, QuoteColumn::CO_MAX,
                  payload, at);
        break;
    case 'n':
        NumberField(QuoteField::Open, QuoteColumn::CO_APERT, payload, at);
        break;
    case 'p':
    case 'q': {
        double v = 0;
        if (!ReadNumber(payload, at, v))
            return;
        if (letter == 'q')
            v = -v;
        EnsureRoom(1, kMaxDisplayText);
        QuoteUpdate& u = Push(QuoteField::ChangePct, QuoteColumn::CO_VAR);
        u.number = v;
        u.text = FormatPercent(v);
        break;
    }
    case 'r':
    case 's':
    case 't':
    case 'u': {
        WireNumber v;
        if (!ReadNumber(payload, at, v))
            return;
        EnsureRoom(1, kMaxDisplayText);
        QuoteUpdate& u = Push(QuoteField::Last, QuoteColumn::CO_PREZZO);
        u.mark = letter == 'r' ? '+' : letter == 's' ? '=' : letter == 't' ? '-' : ' ';
        u.number = v.value;
        u.number2 = trade_time_;
        u.number3 = trade_date_;
        u.text = FormatNumber(v);
        chart_relevant_ = true;
        break;
    }
    case 'v': {
        if (payload.empty()) {
            Skip("phase field without a phase", at);
            return;
        }
        EnsureRoom(1, 0);
        QuoteUpdate& u = Push(QuoteField::Phase, QuoteColumn::CO_FASE);
        u.mark = payload.front();
        u.raw = payload.substr(0, 1);
        u.text = ctx_.phases.Name(payload.front());
        break;
    }
    case 'w':
        ExtendedField(payload, at);
        break;
    case 'z':
        LevelField(payload, at);
        break;
    default:
        break;
    }
}

} // namespace detail
} // namespace velq
