#pragma once
// The charts' side of the service line: sends chart-data requests and close notices, takes
// the answer lines from the dispatcher, routes them by chart handle and runs each chart's
// data timer (333 ms after the last block, 15 s while more are due). QtCore only.
#include "charts/history/chart_histories.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

namespace velq {

class TDispatcher;

class ChartDataLink : public QObject {
    Q_OBJECT
public:
    // send: hands a line to the session (false when not logged in or it failed).
    using SendFn = std::function<bool(std::string_view line)>;
    // today: the current local time as an OLE date.
    using ClockFn = std::function<double()>;
    // Called when a chart's data timer fires and all its histories are complete.
    using ReadyFn = std::function<void(bool periods_matched)>;

    ChartDataLink(TDispatcher& dispatcher, SendFn send, ClockFn clock, QObject* parent = nullptr);
    ~ChartDataLink() override;

    void Register(ChartHistories& chart, ReadyFn ready);
    // Also sends the close notice.
    void Unregister(ChartHistories& chart);

    // Requests (or re-buckets) the data of one security; true when a request went out.
    bool RequestData(ChartHistories& chart, std::string_view code, bool force);

    // Live inputs for every registered chart (fields that the record carried).
    void LiveTrade(std::string_view code, const double* price, const double* quantity,
                   const double* time);

    // A copy of each line sent for the reception monitor ("Errore: Richiesta dati grafico"
    // when sending failed).
    std::function<void(const std::string&)> monitor;

    std::size_t ChartCount() const { return charts_.size(); }
    // Lines received for charts that are not open (dropped).
    std::size_t DroppedLines() const { return dropped_; }

private:
    struct Entry {
        ChartHistories* chart = nullptr;
        ReadyFn ready;
        std::unique_ptr<QTimer> timer;
    };
    void OnLine(std::string_view line, bool& handled);

    TDispatcher& dispatcher_;
    SendFn send_;
    ClockFn clock_;
    int subscription_ = 0;
    std::map<long long, Entry> charts_;
    std::size_t dropped_ = 0;
};

} // namespace velq
