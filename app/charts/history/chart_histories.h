#pragma once
// The histories of one chart and what drives them: the chart-data requests, the answers
// collected in a receiving collection and merged at their END line, the live trades of the
// quote feed and the switch to another period (locally re-bucketed when possible).
#include "charts/history/data_collection.h"
#include "charts/history/history_codec.h"

#include <optional>
#include <string>
#include <string_view>

namespace velq {

struct ChartRanges {
    double intraday_from = 0, intraday_to = 0; // OLE dates
    double daily_from = 0, daily_to = 0;
};

// What an answer line did.
struct HistoryEffect {
    bool handled = false; // the line was for this chart
    bool ended = false;   // an END line: (re)start the data timer with timer_ms
    bool last = false;
    int timer_ms = 0;
};

class ChartHistories {
public:
    explicit ChartHistories(long long handle) : handle_(handle) {}

    long long Handle() const { return handle_; }
    TMyDataCollection& Main() { return main_; }
    const TMyDataCollection& Main() const { return main_; }
    ChartRanges ranges;

    // Switches the period; histories that the new period can be built from are marked for
    // local re-aggregation.
    void SetPeriod(int period, int user_minutes = 0);
    int Period() const { return main_.Period(); }

    // Prepares the data of a security: the request line to send, or nullopt when the data
    // were re-bucketed locally (or the code is unsafe). force: the user asked for fresh data.
    std::optional<std::string> PrepareRequest(std::string_view code, bool force);
    // Tells the history whether its request went out (Complete = not sent).
    void RequestSent(std::string_view code, bool sent);

    HistoryEffect Apply(const HistoryLine& line, double today);
    // Did the last BEGIN announce the chart's period?
    bool PeriodsMatched() const { return periods_matched_; }
    // Every security's history has its LAST block.
    bool AllComplete() const;

    // Live inputs of the quote decoder.
    void SetPendingPrice(std::string_view code, double price);
    void SetPendingQuantity(std::string_view code, double quantity);
    void SetPendingTime(std::string_view code, double time);
    // Appends the pending trade; true when a bar changed.
    bool AppendPending(std::string_view code, double today);

    // Codes whose histories changed since the last call (clears the marks).
    std::vector<std::string> TakeChanged();

private:
    void Merge(TMyDataSet& received);

    long long handle_;
    TMyDataCollection main_;
    TMyDataCollection receiving_;
    bool periods_matched_ = true;
};

} // namespace velq
