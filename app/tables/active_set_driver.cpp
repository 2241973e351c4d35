/*
 * Adapts the pure active-set builder to a live connection: each cycle gathers the code sources,
 * lets BuildActiveSet update the kept state, sends the returned lines in order through the port
 * and signals how many codes were rejected.
 */
#include "tables/active_set_driver.h"

namespace velq {

ActiveSetDriver::ActiveSetDriver(TableServicePort& port, QObject* parent)
    : QObject(parent), port_(port) {}

void ActiveSetDriver::Reset() {
    state_ = ActiveSetState{};
    state_.force_reset = true;
}

int ActiveSetDriver::AggiornaActiveSet(bool full, bool push) {
    ActiveSetInputs in;
    in.full = full;
    in.push = push;
    in.pull_mode = pull_mode_;
    in.views_visible = views_visible_;
    // An unset source leaves its list empty.
    if (visible_)
        in.visible_codes = visible_();
    if (watched_)
        in.watched_codes = watched_();
    if (depth_)
        in.depth_codes = depth_();
    const ActiveSetCycle cycle = BuildActiveSet(in, state_);
    for (const std::string& line : cycle.lines)
        port_.SendLine(line);
    if (!cycle.rejected.empty())
        emit codesRejected(static_cast<int>(cycle.rejected.size()));
    return cycle.count;
}

} // namespace velq
