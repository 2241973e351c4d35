#pragma once
// How long a posted event waits for the GUI thread while a benchmark keeps it busy.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <vector>

namespace velq {

// Posted events record how long they waited for the GUI thread.
class LatencyProbe final : public QObject {
public:
    static constexpr QEvent::Type kType = QEvent::User;
    struct Stamped : QEvent {
        explicit Stamped(qint64 at) : QEvent(kType), posted(at) {}
        qint64 posted;
    };
    explicit LatencyProbe(const QElapsedTimer& clock) : clock_(clock) {}
    void Post() { QCoreApplication::postEvent(this, new Stamped(clock_.nsecsElapsed())); }
    bool event(QEvent* e) override {
        if (e->type() != kType)
            return QObject::event(e);
        delays.push_back(clock_.nsecsElapsed() - static_cast<Stamped*>(e)->posted);
        return true;
    }
    double P99Ms() {
        if (delays.empty())
            return 0;
        std::sort(delays.begin(), delays.end());
        return static_cast<double>(delays[(delays.size() * 99) / 100]) / 1e6;
    }
    std::vector<qint64> delays;

private:
    const QElapsedTimer& clock_;
};

} // namespace velq
