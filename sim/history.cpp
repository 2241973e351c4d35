/*
 * Answers chart requests. CollectHistory turns a request's code, period keyword and date range
 * into bars: past minutes, trades and daily bars come from the price path, and today's data comes
 * from the live quote. BuildHistoryBlocks then formats those bars into BEGIN/data/END blocks.
 * Intraday periods are grouped from minute bars into buckets aligned to midnight, and longer
 * periods are grouped from daily bars. HistoryLimits bounds how far back the search goes, how many
 * records are kept and how they are split.
 */
#include "history.h"

#include "wire_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velq::sim {

// Matches the whole keyword without regard to case, so "5min" gives Minutes 5 and "5MINX" gives
// the default Unknown rule. USRDEF is answered as one-minute bars.
PeriodRule PeriodFromKeyword(std::string_view keyword) {
    struct Entry {
        std::string_view word;
        PeriodRule rule;
    };
    static constexpr Entry kPeriods[] = {
        {"ALLTICK", {PeriodRule::Ticks, 0}},    {"1MIN", {PeriodRule::Minutes, 1}},
        {"2MIN", {PeriodRule::Minutes, 2}},     {"3MIN", {PeriodRule::Minutes, 3}},
        {"4MIN", {PeriodRule::Minutes, 4}},     {"5MIN", {PeriodRule::Minutes, 5}},
        {"10MIN", {PeriodRule::Minutes, 10}},   {"15MIN", {PeriodRule::Minutes, 15}},
        {"20MIN", {PeriodRule::Minutes, 20}},   {"30MIN", {PeriodRule::Minutes, 30}},
        {"1HOUR", {PeriodRule::Minutes, 60}},   {"2HOUR", {PeriodRule::Minutes, 120}},
        {"4HOUR", {PeriodRule::Minutes, 240}},  {"8HOUR", {PeriodRule::Minutes, 480}},
        {"12HOUR", {PeriodRule::Minutes, 720}}, {"13HOUR", {PeriodRule::Minutes, 780}},
        {"1DAY", {PeriodRule::Days, 1}},        {"1WEEK", {PeriodRule::Weeks, 1}},
        {"2WEEK", {PeriodRule::Weeks, 2}},      {"1MONTH", {PeriodRule::Months, 1}},
        {"2MNTS", {PeriodRule::Months, 2}},     {"3MNTS", {PeriodRule::Months, 3}},
        {"4MNTS", {PeriodRule::Months, 4}},     {"6MNTS", {PeriodRule::Months, 6}},
        {"1YEAR", {PeriodRule::Years, 1}},      {"USRDEF", {PeriodRule::Minutes, 1}},
    };
    for (const Entry& e : kPeriods)
        if (StartsWithNoCase(keyword, e.word) && keyword.size() == e.word.size())
            return e.rule;
    return {};
}

namespace {

std::int64_t PreviousBusinessDay(std::int64_t day) {
    do {
        --day;
    } while (!IsBusinessDay(day));
    return day;
}

// A count of zero or less returns day unchanged. Otherwise each step lands on an earlier business
// day, so count 1 gives the previous business day.
std::int64_t BusinessDaysBack(std::int64_t day, int count) {
    while (count > 0) {
        day = PreviousBusinessDay(day);
        --count;
    }
    return day;
}

// First weekday on or after a date.
std::int64_t WeekdayOnOrAfter(std::int64_t day) {
    while (!IsBusinessDay(day))
        ++day;
    return day;
}

void Merge(Bar& into, const Bar& bar) {
    into.high = std::max(into.high, bar.high);
    into.low = std::min(into.low, bar.low);
    into.close = bar.close;
    into.volume += bar.volume;
}

// Groups consecutive bars by a bucket key; the bucket's time is the key's start time.
template <typename KeyFn> std::vector<Bar> Aggregate(const std::vector<Bar>& bars, KeyFn key) {
    // Bars must arrive in time order, because a key that reappears after a different one opens a
    // new bucket. A bucket keeps its first bar's open. Its average is the plain mean of its
    // members' averages, so 10, 11 and 12 give 11, with no weighting by volume.
    std::vector<Bar> out;
    std::int64_t current = 0;
    double average_sum = 0;
    int count = 0;
    for (const Bar& b : bars) {
        const std::int64_t k = key(b.time);
        if (out.empty() || k != current) {
            if (!out.empty())
                out.back().average = average_sum / count;
            out.push_back(b);
            out.back().time = k;
            current = k;
            average_sum = b.average;
            count = 1;
        } else {
            Merge(out.back(), b);
            average_sum += b.average;
            ++count;
        }
    }
    if (!out.empty())
        out.back().average = average_sum / count;
    return out;
}

Bar TodayBar(const LiveQuote& q, std::int64_t today) {
    Bar b;
    b.time = today * 86400;
    // A zero open, high or low falls back to last, so a quote whose open, high and low are still
    // zero gives a flat bar at last.
    b.open = q.open > 0 ? q.open : q.last;
    b.high = q.high > 0 ? q.high : q.last;
    b.low = q.low > 0 ? q.low : q.last;
    b.close = q.last;
    // For example, open 10, high 12, low 9 and close 11 give an average of 10.5.
    b.average = (b.open + b.high + b.low + b.close) / 4;
    b.volume = q.total_volume;
    return b;
}

} // namespace

std::vector<Bar> CollectHistory(const Universe& universe, const PricePath& path,
                                const Market& market, bool ticks, const HistoryRequest& request,
                                const CivilTime& now, const HistoryLimits& limits) {
    // Any failure below returns an empty vector, and BuildHistoryBlocks still answers that with
    // one empty block.
    std::vector<Bar> out;
    const int inst_index = universe.Find(request.code);
    const PeriodRule period =
        ticks ? PeriodRule{PeriodRule::Ticks, 0} : PeriodFromKeyword(request.period);
    CivilTime from{}, to{};
    // Only the first eight characters of `to` are parsed, so the range runs to the end of that
    // date. The end is also capped at today.
    if (inst_index < 0 || period.kind == PeriodRule::Unknown || !ParseStamp(request.from, from) ||
        !ParseStamp(request.to.substr(0, 8), to))
        return out;
    const auto inst = static_cast<std::size_t>(inst_index);
    const LiveQuote& q = market.quote(inst);
    const std::int64_t today = DayNumber(now.year, now.month, now.day);
    const std::int64_t from_seconds = WallSeconds(from);
    const std::int64_t last_day = std::min(DayNumber(to.year, to.month, to.day), today);
    const std::int64_t live_start = market.start_seconds();
    const bool has_volume = universe.instruments[inst].has_volume;

    if (period.kind == PeriodRule::Ticks || period.kind == PeriodRule::Minutes) {
        const int depth =
            period.kind == PeriodRule::Ticks ? limits.tick_days : limits.intraday_days;
        // Starts at the later of the from-date and `depth` business days before today. With
        // tick_days 5, a request from a month ago starts five business days before today.
        std::int64_t day =
            std::max(DayNumber(from.year, from.month, from.day), BusinessDaysBack(today, depth));
        std::vector<Bar> minutes;
        for (; day <= last_day; ++day) {
            if (!IsBusinessDay(day))
                continue;
            for (const Bar& b : path.Minutes(inst, day)) {
                // Stops the day at the first bar that ends after the live start. For today, the
                // remaining minutes come from the live quote below.
                if (b.time + 60 > live_start)
                    break; // from here on, today's bars come from live trading
                if (period.kind == PeriodRule::Ticks) {
                    // Each trade becomes a flat record with the trade price in every price field.
                    // Trades before `from` are dropped, to the second.
                    for (const Tick& t : path.Trades(inst, b))
                        if (t.time >= from_seconds)
                            out.push_back(
                                {t.time, t.price, t.price, t.price, t.price, t.price, t.volume});
                } else {
                    minutes.push_back(b);
                }
            }
        }
        if (last_day == today) {
            if (period.kind == PeriodRule::Ticks) {
                for (const Tick& t : q.live_ticks)
                    if (t.time >= from_seconds)
                        out.push_back(
                            {t.time, t.price, t.price, t.price, t.price, t.price, t.volume});
            } else {
                minutes.insert(minutes.end(), q.live_minutes.begin(), q.live_minutes.end());
            }
        }
        if (period.kind == PeriodRule::Minutes) {
            const std::int64_t span = static_cast<std::int64_t>(period.length) * 60;
            out = Aggregate(minutes, [span](std::int64_t t) {
                // The double modulo floors to midnight for negative times too, so buckets never
                // cross midnight: 13HOUR gives buckets at 00:00 and 13:00. With span 900, a time
                // 37000 seconds after midnight falls at 41*900 = 36900, which is the 10:15 bucket.
                const std::int64_t day_start = t - ((t % 86400) + 86400) % 86400;
                return day_start + ((t - day_start) / span) * span;
            });
            // The requester re-reads its last bar: keep bars whose bucket holds `from` onwards.
            std::erase_if(out, [&](const Bar& b) { return b.time + span <= from_seconds; });
        }
    } else {
        std::vector<Bar> days;
        std::int64_t day =
            std::max(DayNumber(from.year, from.month, from.day), PricePath::OriginDay());
        if (period.kind != PeriodRule::Days) {
            // Start at the beginning of the bucket that holds `from`.
            const CivilTime f = CivilFromDay(day);
            // Weeks move to day minus Weekday(day), months to the first of the month and years to
            // 1 January. The result is then clamped to the origin day again.
            day = period.kind == PeriodRule::Weeks
                      ? day - Weekday(day)
                      : DayNumber(f.year, period.kind == PeriodRule::Years ? 1 : f.month, 1);
            day = std::max(day, PricePath::OriginDay());
        }
        for (; day <= last_day; ++day) {
            if (!IsBusinessDay(day))
                continue;
            // Today's daily bar comes from the live quote; every earlier day comes from the path.
            days.push_back(day == today ? TodayBar(q, today) : path.Daily(inst, day));
        }
        if (period.kind == PeriodRule::Days) {
            out = std::move(days);
        } else if (period.kind == PeriodRule::Weeks) {
            const std::int64_t origin = PricePath::OriginDay();
            const std::int64_t weeks = period.length;
            out = Aggregate(days, [origin, weeks](std::int64_t t) {
                // Buckets of `weeks` weeks are counted from the origin, so their boundaries do not
                // depend on the requested start. With weeks 2, a week whose index from the origin
                // is 3 joins the bucket that starts one week earlier.
                const std::int64_t d = t / 86400;
                const std::int64_t monday = d - Weekday(d);
                const std::int64_t index = (monday - origin) / 7;
                return (monday - (index % weeks) * 7) * 86400;
            });
        } else {
            const int months =
                period.kind == PeriodRule::Years ? 12 * period.length : period.length;
            out = Aggregate(days, [months](std::int64_t t) {
                const CivilTime c = CivilFromDay(t / 86400);
                // month0 is the zero-based first month of the bucket, counted from January. With
                // months 3, a date in May gives (4/3)*3 = 3, so the key is 1 April, moved forward
                // to a business day. Years use 12 months per year.
                const int month0 = ((c.month - 1) / months) * months;
                return WeekdayOnOrAfter(DayNumber(c.year, month0 + 1, 1)) * 86400;
            });
        }
    }
    // Volume is zeroed after grouping for instruments flagged as having no volume.
    if (!has_volume)
        for (Bar& b : out)
            b.volume = 0;
    // Keeps the most recent max_records and drops the rest from the front.
    if (out.size() > limits.max_records)
        out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(limits.max_records));
    return out;
}

std::vector<std::string> BuildHistoryBlocks(const Universe& universe, const PricePath& path,
                                            const Market& market, bool ticks,
                                            const HistoryRequest& request, const CivilTime& now,
                                            const HistoryLimits& limits) {
    const std::vector<Bar> bars =
        CollectHistory(universe, path, market, ticks, request, now, limits);
    // An unknown code still gets a header, with four decimals, VOL and a previous close of 0.
    const int inst_index = universe.Find(request.code);
    const int decimals =
        inst_index >= 0 ? universe.instruments[static_cast<std::size_t>(inst_index)].decimals : 4;
    const bool has_volume =
        inst_index < 0 || universe.instruments[static_cast<std::size_t>(inst_index)].has_volume;
    const double previous =
        inst_index >= 0 ? market.quote(static_cast<std::size_t>(inst_index)).prev_close : 0;

    const std::string command = ticks ? "GRAF_TK" : "GRAF_DS";
    const std::string head = std::to_string(request.handle) + "|" + std::string(request.code);
    const std::string begin = command + "-BEGIN " + head + "|" + WireNumber(previous, decimals) +
                              "|" + (has_volume ? "VOL" : "NOVOL") + "|" +
                              std::string(request.period) + "\r\n";

    std::vector<std::string> blocks;
    // Limits below 1 are raised to 1, so every pass of the loops advances index.
    const std::size_t per_block = static_cast<std::size_t>(std::max(limits.records_per_block, 1));
    const std::size_t per_line = static_cast<std::size_t>(std::max(limits.records_per_line, 1));
    std::size_t index = 0;
    // A do-while loop is used so that zero bars still give one block with only BEGIN and END.
    do {
        std::string block = begin;
        const std::size_t block_end = std::min(bars.size(), index + per_block);
        while (index < block_end) {
            const std::size_t line_end = std::min(block_end, index + per_line);
            std::string fields;
            const std::int64_t first = bars[index].time;
            for (std::size_t i = index; i < line_end; ++i) {
                const Bar& b = bars[i];
                // Only the first record of a line carries a full timestamp. Later records carry
                // their distance from it in days with nine decimals, so 60 seconds later is
                // written as 0.000694444. Tick records are time, price and volume; bar records add
                // open, high, low and close after average and volume.
                if (i == index) {
                    const CivilTime c = CivilFromWallSeconds(first);
                    fields += StampText(c.year, c.month, c.day, c.hour, c.minute, c.second);
                } else {
                    fields.push_back('|');
                    AppendWireNumber(fields, static_cast<double>(b.time - first) / 86400.0, 9);
                }
                fields.push_back('|');
                if (ticks) {
                    AppendWireNumber(fields, b.close, decimals);
                    fields.push_back('|');
                    AppendWireNumber(fields, static_cast<double>(b.volume), 0);
                } else {
                    AppendWireNumber(fields, b.average, decimals);
                    fields.push_back('|');
                    AppendWireNumber(fields, static_cast<double>(b.volume), 0);
                    for (const double v : {b.open, b.high, b.low, b.close}) {
                        fields.push_back('|');
                        AppendWireNumber(fields, v, decimals);
                    }
                }
            }
            block +=
                command + ": " + head + "|" + (ticks ? FoldSeparators(fields) : fields) + "\r\n";
            index = line_end;
        }
        // With the default limits, 2500 bars give three blocks of 10, 10 and 5 lines, ending MORE,
        // MORE and LAST.
        const bool last = index >= bars.size();
        block += command + "-END " + head + "|" + std::string(request.period) + "|" +
                 (last ? "LAST" : "MORE") + "\r\n";
        blocks.push_back(std::move(block));
    } while (index < bars.size());
    return blocks;
}

} // namespace velq::sim
