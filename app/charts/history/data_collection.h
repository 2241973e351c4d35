#pragma once
// TMyDataCollection: the histories of one chart, keyed by instrument code, in the chart's
// period; bucketing of trades and bars, local re-aggregation, the merged timeline of a
// compact axis and the axis labels of a point.
#include "charts/history/data_set.h"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

class TMyDataCollection {
public:
    // Histories one chart may hold: codes from outside cannot grow the list without limit.
    static constexpr std::size_t kMaxSets = 64;

    int Period() const { return period_; }
    double BarLength() const { return bar_length_; }
    std::string_view DateFormat() const;
    std::string_view TimeFormat() const;
    // Sets the period and the user-defined length (minutes; 0 = one minute).
    void SetPeriod(int period, int user_minutes = 0);

    bool Aggregating = false;
    bool Mismatch = false;

    TMyDataSet* FindSet(std::string_view code);
    const TMyDataSet* FindSet(std::string_view code) const;
    // Finds or creates; nullptr when the collection is full or the code is empty.
    TMyDataSet* Add(std::string_view code);
    bool Remove(std::string_view code);
    void Clear();
    std::size_t Count() const { return sets_.size(); }
    // Sorted by code.
    std::vector<TMyDataSet*> Sets();

    // Index of the bar written, -1 on failure.
    int AddTrade(std::string_view code, bool with_average, double quantity, double price,
                 double time);
    int AddBar(std::string_view code, double volume, double average, double close, double low,
               double high, double open, double time);
    int AddTrade(TMyDataSet& set, bool with_average, double quantity, double price, double time);
    int AddBar(TMyDataSet& set, double volume, double average, double close, double low,
               double high, double open, double time);

    double BarStartOf(double time) const;

    // Re-buckets a history held in a finer period into this collection's period.
    void Reaggregate(TMyDataSet& set);

    // Compact axis: the merged bar times of two or more histories; XIndex of each bar.
    void RebuildTimeline();
    const std::vector<double>& Timeline() const { return timeline_; }
    std::size_t PointCount() const;
    double IndexToDate(double index) const;
    // Nearest index (the earlier on a tie); -1 outside the range.
    int DateToIndex(double date) const;
    // Axis label of a point; ResetLabels() before a pass over the axis.
    std::string Label(double index);
    void ResetLabels() { last_label_day_ = -1; }

private:
    std::span<const double> Times() const;

    std::map<std::string, std::unique_ptr<TMyDataSet>, std::less<>> sets_;
    int period_ = 2;
    double bar_length_ = 1.0 / 1440;
    double user_days_ = 0;
    std::vector<double> timeline_;
    long long last_label_day_ = -1;
};

// "dd/mm/yy", "hh:nn", "mmm yy", "yyyy" and the like (Italian month names).
std::string FormatOleDate(double ole, std::string_view format);

} // namespace velq
