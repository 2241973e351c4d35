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

constexpr std::int64_t kExactLimit = std::int64_t{1} << 53;
constexpr std::int64_t kPow10i[] = {1,      10,      100,      1000,      10000,
                                    100000, 1000000, 10000000, 100000000, 1000000000};
// kExactLimit / 10^k: the largest magnitudes that may still be scaled up by 10^k (a table, as an
// integer division here would cost more than the rest of the step).
constexpr std::int64_t kScalableLimit[] = {kExactLimit / kPow10i[0], kExactLimit / kPow10i[1],
                                           kExactLimit / kPow10i[2], kExactLimit / kPow10i[3],
                                           kExactLimit / kPow10i[4], kExactLimit / kPow10i[5],
                                           kExactLimit / kPow10i[6], kExactLimit / kPow10i[7],
                                           kExactLimit / kPow10i[8], kExactLimit / kPow10i[9]};

BookPrice Step(const BookPrice& from, const BookPrice& step, int sign) {
    BookPrice r{0, 0, false, from.value + sign * step.value};
    if (!from.exact || !step.exact)
        return r;
    const int scale = from.scale > step.scale ? from.scale : step.scale;
    const int up_from = scale - from.scale, up_step = scale - step.scale;
    if (up_from > 9 || up_step > 9)
        return r;
    const auto limit = kScalableLimit[up_from > up_step ? up_from : up_step];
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
    BookValues(v, count, with_sizes);
}

// Level 1: bid price, bid volume, [bid size], ask price as the distance from the bid, ask
// volume, [ask size]. Levels 2..5: the same, with the bid given as the step down from the
// level above and the ask as the step up.
void LineDecoder::BookValues(const WireNumber* values, std::size_t count, bool with_sizes) {
    const std::size_t per_level = with_sizes ? 6 : 4;
    const std::size_t total = QuoteBook::kLevels * per_level;
    WireNumber padded[QuoteBook::kLevels * 6];
    const WireNumber* v = values;
    if (count < total) {
        for (std::size_t i = 0; i < total; ++i) // missing values read as 0
            padded[i] = i < count ? values[i] : WireNumber{0, 0, 0, WireNumberStatus::Ok};
        v = padded;
    }
    EnsureRoom(5, 0, 1);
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
    auto price_value = [](const BookPrice& p) {
        constexpr std::int64_t kExactDigits = 1'000'000'000'000'000; // 10^15
        const bool decimal = p.exact && p.units >= 0 && p.units < kExactDigits;
        return DisplayValue::OfNumber(p.value, decimal ? p.scale : -1);
    };
    const WireNumber& bid_volume = v[1];
    const WireNumber& ask_volume = with_sizes ? v[4] : v[3];
    PushNumber(QuoteField::Bid, QuoteColumn::CO_ACQ, best_bid.value, price_value(best_bid));
    PushNumber(QuoteField::BidVolume, QuoteColumn::CO_QTAACQ, book->bid_volume[0],
               DisplayValue::OfNumber(book->bid_volume[0], bid_volume.decimals));
    PushNumber(QuoteField::Ask, QuoteColumn::CO_VEN, best_ask.value, price_value(best_ask));
    PushNumber(QuoteField::AskVolume, QuoteColumn::CO_QTAVEN, book->ask_volume[0],
               DisplayValue::OfNumber(book->ask_volume[0], ask_volume.decimals));
    for (QuoteUpdate* level1 = &whole + 1; level1 < updates_.item + update_count_; ++level1) {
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
        EnsureRoom(1);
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
    WireNumber v[3];
    for (int i = 0; i < 3; ++i) {
        if (!ReadNumber(values[i].rest, at, v[i], values[i].lead))
            return;
    }
    EnsureRoom(1);
    QuoteUpdate& u = Push(QuoteField::BookLevel, QuoteColumn::None);
    u.mark = kind;
    u.level = static_cast<std::uint8_t>(digit);
    u.number = v[0].value;
    u.number2 = v[1].value;
    u.number3 = v[2].value;
    ShowNumber(u, v[0]);
}
} // namespace velq::detail
