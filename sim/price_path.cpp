/*
 * Generates a simulated price history for each instrument that depends only on the seed. Every
 * random draw comes from Hash of the instrument, a day or time, a minute and a salt, so the same
 * seed always yields the same prices. Close builds a mean-reverting walk of log closes, one per
 * business index, and caches it in log_closes_. Daily derives an OHLC bar around that close,
 * Minutes joins the day's open to its close in one-minute bars, and Trades splits a bar into a few
 * ticks. Every price passes through RoundToTick.
 */
#include "price_path.h"

#include "calendar.h"

#include <algorithm>
#include <cmath>

namespace velq::sim {

namespace {
// Each salt feeds a different kind of draw into Hash, so the close, open, high and other draws for
// the same instrument and day use different keys.
constexpr std::uint64_t kSaltClose = 1, kSaltOpen = 2, kSaltHigh = 3, kSaltLow = 4, kSaltVol = 5,
                        kSaltMinute = 6, kSaltMinuteRange = 7, kSaltMinuteVol = 8, kSaltTrades = 9;
} // namespace

PricePath::PricePath(const Universe& universe, std::uint64_t seed)
    : universe_(universe), seed_(seed), log_closes_(universe.instruments.size()) {}

// Index 0 of every close path falls on this day; earlier days have no path.
std::int64_t PricePath::OriginDay() {
    return DayNumber(2010, 1, 4);
}

// Counts by position within each seven-day week from the origin, without a holiday calendar. The
// last two days of a week share the fifth day's index, so deltas 11, 12 and 13 all give 1·5 + 4 =
// 9, and delta 7 gives 5.
std::int64_t PricePath::BusinessIndex(std::int64_t day) {
    const std::int64_t delta = day - OriginDay();
    if (delta < 0)
        return -1;
    const std::int64_t weeks = delta / 7;
    const std::int64_t rest = std::min<std::int64_t>(delta % 7, 4);
    return weeks * 5 + rest;
}

// The instrument goes into bits 40 and up of the key, and a and b are weighted by different
// constants before the second Mix64.
std::uint64_t PricePath::Hash(std::size_t inst, std::int64_t a, std::int64_t b,
                              std::uint64_t salt) const {
    const std::uint64_t key =
        seed_ ^ (salt * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::uint64_t>(inst) << 40);
    return Mix64(Mix64(key) ^ (static_cast<std::uint64_t>(a) * 0xD6E8FEB86659FD93ull +
                               static_cast<std::uint64_t>(b) * 0xA0761D6478BD642Full));
}

double PricePath::Noise(std::size_t inst, std::int64_t a, std::int64_t b,
                        std::uint64_t salt) const {
    // Sum of four uniforms, scaled to unit variance: cheap and close enough to normal.
    const std::uint64_t h = Hash(inst, a, b, salt);
    // Each of the four 16-bit lanes gives a uniform value from 0 to 1. Their sum has mean 2 and
    // variance 4/12, so subtracting 2 and multiplying by the square root of 3 gives mean 0 and
    // variance 1.
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += static_cast<double>((h >> (16 * i)) & 0xFFFF) / 65535.0;
    return (sum - 2.0) * 1.7320508075688772;
}

// With tick 0.005, the price 12.346 becomes round(2469.2)·0.005 = 12.345. A price under half a
// tick rounds to 0 and is lifted to one tick.
double PricePath::RoundToTick(std::size_t inst, double price) const {
    const double tick = universe_.instruments[inst].tick;
    const double rounded = std::round(price / tick) * tick;
    return std::max(rounded, tick);
}

double PricePath::Close(std::size_t inst, std::int64_t day) const {
    const std::int64_t index = BusinessIndex(day);
    const Instrument& in = universe_.instruments[inst];
    const double mean = std::log(in.base_price);
    // Days before the origin fall back to the base price.
    if (index < 0)
        return RoundToTick(inst, in.base_price);
    // Close is const yet grows log_closes_, so an instrument's path is built once up to the
    // largest index asked for, and later calls for smaller indexes only read it.
    auto& path = log_closes_[inst];
    // The starting log close is spread around the log base price by three times daily_vol times a
    // unit draw.
    if (path.empty())
        path.push_back(mean + 0.3 * Noise(inst, 0, 0, kSaltClose) * in.daily_vol * 10);
    // Reserving 512 entries past the index avoids reallocating each time a later day is asked for.
    if (static_cast<std::int64_t>(path.capacity()) <= index)
        path.reserve(static_cast<std::size_t>(index) + 512);
    while (static_cast<std::int64_t>(path.size()) <= index) {
        const auto k = static_cast<std::int64_t>(path.size());
        const double prev = path.back();
        // Each step pulls 0.4% of the gap back toward the log base price and adds a draw scaled by
        // daily_vol, so prices wander without drifting away for good. Step k depends only on k and
        // the previous value, not on which day asked for it.
        path.push_back(prev + 0.004 * (mean - prev) + in.daily_vol * Noise(inst, k, 0, kSaltClose));
    }
    return RoundToTick(inst, std::exp(path[static_cast<std::size_t>(index)]));
}

Bar PricePath::Daily(std::size_t inst, std::int64_t day) const {
    const Instrument& in = universe_.instruments[inst];
    // When Weekday returns 0 the previous close is taken three days back; otherwise it is taken
    // one day back.
    const double prev = Close(inst, day - (Weekday(day) == 0 ? 3 : 1));
    Bar bar;
    // Daily bars are stamped with the start of the day, in seconds.
    bar.time = day * 86400;
    bar.close = Close(inst, day);
    bar.open =
        RoundToTick(inst, prev * std::exp(0.25 * in.daily_vol * Noise(inst, day, 0, kSaltOpen)));
    // High and low are widened from the larger and the smaller of open and close, so before
    // rounding low ≤ open, close ≤ high.
    bar.high = RoundToTick(
        inst, std::max(bar.open, bar.close) *
                  std::exp(0.4 * in.daily_vol * std::fabs(Noise(inst, day, 0, kSaltHigh))));
    bar.low = RoundToTick(
        inst, std::min(bar.open, bar.close) *
                  std::exp(-0.4 * in.daily_vol * std::fabs(Noise(inst, day, 0, kSaltLow))));
    bar.average = RoundToTick(inst, (bar.open + bar.high + bar.low + bar.close) / 4);
    // Volume is a whole number of lots, from 500 to 5499 of them, or 0 for instruments without
    // volume.
    bar.volume = in.has_volume
                     ? in.lot * static_cast<std::int64_t>(500 + Hash(inst, day, 0, kSaltVol) % 5000)
                     : 0;
    return bar;
}

std::vector<Bar> PricePath::Minutes(std::size_t inst, std::int64_t day) const {
    const Instrument& in = universe_.instruments[inst];
    const Bar daily = Daily(inst, day);
    const double lo = std::log(daily.open), lc = std::log(daily.close);
    const double step = in.daily_vol / std::sqrt(static_cast<double>(kSessionMinutes)) * 0.6;
    // Brownian bridge from the open to the close.
    std::vector<double> walk(kSessionMinutes);
    double w = 0;
    // A running sum of the per-minute draws. Subtracting f·end in the next loop pins the walk to 0
    // at the last minute.
    for (int m = 0; m < kSessionMinutes; ++m) {
        w += Noise(inst, day, m, kSaltMinute);
        walk[static_cast<std::size_t>(m)] = w;
    }
    const double end = walk.back();
    std::vector<Bar> bars(kSessionMinutes);
    double prev = daily.open;
    for (int m = 0; m < kSessionMinutes; ++m) {
        const double f = static_cast<double>(m + 1) / kSessionMinutes;
        // At the last minute f is 1 and walk minus end is 0, so x equals the log close. The close
        // is still copied from daily.close so that rounding cannot make the two differ.
        const double x = lo + f * (lc - lo) + step * (walk[static_cast<std::size_t>(m)] - f * end);
        Bar& b = bars[static_cast<std::size_t>(m)];
        b.time = day * 86400 + (kSessionOpenMinute + m) * 60;
        // Each minute opens at the previous minute's close, and the first one at the day's open,
        // so the minute bars chain without gaps.
        b.open = prev;
        b.close = m + 1 == kSessionMinutes ? daily.close : RoundToTick(inst, std::exp(x));
        const double range = step * std::fabs(Noise(inst, day, m, kSaltMinuteRange)) * 0.5;
        b.high = RoundToTick(inst, std::max(b.open, b.close) * std::exp(range));
        b.low = RoundToTick(inst, std::min(b.open, b.close) * std::exp(-range));
        b.average = RoundToTick(inst, (b.open + b.high + b.low + b.close) / 4);
        // Each minute's volume is 1 to 40 lots.
        b.volume =
            in.has_volume
                ? in.lot * static_cast<std::int64_t>(1 + Hash(inst, day, m, kSaltMinuteVol) % 40)
                : 0;
        prev = b.close;
    }
    return bars;
}

std::vector<Tick> PricePath::Trades(std::size_t inst, const Bar& bar) const {
    // The hash depends on the bar's time, so the same bar always yields the same trades.
    const std::uint64_t h = Hash(inst, bar.time, 0, kSaltTrades);
    const int count = 1 + static_cast<int>(h % 4);
    std::vector<Tick> ticks(static_cast<std::size_t>(count));
    std::int64_t volume_left = bar.volume;
    for (int i = 0; i < count; ++i) {
        Tick& t = ticks[static_cast<std::size_t>(i)];
        // The minute is cut into count equal slots, and each trade lands at a hashed offset inside
        // its own slot. With count 3 the slots start at 0, 20 and 40 seconds, and the offsets are
        // under 20.
        t.time = bar.time + (60 * i) / count +
                 static_cast<std::int64_t>((h >> (8 + 4 * i)) % (60 / count));
        // The first trade is at the open and the last at the close; middle ones alternate high,
        // then low. A single trade gets the open price and all the volume.
        if (i == 0)
            t.price = bar.open;
        else if (i + 1 == count)
            t.price = bar.close;
        else
            t.price = (i % 2 == 1) ? bar.high : bar.low;
        // A volume of 100 over three trades splits as 33, 33 and 34. The last trade takes whatever
        // is left, so the trades always sum to the bar's volume.
        t.volume = i + 1 == count ? volume_left : volume_left / (count - i);
        volume_left -= t.volume;
    }
    return ticks;
}

double PricePath::PriceAt(std::size_t inst, std::int64_t day, int minute_of_day) const {
    // On a day that is not a business day, Close of that day is returned; for the last two days of
    // a week this is the fifth day's close, since they share its index.
    if (!IsBusinessDay(day))
        return Close(inst, day);
    const int m = minute_of_day - kSessionOpenMinute;
    // Before the session this returns the day's open, and from the session's end onward the day's
    // close.
    if (m < 0)
        return Daily(inst, day).open;
    if (m >= kSessionMinutes)
        return Close(inst, day);
    // The whole day's minute bars are rebuilt on every call, and only one bar's open is used.
    return Minutes(inst, day)[static_cast<std::size_t>(m)].open;
}

} // namespace velq::sim
