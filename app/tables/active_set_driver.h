#pragma once
// Drives the active set: each cycle (the session's 2 s upkeep tick) gathers the codes on
// screen and watched, builds the difference against what the service pushes now and sends
// it. The first cycle of a connection, and the one after the service asks
// (RESEND-CURRENT-ACTIVESET), is a full reset.
#include "tables/active_set.h"
#include "tables/table_service_port.h"

#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace velq {

class ActiveSetDriver final : public QObject {
    Q_OBJECT
public:
    using CodeSource = std::function<std::vector<std::string>()>;

    explicit ActiveSetDriver(TableServicePort& port, QObject* parent = nullptr);

    // Codes of the visible grid rows (main grid and detached windows).
    void SetVisibleSource(CodeSource source) { visible_ = std::move(source); }
    // Codes other consumers watch (alerts, charts, portfolio, ...).
    void SetWatchedSource(CodeSource source) { watched_ = std::move(source); }
    // Codes of the active market-depth windows (subscribed with their book).
    void SetDepthSource(CodeSource source) { depth_ = std::move(source); }
    void SetPullMode(bool pull) { pull_mode_ = pull; }
    // False while the application is minimized.
    void SetViewsVisible(bool visible) { views_visible_ = visible; }

    // A new connection: the service knows no set, so the next cycle is full.
    void Reset();

    // The next cycle is a full reset.
    void ForceReset() { state_.force_reset = true; }
    // One cycle now; the size of the new set, 0 when nothing was sent.
    int AggiornaActiveSet(bool full, bool push = true);

    const ActiveSetState& State() const { return state_; }

signals:
    void codesRejected(int count);

private:
    TableServicePort& port_;
    CodeSource visible_;
    CodeSource watched_;
    CodeSource depth_;
    bool pull_mode_ = false;
    bool views_visible_ = true;
    ActiveSetState state_;
};

} // namespace velq
