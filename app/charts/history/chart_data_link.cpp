/*
 * Connects chart histories to the service line. The constructor subscribes to the dispatcher's
 * "charts" lines. Register keeps each chart with its ready callback and a single-shot timer, keyed
 * by handle. RequestData sends the line the chart prepares. OnLine hands each parsed answer to its
 * chart and restarts that chart's timer at an END. When the timer fires and every history of the
 * chart is complete, the ready callback learns whether the periods matched.
 */
#include "charts/history/chart_data_link.h"

#include "service/dispatcher.h"

namespace velq {

ChartDataLink::ChartDataLink(TDispatcher& dispatcher, SendFn send, ClockFn clock, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher), send_(std::move(send)), clock_(std::move(clock)) {
    // The subscription id is kept only so the destructor can unsubscribe.
    subscription_ =
        dispatcher_.Subscribe("charts", [this](int, std::string_view line, bool& handled, int) {
            OnLine(line, handled);
        });
}

ChartDataLink::~ChartDataLink() {
    dispatcher_.Unsubscribe(subscription_);
}

void ChartDataLink::Register(ChartHistories& chart, ReadyFn ready) {
    // Registering a handle a second time replaces its entry, and the old timer goes with it.
    Entry& e = charts_[chart.Handle()];
    e.chart = &chart;
    e.ready = std::move(ready);
    e.timer = std::make_unique<QTimer>();
    e.timer->setSingleShot(true);
    const long long handle = chart.Handle();
    // The timer captures the handle rather than the entry and looks the chart up again when it
    // fires.
    connect(e.timer.get(), &QTimer::timeout, this, [this, handle] {
        auto it = charts_.find(handle);
        if (it == charts_.end())
            return;
        if (it->second.chart->AllComplete() && it->second.ready)
            it->second.ready(it->second.chart->PeriodsMatched());
    });
}

void ChartDataLink::Unregister(ChartHistories& chart) {
    // Only a chart that was registered sends a close notice.
    if (charts_.erase(chart.Handle()) == 0)
        return;
    const std::string line = BuildHistoryClose(chart.Handle());
    if (send_ && send_(line) && monitor)
        monitor(line);
}

bool ChartDataLink::RequestData(ChartHistories& chart, std::string_view code, bool force) {
    const auto line = chart.PrepareRequest(code, force);
    if (!line) {
        // Re-bucketed locally (or an unusable code): the chart is ready at once.
        auto it = charts_.find(chart.Handle());
        if (it != charts_.end() && it->second.timer)
            it->second.timer->start(0);
        return false;
    }
    const bool sent = send_ && send_(*line);
    // An unsent request leaves the history Complete, so AllComplete never waits for an answer that
    // cannot come.
    chart.RequestSent(code, sent);
    if (monitor)
        monitor(sent ? *line : std::string("Errore: Richiesta dati grafico"));
    return sent;
}

void ChartDataLink::LiveTrade(std::string_view code, const double* price, const double* quantity,
                              const double* time) {
    const double today = clock_ ? clock_() : 0;
    // Every chart gets the record; a chart that does not hold the code ignores it, because the
    // setters and AppendPending look the code up first.
    for (auto& [handle, e] : charts_) {
        ChartHistories& c = *e.chart;
        if (price)
            c.SetPendingPrice(code, *price);
        if (quantity)
            c.SetPendingQuantity(code, *quantity);
        if (time)
            c.SetPendingTime(code, *time);
        c.AppendPending(code, today);
    }
}

void ChartDataLink::OnLine(std::string_view line, bool& handled) {
    // Cheap filter before parsing: answer lines start with G or g and have at least 8 characters.
    if (line.size() < 8 || (line[0] != 'G' && line[0] != 'g'))
        return;
    const auto parsed = ParseHistoryLine(line);
    if (!parsed)
        return;
    // A line that parses is claimed even when its chart is gone; it is then only counted as
    // dropped.
    handled = true;
    auto it = charts_.find(parsed->handle);
    if (it == charts_.end()) {
        ++dropped_;
        return;
    }
    const HistoryEffect effect = it->second.chart->Apply(*parsed, clock_ ? clock_() : 0);
    if (effect.ended)
        it->second.timer->start(effect.timer_ms);
}

} // namespace velq
