/*
 * Keeps the live quote state of each instrument and writes it out as wire records. Init fills each
 * LiveQuote from the PricePath history the first time the instrument is used. After that, each
 * Step call draws one random event (a phase change, a trade, a best-level change or a deep-level
 * change), updates the quote, and writes the plain and book texts into a MarketEvent. All
 * randomness comes from one counter hashed by Mix64, so the same seed and the same order of calls
 * give the same stream. AppendSnapshot writes a full record and runs Init first.
 */
#include "market.h"

#include "wire_format.h"

#include <algorithm>
#include <cmath>

namespace velq::sim {

namespace {

// Steps back at least one day, skipping every day that IsBusinessDay rejects.
std::int64_t PreviousBusinessDay(std::int64_t day) {
    do {
        --day;
    } while (!IsBusinessDay(day));
    return day;
}

} // namespace

// The start time is kept both as calendar fields (start_, used by Init) and as wall seconds, which
// serve as the record time before any trade. quotes_ and ready_ hold one entry per instrument.
Market::Market(const Universe& universe, const PricePath& path, std::uint64_t seed,
               const CivilTime& start)
    : universe_(universe), path_(path), quotes_(universe.instruments.size()),
      rng_state_(Mix64(seed ^ 0x11FEull)), start_seconds_(WallSeconds(start)) {
    start_ = start;
    // ready_ marks which quotes Init has filled. All entries start unset.
    ready_.assign(quotes_.size(), 0);
}

// Live state is made when an instrument is first used, so start-up stays quick.
void Market::Init(std::size_t i) const {
    // The flag is set before filling, so later calls return at once. This is what lets quote(),
    // Step and AppendSnapshot call Init every time.
    if (ready_[i])
        return;
    ready_[i] = 1;
    const CivilTime& start = start_;
    const std::int64_t today = DayNumber(start.year, start.month, start.day);
    const int start_minute = start.hour * 60 + start.minute;
    const bool business = IsBusinessDay(today);
    // When the start day is not a business day, the close shown comes from the previous business
    // day.
    const std::int64_t last_session = business ? today : PreviousBusinessDay(today);
    {
        LiveQuote& q = quotes_[i];
        if (business) {
            // On a business day the quote opens at today's daily open. It then replays the minute
            // bars that had already passed at start time.
            q.prev_close = path_.Close(i, PreviousBusinessDay(today));
            const Bar daily = path_.Daily(i, today);
            q.open = daily.open;
            q.high = q.low = q.open;
            q.last = q.open;
            // This is the number of session minutes already elapsed, clamped to
            // 0..kSessionMinutes. A start 30 minutes after kSessionOpenMinute replays bars 0..29,
            // and a start before the open replays none.
            const int done = std::clamp(start_minute - kSessionOpenMinute, 0, kSessionMinutes);
            if (done > 0) {
                const std::vector<Bar> minutes = path_.Minutes(i, today);
                for (int m = 0; m < done; ++m) {
                    const Bar& b = minutes[static_cast<std::size_t>(m)];
                    q.high = std::max(q.high, b.high);
                    q.low = std::min(q.low, b.low);
                    q.total_volume += b.volume;
                    q.turnover += static_cast<double>(b.volume) * b.average;
                    // Each replayed bar counts as 1 to 3 trades, chosen from its volume mod 3.
                    q.trades += 1 + static_cast<std::int64_t>(b.volume % 3);
                    q.last = b.close;
                    // The last trade time is set to the final second of the last replayed bar.
                    q.last_trade_time = b.time + 59;
                }
                // With bars replayed the trend is 's'. Otherwise it stays 'u' until the first
                // trade.
                q.trend = 's';
            }
        } else {
            // On a closed day open, high and low are 0, which the record writers treat as absent,
            // and last equals the close of the last session.
            q.prev_close = path_.Close(i, last_session);
            q.open = 0;
            q.last = q.prev_close;
            q.high = q.low = 0;
        }
        // These are the closes 7, 30, 91, 182 and 365 days back, in the same order as refs.
        const std::int64_t offsets[5] = {7, 30, 91, 182, 365};
        for (int k = 0; k < 5; ++k)
            q.refs[static_cast<std::size_t>(k)] = path_.Close(i, today - offsets[k]);
        q.year_low = q.year_high = q.prev_close;
        // The year range starts from the previous close and samples every third day of the past
        // 365, so it can miss the true extremes.
        for (std::int64_t d = today - 365; d < today; d += 3) {
            const double c = path_.Close(i, d);
            q.year_low = std::min(q.year_low, c);
            q.year_high = std::max(q.year_high, c);
        }
        // The book is built around the last price.
        RebuildBook(i, q.last);
    }
}

// Each call hashes the current counter and then advances it, giving a repeatable sequence. It is
// const because rng_state_ is mutable.
std::uint64_t Market::Next() const {
    return Mix64(rng_state_++);
}

// candidates must not be empty. The random value modulo the size picks the index.
std::size_t Market::Pick(const std::vector<std::size_t>& candidates) {
    return candidates[Next() % candidates.size()];
}

void Market::RebuildBook(std::size_t inst, double mid) const {
    const Instrument& in = universe_.instruments[inst];
    LiveQuote& q = quotes_[inst];
    const double tick = in.tick;
    // The best bid is mid or one tick below it, rounded to the tick, and the ask is one or two
    // ticks above the bid. Each deeper level moves one or two ticks further out.
    double bid = path_.RoundToTick(inst, mid - tick * static_cast<double>(Next() % 2));
    double ask = bid + tick * static_cast<double>(1 + Next() % 2);
    for (std::size_t k = 0; k < 5; ++k) {
        // A lot of 0 or less counts as 1, so each level holds 1..20 lots and 1..8 orders.
        const std::int64_t lot = std::max<std::int64_t>(in.lot, 1);
        // Bid prices are floored at one tick so deep levels never reach zero or go below it.
        q.bids[k] = {std::max(bid, tick), lot * static_cast<std::int64_t>(1 + Next() % 20),
                     static_cast<int>(1 + Next() % 8)};
        q.asks[k] = {ask, lot * static_cast<std::int64_t>(1 + Next() % 20),
                     static_cast<int>(1 + Next() % 8)};
        bid -= tick * static_cast<double>(1 + Next() % 2);
        ask += tick * static_cast<double>(1 + Next() % 2);
    }
}

void Market::AppendCode(std::string& out, std::size_t inst) const {
    out.push_back('a');
    out += universe_.instruments[inst].code;
}

void Market::AppendPrice(std::string& out, std::size_t inst, double price) const {
    AppendWireNumber(out, price, universe_.instruments[inst].decimals);
}

// Writes the percent change from the previous close: 'q' for a fall, 'p' for a rise or no change,
// then the size of the change at 2 decimals. For example, last 99 and previous close 100 give 'q'
// and 1. Nothing is written unless both prices are positive.
void Market::AppendChange(std::string& out, const LiveQuote& q) const {
    if (q.prev_close <= 0 || q.last <= 0)
        return;
    const double pct = (q.last / q.prev_close - 1.0) * 100.0;
    out.push_back(pct < 0 ? 'q' : 'p');
    AppendWireNumber(out, std::fabs(pct), 2);
}

void Market::AppendBest(std::string& out, std::size_t inst) const {
    const LiveQuote& q = quotes_[inst];
    out.push_back('f');
    AppendPrice(out, inst, q.bids[0].price);
    out.push_back('g');
    AppendWireNumber(out, static_cast<double>(q.bids[0].volume), 0);
    out.push_back('h');
    AppendPrice(out, inst, q.asks[0].price);
    out.push_back('i');
    AppendWireNumber(out, static_cast<double>(q.asks[0].volume), 0);
}

void Market::AppendBook(std::string& out, std::size_t inst) const {
    const LiveQuote& q = quotes_[inst];
    const int decimals = universe_.instruments[inst].decimals;
    // The writer is thread_local and reused from call to call.
    thread_local MultiValueWriter values;
    for (std::size_t k = 0; k < 5; ++k) {
        // Book prices are sent as differences. Bid 0 is absolute, each deeper bid is its drop from
        // the level above, ask 0 is the spread over bid 0, and each deeper ask is its rise. For
        // example, bids 10.00 and 9.99 with ask 10.01 give 10.00, 0.01 and 0.01.
        const double bid = k == 0 ? q.bids[0].price : q.bids[k - 1].price - q.bids[k].price;
        const double ask =
            k == 0 ? q.asks[0].price - q.bids[0].price : q.asks[k].price - q.asks[k - 1].price;
        values.Add(bid, decimals);
        values.Add(static_cast<double>(q.bids[k].volume), 0);
        values.Add(q.bids[k].orders, 0);
        values.Add(ask, decimals);
        values.Add(static_cast<double>(q.asks[k].volume), 0);
        values.Add(q.asks[k].orders, 0);
    }
    out.push_back('j');
    values.AppendTo(out);
}

void Market::AppendSnapshot(std::string& out, std::size_t inst, bool with_book) const {
    // Init comes first because a snapshot may be the first use of an instrument.
    Init(inst);
    const Instrument& in = universe_.instruments[inst];
    const LiveQuote& q = quotes_[inst];
    AppendCode(out, inst);
    // The time is the last trade's, or the start time if there has been no trade yet.
    const CivilTime t =
        CivilFromWallSeconds(q.last_trade_time > 0 ? q.last_trade_time : start_seconds_);
    AppendTimeField(out, t.year, t.month, t.day, t.hour, t.minute, t.second);
    out.push_back('v');
    out.push_back(q.phase);
    out.push_back('l');
    AppendPrice(out, inst, q.prev_close);
    // Open and the low/high pair are only written when positive, so a closed day leaves them out.
    if (q.open > 0) {
        out.push_back('n');
        AppendPrice(out, inst, q.open);
    }
    if (q.high > 0) {
        const std::string range[2] = {WireNumber(q.low, in.decimals),
                                      WireNumber(q.high, in.decimals)};
        out.push_back('m');
        out += JoinMultiValue(range);
    }
    // The trend letter also introduces the last-price field.
    out.push_back(q.trend);
    AppendPrice(out, inst, q.last);
    AppendChange(out, q);
    // Volume, trade totals and book levels go out only for instruments with has_volume. The others
    // carry prices only.
    if (in.has_volume) {
        out.push_back('d');
        AppendWireNumber(out, static_cast<double>(q.last_qty), 0);
        out.push_back('c');
        AppendWireNumber(out, static_cast<double>(q.total_volume), 0);
        const std::string trades[2] = {WireNumber(static_cast<double>(q.trades), 0),
                                       WireNumber(q.turnover, 0)};
        out.push_back('e');
        out += JoinMultiValue(trades);
        if (with_book)
            AppendBook(out, inst);
        else
            AppendBest(out, inst);
    }
    // Static reference fields follow, each tagged 'w' plus a letter.
    out += "wI";
    out += in.isin;
    out += "wE";
    out += universe_.markets[in.market].type_code;
    out += "wF";
    out += in.group;
    out += "wG";
    out += in.segment;
    out += "wH";
    out += in.nature;
    out += "wP";
    out += in.issuer;
    // refs go out as 'w3' through 'w7'.
    for (std::size_t k = 0; k < 5; ++k) {
        out.push_back('w');
        out.push_back(static_cast<char>('3' + k));
        AppendPrice(out, inst, q.refs[k]);
    }
    out += "w8";
    AppendPrice(out, inst, q.year_low);
    out += "w9";
    AppendPrice(out, inst, q.year_high);
    out += "wK";
    // wK and wR both carry the previous close.
    AppendPrice(out, inst, q.prev_close);
    out += "wR";
    AppendPrice(out, inst, q.prev_close);
    // The expiry is copied without its dashes, so a dash-separated date becomes digits only.
    if (!in.expiry.empty()) {
        out += "wS";
        for (const char c : in.expiry)
            if (c != '-')
                out.push_back(c);
    }
    if (in.has_volume) {
        out += "zL";
        out.push_back('5');
        out.push_back(universe_.markets[in.market].level_kind);
    }
}

// Instruments with volume trade at the best ask or the best bid, chosen by the low bit of one
// draw. The other instruments move by 0..39 ticks up or down.
void Market::Trade(std::size_t inst, const CivilTime& now, MarketEvent& event, bool with_book) {
    const Instrument& in = universe_.instruments[inst];
    LiveQuote& q = quotes_[inst];
    const std::uint64_t r = Next();
    double price;
    if (in.has_volume) {
        price = (r & 1) ? q.asks[0].price : q.bids[0].price;
        // Now and then the whole book follows the trade.
        if ((r >> 1) % 3 == 0)
            RebuildBook(inst, price + in.tick * ((r & 1) ? 1.0 : -1.0));
    } else {
        // The step is 0..39 ticks, and the low bit of r decides its sign.
        const double step = in.tick * static_cast<double>((r >> 1) % 40);
        price = path_.RoundToTick(inst, q.last + ((r & 1) ? step : -step));
    }
    // The first trade keeps 'u' while the trend is still unset. After that, a trade gives 'r' when
    // the price rises, 't' when it falls, and 's' when it is unchanged.
    const char trend = q.last_trade_time == 0 && q.trend == 'u'
                           ? 'u'
                           : (price > q.last ? 'r' : (price < q.last ? 't' : 's'));
    // Quantity is 1..10 lots for instruments with volume and 0 for the rest.
    const std::int64_t qty = in.has_volume ? std::max<std::int64_t>(in.lot, 1) *
                                                 static_cast<std::int64_t>(1 + (r >> 8) % 10)
                                           : 0;
    const std::int64_t now_seconds = WallSeconds(now);
    // This is checked before high and low are updated. The range field is only sent on the first
    // trade or on a new high or low.
    const bool range_changed = q.high == 0 || price > q.high || price < q.low;
    q.trend = trend;
    q.last = price;
    q.last_qty = qty;
    // When open is still 0 or less, the first trade sets it.
    if (q.open <= 0)
        q.open = price;
    q.high = q.high == 0 ? price : std::max(q.high, price);
    q.low = q.low == 0 ? price : std::min(q.low, price);
    q.total_volume += qty;
    q.trades += 1;
    q.turnover += static_cast<double>(qty) * price;
    q.last_trade_time = now_seconds;

    // Minute bars are keyed by the start of their minute, so 36125 s gives 36120. A new bar is
    // opened whenever this differs from the last bar's time.
    const std::int64_t minute = now_seconds - now_seconds % 60;
    if (q.live_minutes.empty() || q.live_minutes.back().time != minute) {
        Bar bar;
        bar.time = minute;
        bar.open = bar.high = bar.low = bar.close = bar.average = price;
        bar.volume = qty;
        q.live_minutes.push_back(bar);
    } else {
        Bar& bar = q.live_minutes.back();
        bar.high = std::max(bar.high, price);
        bar.low = std::min(bar.low, price);
        bar.close = price;
        // The average here is the mean of open, high, low and close.
        bar.average = (bar.open + bar.high + bar.low + bar.close) / 4;
        bar.volume += qty;
    }
    // The oldest tick is dropped so live_ticks never holds more than kMaxLiveTicks.
    if (q.live_ticks.size() >= kMaxLiveTicks)
        q.live_ticks.pop_front();
    q.live_ticks.push_back({now_seconds, price, qty});

    // The shared prefix is built in scratch to reuse its storage. It is then moved into plain, and
    // the clear() on the next call resets it.
    std::string& common = event.scratch;
    common.clear();
    AppendCode(common, inst);
    AppendTimeField(common, now.year, now.month, now.day, now.hour, now.minute, now.second);
    common.push_back(trend);
    AppendPrice(common, inst, price);
    if (in.has_volume) {
        common.push_back('d');
        AppendWireNumber(common, static_cast<double>(qty), 0);
        common.push_back('c');
        AppendWireNumber(common, static_cast<double>(q.total_volume), 0);
    }
    AppendChange(common, q);
    if (range_changed) {
        thread_local MultiValueWriter range;
        range.Add(q.low, in.decimals);
        range.Add(q.high, in.decimals);
        common.push_back('m');
        range.AppendTo(common);
    }
    if (in.has_volume) {
        thread_local MultiValueWriter trades;
        trades.Add(static_cast<double>(q.trades), 0);
        trades.Add(q.turnover, 0);
        common.push_back('e');
        trades.AppendTo(common);
    }
    // The book copy must be taken before common is moved into plain. Each text then gets its own
    // tail: the best levels for plain and the full book for book.
    if (with_book)
        event.book = common;
    event.plain = std::move(common);
    if (in.has_volume) {
        AppendBest(event.plain, inst);
        if (with_book)
            AppendBook(event.book, inst);
    }
}

// r is drawn in 0..999. Below 2 the phase changes. Below 500 there is a trade unless the phase is
// 'S'. Any remaining r below 860 changes the best levels, and the rest change a deeper level. An
// instrument without volume trades on every draw that is not a phase change.
void Market::Step(std::size_t inst, const CivilTime& now, MarketEvent& event, bool with_book) {
    Init(inst);
    const Instrument& in = universe_.instruments[inst];
    LiveQuote& q = quotes_[inst];
    event.inst = inst;
    event.plain.clear();
    event.book.clear();
    const std::uint64_t r = Next() % 1000;
    if (r < 2) {
        static constexpr char kNext[] = {'N', 'S', 'R'};
        // The phase cycles N to S to R and back to N. Any other phase becomes N.
        const char next = q.phase == 'N' ? kNext[1] : (q.phase == 'S' ? kNext[2] : kNext[0]);
        q.phase = next;
        AppendCode(event.plain, inst);
        event.plain.push_back('v');
        event.plain.push_back(next);
        // Both audiences get the same text for a phase change.
        event.book = event.plain;
        return;
    }
    if (r < 500 && q.phase != 'S') {
        Trade(inst, now, event, with_book);
        return;
    }
    if (!in.has_volume) {
        Trade(inst, now, event, with_book);
        return;
    }
    const std::uint64_t s = Next();
    if (r < 860) {
        // Best levels: volumes change, sometimes the price by one tick inside the spread.
        BookLevel& bid = q.bids[0];
        BookLevel& ask = q.asks[0];
        const std::int64_t lot = std::max<std::int64_t>(in.lot, 1);
        bid.volume = lot * static_cast<std::int64_t>(1 + s % 25);
        ask.volume = lot * static_cast<std::int64_t>(1 + (s >> 8) % 25);
        // The bits from 16 up pick the move. In one case in four the bid rises a tick if the
        // spread is over 1.5 ticks. In another case in four it drops a tick if it is above two
        // ticks. Otherwise only the volumes change.
        if ((s >> 16) % 4 == 0 && ask.price - bid.price > in.tick * 1.5)
            bid.price = path_.RoundToTick(inst, bid.price + in.tick);
        else if ((s >> 16) % 4 == 1 && bid.price > in.tick * 2)
            bid.price = path_.RoundToTick(inst, bid.price - in.tick);
        // This keeps the book uncrossed by putting the ask at least one tick above the bid.
        if (bid.price >= ask.price)
            ask.price = bid.price + in.tick;
        AppendCode(event.plain, inst);
        if (with_book) {
            event.book = event.plain;
            AppendBook(event.book, inst);
        }
        AppendBest(event.plain, inst);
        return;
    }
    // A deeper level changes: only book subscribers hear of it.
    if (!with_book)
        return;
    // The level is 1..4, never the best level, and bit 4 picks the side. Only the volume and order
    // count change, never the price.
    const std::size_t level = 1 + s % 4;
    const bool ask_side = ((s >> 4) & 1) != 0;
    BookLevel& lv = ask_side ? q.asks[level] : q.bids[level];
    lv.volume = std::max<std::int64_t>(in.lot, 1) * static_cast<std::int64_t>(1 + (s >> 8) % 30);
    lv.orders = static_cast<int>(1 + (s >> 16) % 9);
    AppendCode(event.book, inst);
    event.book += ask_side ? "zA" : "zB";
    // The level is written as a base-36 digit, followed by price, volume and orders joined as one
    // multi-value.
    event.book.push_back(Base36Digit(static_cast<int>(level)));
    const std::string values[3] = {WireNumber(lv.price, in.decimals),
                                   WireNumber(static_cast<double>(lv.volume), 0),
                                   WireNumber(lv.orders, 0)};
    event.book += JoinMultiValue(values);
}

} // namespace velq::sim
