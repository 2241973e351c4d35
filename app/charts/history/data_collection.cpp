/*
 * Keeps one chart's histories in a map that owns each TMyDataSet, keyed and ordered by code, all
 * bucketed in the collection's period. Trades and service bars enter through AddTrade and AddBar,
 * which either widen the last bar or append a new one at BarStart of the time, then refresh the
 * set's extremes and last values. Reaggregate compacts a finer history in place into the current
 * period. RebuildTimeline merges the bar times of two or more sets into one sorted axis and
 * numbers each bar on it; IndexToDate, DateToIndex and Label read that axis, so with two or more
 * sets they see new bars only after a rebuild.
 */
#include "charts/history/data_collection.h"

#include "base/ole_date.h"
#include "charts/history/chart_period.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace velq {
namespace {

constexpr const char* kMonths[] = {"gen", "feb", "mar", "apr", "mag", "giu",
                                   "lug", "ago", "set", "ott", "nov", "dic"};
constexpr const char* kDays[] = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};

void AppendNumber(std::string& out, int value, int width) {
    char buf[16];
    // "%0*d" zero-pads to the width, e.g. 7 with width 2 gives "07"; wider values are not cut.
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    out += buf;
}

// Length of the run of the same letter at i, ignoring case, at least 1: in "ddMM" at 2 it returns
// 2.
std::size_t RunOf(std::string_view f, std::size_t i) {
    std::size_t n = 1;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    while (i + n < f.size() && std::tolower(static_cast<unsigned char>(f[i + n])) == c)
        ++n;
    return n;
}

} // namespace

std::string FormatOleDate(double ole, std::string_view format) {
    const auto p = DecodeOleDate(ole);
    if (!p)
        return std::string();
    // Half a millisecond added before floor puts a time just short of midnight on the next day;
    // the integer part is the OLE day number.
    const long long day = static_cast<long long>(std::floor(ole + 0.5 / 86400000.0));
    // Day 0 maps to 6 ("sab") and each later day one step on; the +7 keeps the remainder of a
    // negative day non-negative.
    const int weekday = static_cast<int>(((day % 7) + 7 + 6) % 7);
    std::string out;
    bool after_hour = false;
    for (std::size_t i = 0; i < format.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        const std::size_t n = RunOf(format, i);
        switch (c) {
        case 'y':
            if (n >= 4)
                AppendNumber(out, p->year, 4);
            else
                AppendNumber(out, p->year % 100, 2);
            break;
        // After an hour token, "m" or "mm" means minutes ("hh:mm"); otherwise three or more
        // letters give the month name and one or two its number.
        case 'm':
            if (after_hour && n <= 2)
                AppendNumber(out, p->minute, n);
            else if (n >= 3)
                out += kMonths[p->month - 1];
            else
                AppendNumber(out, p->month, n);
            after_hour = false;
            break;
        case 'd':
            if (n >= 3)
                out += kDays[weekday];
            else
                AppendNumber(out, p->day, n);
            break;
        // The continue skips the reset at the end, so the hour context reaches the separator and
        // the "mm" after it.
        case 'h':
            AppendNumber(out, p->hour, n >= 2 ? 2 : 1);
            after_hour = true;
            i += n;
            continue;
        case 'n':
            AppendNumber(out, p->minute, 2);
            break;
        case 's':
            AppendNumber(out, p->second, 2);
            break;
        default:
            out.append(format.substr(i, n));
            i += n;
            continue; // separators keep the hour context ("h:mm")
        }
        // Any token other than an hour or a separator ends the hour context, so "dd/mm" after "hh"
        // still reads as a month.
        if (c != 'm')
            after_hour = false;
        i += n;
    }
    return out;
}

void TMyDataCollection::SetPeriod(int period, int user_minutes) {
    // An unknown code falls back to the minute period, so period_ always names a row FindPeriod
    // finds and DateFormat and TimeFormat can dereference it.
    if (FindPeriod(period) == nullptr)
        period = kPeriodMinute;
    period_ = period;
    // E.g. 15 minutes gives 15/1440 ≈ 0.0104 days; zero or negative gives 0.
    user_days_ = user_minutes > 0 ? user_minutes / 1440.0 : 0;
    // The user period without a length uses one minute; other periods take the table's bar_days.
    bar_length_ = period == kPeriodUser ? (user_days_ > 0 ? user_days_ : 1.0 / 1440)
                                        : FindPeriod(period)->bar_days;
}

std::string_view TMyDataCollection::DateFormat() const {
    return FindPeriod(period_)->date_format;
}
std::string_view TMyDataCollection::TimeFormat() const {
    return FindPeriod(period_)->time_format;
}

TMyDataSet* TMyDataCollection::FindSet(std::string_view code) {
    auto it = sets_.find(code);
    return it == sets_.end() ? nullptr : it->second.get();
}

const TMyDataSet* TMyDataCollection::FindSet(std::string_view code) const {
    auto it = sets_.find(code);
    return it == sets_.end() ? nullptr : it->second.get();
}

TMyDataSet* TMyDataCollection::Add(std::string_view code) {
    // An existing set is returned even when the collection is full.
    if (TMyDataSet* set = FindSet(code))
        return set;
    if (code.empty() || sets_.size() >= kMaxSets)
        return nullptr;
    // The map owns the set; the raw pointer returned stays valid until Remove or Clear erases it.
    auto set = std::make_unique<TMyDataSet>();
    set->Code = std::string(code);
    set->Period = period_;
    TMyDataSet* raw = set.get();
    sets_.emplace(set->Code, std::move(set));
    return raw;
}

bool TMyDataCollection::Remove(std::string_view code) {
    auto it = sets_.find(code);
    if (it == sets_.end())
        return false;
    // Erasing destroys the set, so pointers to it from FindSet, Add or Sets must not be used
    // afterwards.
    sets_.erase(it);
    return true;
}

void TMyDataCollection::Clear() {
    sets_.clear();
    timeline_.clear();
}

std::vector<TMyDataSet*> TMyDataCollection::Sets() {
    std::vector<TMyDataSet*> out;
    for (auto& [code, set] : sets_)
        out.push_back(set.get());
    return out;
}

double TMyDataCollection::BarStartOf(double time) const {
    return BarStart(period_, time);
}

int TMyDataCollection::AddTrade(std::string_view code, bool with_average, double quantity,
                                double price, double time) {
    // The set is created on first use; -1 when Add refuses the code.
    TMyDataSet* set = Add(code);
    return set ? AddTrade(*set, with_average, quantity, price, time) : -1;
}

int TMyDataCollection::AddBar(std::string_view code, double volume, double average, double close,
                              double low, double high, double open, double time) {
    TMyDataSet* set = Add(code);
    return set ? AddBar(*set, volume, average, close, low, high, open, time) : -1;
}

int TMyDataCollection::AddTrade(TMyDataSet& s, bool with_average, double quantity, double price,
                                double time) {
    // A trade joins the last bar only when bucketing is on, the period is not tick-by-tick and the
    // time still falls in that bar; with Aggregating false every trade gets a bar of its own.
    if (!s.Empty() && period_ != kPeriodTick && Aggregating &&
        !StartsNewBar(period_, s.X.back(), time, user_days_)) {
        const std::size_t i = s.Count() - 1;
        // E.g. a bar with H 10, L 9, V 5 taking a trade of 3 at 11 becomes H 11, L 9, V 8, C 11.
        s.V.Set(i, s.V[i] + quantity);
        s.H.Set(i, std::max(s.H[i], price));
        s.L.Set(i, std::min(s.L[i], price));
        s.C.Set(i, price);
        // Y becomes the mean of every trade price in the bar, kept in PriceSum and PriceCount;
        // without with_average Y is left as it is.
        if (with_average) {
            s.PriceSum += price;
            s.PriceCount += 1;
            s.Y.Set(i, s.PriceSum / s.PriceCount);
        }
    } else {
        // The new bar starts at BarStart of the time, not at the trade time, with all four prices
        // equal to the trade.
        const Bar bar{BarStart(period_, time), price, price, price, price, quantity,
                      with_average ? price : 0};
        // AppendBar fails only at kMaxBars; the trade is then dropped.
        if (!s.AppendBar(bar))
            return -1;
        // The sums restart with the new bar so the mean covers only its own trades.
        s.PriceSum = with_average ? price : 0;
        s.PriceCount = with_average ? 1 : 0;
    }
    const std::size_t last = s.Count() - 1;
    s.UpdateExtremes(s.H[last], s.L[last], s.V[last]);
    if (quantity != 0)
        s.AllVolumesZero = false;
    s.RefreshLastValues();
    return static_cast<int>(last);
}

int TMyDataCollection::AddBar(TMyDataSet& s, double volume, double average, double close,
                              double low, double high, double open, double time) {
    // The bar goes through AddTrade with its open and volume, so a bar inside the current one adds
    // its volume to it and otherwise opens a new bar; its high, low, close and average are then
    // laid over the result.
    const int i = AddTrade(s, false, volume, open, time);
    if (i < 0)
        return i;
    const auto k = static_cast<std::size_t>(i);
    // Widening rather than replacing keeps the range of a merged bar; close and average take the
    // incoming bar's values.
    s.H.Set(k, std::max(s.H[k], high));
    s.L.Set(k, std::min(s.L[k], low));
    s.C.Set(k, close);
    s.Y.Set(k, average);
    s.UpdateExtremes(high, low, s.V[k]);
    s.RefreshLastValues();
    return i;
}

void TMyDataCollection::Reaggregate(TMyDataSet& s) {
    const std::size_t n = s.Count();
    std::size_t kept = 0;
    double merged_y = 0; // sum of the Y values merged into the kept bar
    double merged_count = 0;
    // Bars other than the last are rewritten, so holders following the columns must start again.
    ++s.Rewrites;
    double* const X = s.X.MutableData();
    double* const O = s.O.MutableData();
    double* const H = s.H.MutableData();
    double* const L = s.L.MutableData();
    double* const C = s.C.MutableData();
    double* const Y = s.Y.MutableData();
    double* const V = s.V.MutableData();
    double* const XIndex = s.XIndex.MutableData();
    for (std::size_t i = 0; i < n; ++i) {
        // Compacts in place: k never exceeds i, so each write lands on a slot already read. X[kept
        // - 1] already holds the bucketed start of the bar being built, which StartsNewBar
        // compares the next time with.
        if (kept == 0 || StartsNewBar(period_, X[kept - 1], X[i], user_days_)) {
            const std::size_t k = kept++;
            X[k] = BarStart(period_, X[i]);
            O[k] = O[i];
            H[k] = H[i];
            L[k] = L[i];
            C[k] = C[i];
            Y[k] = Y[i];
            V[k] = V[i];
            XIndex[k] = static_cast<double>(k);
            merged_y = Y[i];
            merged_count = 1;
        } else {
            const std::size_t k = kept - 1;
            V[k] += V[i];
            H[k] = std::max(H[k], H[i]);
            L[k] = std::min(L[k], L[i]);
            C[k] = C[i];
            // The mean over every merged bar, not a running pairwise average.
            merged_y += Y[i];
            merged_count += 1;
            // E.g. Y values 10, 11 and 15 merge to 12, where averaging pairwise would give 12.75.
            Y[k] = merged_y / merged_count;
        }
    }
    // On an empty set kept stays 0 and the sums below are 0.
    s.Truncate(kept);
    s.Period = period_;
    // The live bar's average continues from the merged bars' mean.
    s.PriceSum = merged_y;
    s.PriceCount = merged_count;
    s.RefreshExtremes();
    s.Reaggregate = false;
}

void TMyDataCollection::RebuildTimeline() {
    timeline_.clear();
    // With one set or none there is no merged axis: each bar's XIndex is its own position and
    // Times reads the set's X directly.
    if (sets_.size() < 2) {
        for (auto& [code, s] : sets_)
            for (std::size_t i = 0; i < s->Count(); ++i)
                s->XIndex.Set(i, static_cast<double>(i));
        return;
    }
    for (auto& [code, s] : sets_)
        timeline_.insert(timeline_.end(), s->X.begin(), s->X.end());
    // Exact duplicates are removed; times differing by any amount stay separate points.
    std::sort(timeline_.begin(), timeline_.end());
    timeline_.erase(std::unique(timeline_.begin(), timeline_.end()), timeline_.end());
    for (auto& [code, s] : sets_) {
        std::size_t j = 0;
        for (std::size_t i = 0; i < s->Count(); ++i) {
            // j only moves forward, relying on each set's X being ascending, and stops at X[i]
            // itself. E.g. A at {1,3} and B at {2,3} give timeline {1,2,3}, A's XIndex {0,2} and
            // B's {1,2}.
            while (j < timeline_.size() && timeline_[j] < s->X[i])
                ++j;
            s->XIndex.Set(i, static_cast<double>(j));
        }
    }
}

// The span points into timeline_ or a set's column and is valid only until either changes.
std::span<const double> TMyDataCollection::Times() const {
    if (sets_.size() >= 2)
        return timeline_;
    if (sets_.size() == 1)
        return sets_.begin()->second->X;
    return {};
}

std::size_t TMyDataCollection::PointCount() const {
    return Times().size();
}

double TMyDataCollection::IndexToDate(double index) const {
    const auto& t = Times();
    if (t.empty() || !std::isfinite(index))
        return 0;
    // Truncates toward zero, then clamps: with 10 points 2.7 gives t[2], -3 gives t[0] and 99
    // gives t[9].
    long long i = static_cast<long long>(index);
    i = std::clamp<long long>(i, 0, static_cast<long long>(t.size()) - 1);
    return t[static_cast<std::size_t>(i)];
}

int TMyDataCollection::DateToIndex(double date) const {
    const auto& t = Times();
    // The negated comparisons also reject NaN.
    if (t.empty() || !(date >= t.front()) || !(date <= t.back()))
        return -1;
    // Since date is at most t.back(), hi is always a valid index.
    const auto it = std::lower_bound(t.begin(), t.end(), date);
    const auto hi = static_cast<std::size_t>(it - t.begin());
    if (t[hi] == date || hi == 0)
        return static_cast<int>(hi);
    // Picks the nearer neighbour, the earlier on a tie: with t = {1, 2, 4}, date 3 lies 1 from
    // both and gives 1.
    return (date - t[hi - 1] <= t[hi] - date) ? static_cast<int>(hi - 1) : static_cast<int>(hi);
}

std::string TMyDataCollection::Label(double index) {
    const auto& t = Times();
    const std::string_view df = DateFormat();
    const std::string_view tf = TimeFormat();
    if (t.empty() || !std::isfinite(index) || index < 0)
        return std::string(df.size() + (tf.empty() ? 0 : tf.size() + 1), ' ');
    std::string prefix;
    // Past the last point the label shows the last time behind a ">" marker.
    if (index > static_cast<double>(t.size() - 1)) {
        prefix = ">\xA0\xA0"; // two non-breaking spaces (cp1252)
        index = static_cast<double>(t.size() - 1);
    }
    const double when = IndexToDate(index);
    if (tf.empty())
        return prefix + FormatOleDate(when, df);
    // Same half-millisecond rounding as FormatOleDate, so this day matches the date printed.
    const long long day = static_cast<long long>(std::floor(when + 0.5 / 86400000.0));
    std::string text = prefix + FormatOleDate(when, tf);
    // The date goes on a second line only when the day differs from the previous label's; without
    // ResetLabels the first label of a pass may lack it. E.g. two hours of one day show the date
    // only under the first.
    if (day != last_label_day_)
        text += "\n" + FormatOleDate(when, df);
    last_label_day_ = day;
    return text;
}

} // namespace velq
