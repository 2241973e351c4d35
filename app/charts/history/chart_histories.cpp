/*
 * Keeps the histories of one chart in a main collection and gathers each answer in a separate
 * receiving collection until its END. At that END the received bars replace the tail of the main
 * ones. PrepareRequest chooses between re-bucketing held data locally and asking for what is newer
 * than the last bar. RequestSent and the END lines set each history's Complete flag, which
 * AllComplete reads. Live trades arrive field by field through the pending setters, and
 * AppendPending appends them only once the history is complete.
 */
#include "charts/history/chart_histories.h"

#include "charts/history/chart_period.h"

#include <cmath>

namespace velq {
namespace {

constexpr double kFirstDay1980 = 29221; // 1 January 1980

long long DayOf(double ole) {
    // Half a millisecond is added before flooring, so a time that rounding left just below
    // midnight counts as the next day.
    return static_cast<long long>(std::floor(ole + 0.5 / 86400000.0));
}

} // namespace

void ChartHistories::SetPeriod(int period, int user_minutes) {
    // A set is marked only when it holds bars, the period really changes and its held period can
    // build the new one; PrepareRequest reads the mark.
    for (TMyDataSet* set : main_.Sets())
        set->Reaggregate =
            !set->Empty() && set->Period != period && CanReaggregate(set->Period, period);
    main_.SetPeriod(period, user_minutes);
}

std::optional<std::string> ChartHistories::PrepareRequest(std::string_view code, bool force) {
    const int period = main_.Period();
    // With two or more sets the shared timeline depends on all of them, so every set is marked
    // changed.
    if (main_.Count() >= 2)
        for (TMyDataSet* set : main_.Sets())
            set->Changed = true; // the common timeline changes
    TMyDataSet* set = main_.Add(code);
    if (set != nullptr) {
        set->Changed = true;
        // Example: bars held at period 2 (1 min) and switched to 10 (5 min) were marked by
        // SetPeriod, so they are re-bucketed here without a request unless the user forced fresh
        // data.
        if (set->Reaggregate && !force) {
            main_.Aggregating = true;
            main_.Reaggregate(*set);
            main_.Aggregating = false;
            main_.RebuildTimeline();
            return std::nullopt;
        }
        // Data of another period, or a forced refresh, start over; otherwise the request
        // asks only for what is newer than the last bar held, so the bars stay.
        if (force || set->Period != period) {
            set->Clear();
            set->Period = period;
        }
        set->Reaggregate = false;
    }
    // Intraday requests resume from the last bar's full timestamp and daily ones from its day; an
    // empty or missing history starts at the configured from-date.
    const bool intraday = IsIntraday(period);
    std::string from;
    if (set != nullptr && !set->Empty())
        from = intraday ? StampText(set->X.back()) : DayText(set->X.back());
    else
        from = DayText(intraday ? ranges.intraday_from : ranges.daily_from);
    const std::string to = DayText(intraday ? ranges.intraday_to : ranges.daily_to);
    return BuildHistoryRequest(handle_, code, period, from, to);
}

void ChartHistories::RequestSent(std::string_view code, bool sent) {
    if (TMyDataSet* set = main_.FindSet(code))
        set->Complete = !sent;
}

HistoryEffect ChartHistories::Apply(const HistoryLine& line, double today) {
    HistoryEffect effect;
    // Lines for another handle leave handled false.
    if (line.handle != handle_)
        return effect;
    effect.handled = true;
    TMyDataSet* main_set = main_.FindSet(line.code);
    if (main_set == nullptr)
        return effect; // a code this chart never asked for
    const std::string_view keyword = FindPeriod(main_.Period())->keyword;
    switch (line.kind) {
    case HistoryLineKind::Begin: {
        // BEGIN resets the receiving set for this code. A period keyword that differs from the
        // chart's marks the receiving collection mismatched, and the blocks that follow are
        // ignored until END.
        receiving_.SetPeriod(main_.Period());
        TMyDataSet* r = receiving_.Add(line.code);
        if (r == nullptr)
            return effect;
        r->Clear();
        r->Period = main_.Period();
        r->RifPrec = line.previous_reference;
        r->NoVolume = line.no_volume;
        r->Complete = false;
        receiving_.Mismatch = !line.period.empty() && line.period != keyword;
        periods_matched_ = !receiving_.Mismatch;
        break;
    }
    case HistoryLineKind::Bars:
    case HistoryLineKind::Ticks: {
        TMyDataSet* r = receiving_.FindSet(line.code);
        if (r == nullptr || receiving_.Mismatch)
            return effect;
        // The lower bound is the last held bar's time, because Merge replaces everything from the
        // first received time onward; an empty main set takes any record from kFirstDay1980 on.
        const double since = main_set->Empty() ? kFirstDay1980 : main_set->X.back();
        const long long since_ms = OleToMs(since);
        const bool ticks = line.kind == HistoryLineKind::Ticks;
        ReadHistoryRecords(line.records, ticks, today, [&](const HistoryRecord& rec) {
            // Times must ascend: a record older than the held bars or than the record
            // before it is dropped (views search the times by bisection).
            const long long t = OleToMs(rec.time);
            if (t < since_ms || (!r->Empty() && t < OleToMs(r->X.back())))
                return;
            if (ticks)
                receiving_.AddTrade(*r, true, rec.volume, rec.close, rec.time);
            else
                receiving_.AddBar(*r, rec.volume, rec.average, rec.close, rec.low, rec.high,
                                  rec.open, rec.time);
        });
        break;
    }
    case HistoryLineKind::End: {
        TMyDataSet* r = receiving_.FindSet(line.code);
        // Bars merge only when some arrived, no mismatch was flagged and END names no other
        // period. Either way the receiving set is discarded and Complete follows the LAST flag.
        if (r != nullptr && !r->Empty() && !receiving_.Mismatch &&
            (line.period.empty() || line.period == keyword))
            Merge(*r);
        receiving_.Remove(line.code);
        main_set->Changed = true;
        main_set->Complete = line.last;
        effect.ended = true;
        effect.last = line.last;
        effect.timer_ms = line.last ? 333 : 15000;
        break;
    }
    }
    return effect;
}

void ChartHistories::Merge(TMyDataSet& r) {
    // Dereferenced unchecked: Apply only calls this after finding the main set for the same code.
    TMyDataSet& m = *main_.FindSet(r.Code);
    const bool held_zero = m.AllVolumesZero;
    if (!m.Empty()) {
        // The service resends from the last bar held: everything at or after the first
        // received time is replaced (a whole bar, or the trades already held).
        const long long first = OleToMs(r.X.front());
        std::size_t keep = m.Count();
        // Example: held times 10:00, 10:01 and 10:02 with a first received time of 10:01 leave
        // keep = 1, so 10:01 and 10:02 are replaced.
        while (keep > 0 && OleToMs(m.X[keep - 1]) >= first)
            --keep;
        m.Truncate(keep);
    }
    for (std::size_t i = 0; i < r.Count(); ++i)
        if (!m.AppendBar(r.At(i)))
            break;
    m.PriceSum = r.PriceSum;
    m.PriceCount = r.PriceCount;
    m.RifPrec = r.RifPrec;
    m.NoVolume = r.NoVolume;
    // All volumes count as zero only when both the held and the received bars had none.
    m.AllVolumesZero = held_zero && r.AllVolumesZero;
    m.Period = main_.Period();
    m.RefreshExtremes();
    main_.RebuildTimeline();
}

bool ChartHistories::AllComplete() const {
    // A chart with no sets counts as complete.
    for (const TMyDataSet* set : const_cast<TMyDataCollection&>(main_).Sets())
        if (!set->Complete)
            return false;
    return true;
}

void ChartHistories::SetPendingPrice(std::string_view code, double price) {
    if (TMyDataSet* set = main_.FindSet(code)) {
        set->PendingPrice = price;
        set->Pending = true;
    }
}

void ChartHistories::SetPendingQuantity(std::string_view code, double quantity) {
    if (TMyDataSet* set = main_.FindSet(code)) {
        set->PendingQuantity = quantity;
        set->Pending = true;
    }
}

void ChartHistories::SetPendingTime(std::string_view code, double time) {
    if (TMyDataSet* set = main_.FindSet(code)) {
        set->PendingTime = time;
        set->PendingTimeSet = true;
        set->Pending = true;
    }
}

bool ChartHistories::AppendPending(std::string_view code, double today) {
    TMyDataSet* set = main_.FindSet(code);
    // Nothing is appended before the history's last block or before some record has carried a
    // time. PendingTimeSet is not cleared here, so a later record without a time reuses the last
    // one.
    if (set == nullptr || !set->Complete || !set->PendingTimeSet || !set->Pending)
        return false;
    const double range_end = IsIntraday(main_.Period()) ? ranges.intraday_to : ranges.daily_to;
    // A chart whose range ends before today takes no live trades.
    if (DayOf(range_end) < DayOf(today))
        return false;
    // Example: 0.5 received on day 45000 becomes 45000.5, noon of that day.
    double time = set->PendingTime;
    if (time < 1) // a time of day alone is today's
        time += static_cast<double>(DayOf(today));
    if (set->PendingPrice <= 0 || (!set->Empty() && OleToMs(time) < OleToMs(set->X.back()))) {
        set->Pending = false;
        set->PendingQuantity = 0;
        return false; // no price yet, or a trade older than the live bar
    }
    set->RefreshLastValues();
    main_.Aggregating = true;
    const std::size_t before = set->Count();
    const int index = main_.AddTrade(*set, true, set->PendingQuantity, set->PendingPrice, time);
    main_.Aggregating = false;
    // The quantity belongs to this trade only: a later record without one adds nothing.
    set->Pending = false;
    set->PendingQuantity = 0;
    if (index < 0)
        return false;
    set->Changed = true;
    // The timeline is rebuilt only when the trade opened a new bar and other sets share the
    // timeline; updating the live bar keeps the same times.
    if (set->Count() != before && main_.Count() >= 2)
        main_.RebuildTimeline();
    return true;
}

std::vector<std::string> ChartHistories::TakeChanged() {
    // Each changed code appears once, in the collection's order.
    std::vector<std::string> out;
    for (TMyDataSet* set : main_.Sets())
        if (set->Changed) {
            out.push_back(set->Code);
            set->Changed = false;
        }
    return out;
}

} // namespace velq
