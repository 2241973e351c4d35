/*
 * Runs the reload timer's rules. LoadFinished sets or clears the deadline from the load result,
 * the marker and the mode, and Poll turns an expired deadline into an action, granting one extra
 * period after a seen navigation.
 */
#include "web/reload_watch.h"

namespace velq {

void ReloadWatch::LoadFinished(bool ok, bool has_marker, long long now_ms) {
    has_marker_ = ok && has_marker;
    // A failed load starts a period in both modes and forgets any pending navigation.
    if (!ok) {
        navigation_pending_ = false;
        deadline_ = now_ms + period_ms_;
        return;
    }
    if (mode_ == Mode::Tab || has_marker_) {
        deadline_.reset();
        return;
    }
    deadline_ = now_ms + period_ms_;
}

ReloadWatch::Action ReloadWatch::Poll(long long now_ms) {
    if (!deadline_ || now_ms < *deadline_)
        return Action::None;
    // The deadline is cleared before deciding, so each expiry gives at most one action.
    deadline_.reset();
    if (mode_ == Mode::Tab)
        return Action::ReloadHome;
    if (has_marker_)
        return Action::None;
    if (navigation_pending_) {
        navigation_pending_ = false;
        deadline_ = now_ms + period_ms_;
        return Action::None;
    }
    return Action::ReloadHome;
}

} // namespace velq
