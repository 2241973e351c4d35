// Book fields: the five-level books j (with sizes) and k (without), and the single levels and
// level count of z.
#include "quotes/line_decoder.h"

#include <cstdint>
#include <new>

namespace velq::detail {
namespace {

// A book price kept as an exact decimal while the steps are added up, so that a level equals
// the same price sent on its own: a last-bit difference would flash a tick that never was.
struct BookPrice {
    std::int64_t units = 0; // value = units / 10^scale when exact
    int scale = 0;
    bool exact = true;
    double value = 0;
};

BookPrice FromWire(const WireNumber& n) {
    if (n.status != WireNumberStatus::Ok)
        return {}; // unreadable reads as an exact 0
    if (n.decimals < 0)
        return {0, 0, false, n.value};
    return {static_cast<std::int64_t>(n.digits), n.decimals, true, n.value};
}

BookPrice Step(const BookPrice& from, const BookPrice& step, int sign) {
    BookPrice r{0, 0, false, from.value + sign * step.value};
    if (!from.exact || !step.exact)
        return r;
    constexpr std::int64_t kExactLimit = std::int64_t{1} << 53;
    static constexpr std::int64_t kPow10i[] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
    const int scale = from.scale > step.scale ? from.scale : step.scale;
    const int up_from = scale - from.scale, up_step = scale - step.scale;
    if (up_from > 9 || up_step > 9)
        return r;
    const auto limit = kExactLimit / kPow10i[up_from > up_step ? up_from : up_step];
    if (from.units >= limit || from.units <= -limit || step.units >= limit || step.units <= -limit)
        return r;
    const std::int64_t units = from.units * kPow10i[up_from] + sign * step.units * kPow10i[up_step];
    if (units >= kExactLimit || units <= -kExactLimit)
        return r;
    r.units = units;
    r.scale = scale;
    r.exact = true;
    r.value = static_cast<double>(units) / detail::kPow10[scale];
    return r;
}
} // namespace

// Level 1: bid price, bid volume, [bid size], ask price as the distance from the bid, ask
// volume, [ask size]. Levels 2..5: the same, with the bid given as the step down from the
// level above and the ask as the step up.
void LineDecoder::BookField(std::string_view payload, bool with_sizes, std::size_t at) {
    const std::size_t per_level = with_sizes ? 6 : 4;
    WireValue values[QuoteBook::kLevels * 6];
    const std::size_t total = QuoteBook::kLevels * per_level;
    std::size_t count = SplitWireValues(payload, values, total);
    if (count < per_level) {
        // Without a whole first level the ask would be read as equal to the bid.
        Skip("book without a complete first level", at);
        return;
    }
    if (count > total)
        count = total;
    WireNumber v[QuoteBook::kLevels * 6];
    for (std::size_t i = 0; i < count; ++i) {
        if (!ReadNumber(values[i].rest, at, v[i], values[i].lead))
            return;
    }
    for (std::size_t i = count; i < total; ++i)
        v[i] = WireNumber{0, WireNumberStatus::Ok, 0, 0}; // missing values read as 0
    EnsureRoom(5, 4 * kMaxDisplayText, 1);
    QuoteBook* book = new (&books_.item[book_count_++]) QuoteBook{};
    book->has_sizes = with_sizes;
    BookPrice bid, ask, best_bid, best_ask;
    for (int level = 0; level < QuoteBook::kLevels; ++level) {
        const WireNumber* lv = v + static_cast<std::size_t>(level) * per_level;
        const BookPrice bid_step = FromWire(lv[0]);
        const BookPrice ask_step = FromWire(with_sizes ? lv[3] : lv[2]);
        if (level == 0) {
            bid = bid_step;
            ask = Step(bid, ask_step, +1);
            best_bid = bid;
            best_ask = ask;
        } else {
            bid = Step(bid, bid_step, -1);
            ask = Step(ask, ask_step, +1);
        }
        book->bid_price[level] = bid.value;
        book->ask_price[level] = ask.value;
        book->bid_volume[level] = lv[1].value;
        book->bid_size[level] = with_sizes ? lv[2].value : 0;
        book->ask_volume[level] = with_sizes ? lv[4].value : lv[3].value;
        book->ask_size[level] = with_sizes ? lv[5].value : 0;
    }
    QuoteUpdate& whole = Push(QuoteField::Book, QuoteColumn::None);
    whole.book = book;
    auto price_text = [&](const BookPrice& p) {
        if (p.exact && p.units >= 0) {
            const WireNumber n{p.value, WireNumberStatus::Ok, static_cast<std::uint64_t>(p.units),
                               p.scale};
            return FormatNumber(n);
        }
        return FormatNumber(p.value);
    };
    const WireNumber& bid_volume = v[1];
    const WireNumber& ask_volume = with_sizes ? v[4] : v[3];
    QuoteUpdate* u = &Push(QuoteField::Bid, QuoteColumn::CO_ACQ);
    u->number = best_bid.value;
    u->text = price_text(best_bid);
    u = &Push(QuoteField::BidVolume, QuoteColumn::CO_QTAACQ);
    u->number = bid_volume.value;
    u->text = FormatNumber(bid_volume);
    u = &Push(QuoteField::Ask, QuoteColumn::CO_VEN);
    u->number = best_ask.value;
    u->text = price_text(best_ask);
    u = &Push(QuoteField::AskVolume, QuoteColumn::CO_QTAVEN);
    u->number = ask_volume.value;
    u->text = FormatNumber(ask_volume);
    for (QuoteUpdate* level1 = &whole + 1; level1 <= u; ++level1) {
        level1->from_book = true;
        level1->book = book;
    }
}

// zA<l> / zB<l>: one ask or bid level (price, volume, size); zL<n><k>: level count and kind.
void LineDecoder::LevelField(std::string_view payload, std::size_t at) {
    if (payload.empty()) {
        Skip("level field cut short", at);
        return;
    }
    const char kind = payload[0];
    if (kind != 'A' && kind != 'B' && kind != 'L') {
        ++stats_.ignored;
        return;
    }
    const int digit = payload.size() > 1 ? Base36Digit(payload[1]) : -1;
    if (digit < 0) {
        Skip("level field without a level", at);
        return;
    }
    if (kind == 'L') {
        if (digit > 0 && payload.size() < 3) {
            Skip("level count without its kind", at);
            return;
        }
        EnsureRoom(1, 0);
        QuoteUpdate& u = Push(QuoteField::LevelInfo, QuoteColumn::None);
        u.level = static_cast<std::uint8_t>(digit);
        u.number = digit;
        u.mark = digit > 0 ? payload[2] : ' ';
        return;
    }
    WireValue values[3];
    if (SplitWireValues(payload.substr(2), values, 3) < 3) {
        Skip("book level without price, volume and size", at);
        return;
    }
    double v[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (!ReadNumber(values[i].rest, at, v[i], values[i].lead))
            return;
    }
    EnsureRoom(1, kMaxDisplayText);
    QuoteUpdate& u = Push(QuoteField::BookLevel, QuoteColumn::None);
    u.mark = kind;
    u.level = static_cast<std::uint8_t>(digit);
    u.number = v[0];
    u.number2 = v[1];
    u.number3 = v[2];
    u.text = FormatNumber(v[0]);
}
} // namespace velq::detail
