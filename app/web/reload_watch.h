#pragma once
// When a service page reloads itself from its home address. Time comes in from the owner
// (milliseconds of a steady clock), so the rules run on a fake clock in tests.
//
// Window: a page that carries the marker element ("QVTrick") is left alone. Otherwise, after
// its document completes or fails, a 60 s period starts; when it ends, a page that started a
// navigation during the period gets one more period, any other page goes home. A failed load
// counts as no navigation.
// Tab: only a failed load starts the period, and its end always goes home.
#include <optional>

namespace velq {

class ReloadWatch {
public:
    enum class Mode { Window, Tab };
    enum class Action { None, ReloadHome };
    static constexpr long long kPeriodMs = 60000;

    explicit ReloadWatch(Mode mode, long long period_ms = kPeriodMs)
        : mode_(mode), period_ms_(period_ms) {}

    // A top-level navigation started for the address of the document shown.
    void NavigationStarted() { navigation_pending_ = true; }
    // The top-level document completed (ok) or failed.
    void LoadFinished(bool ok, bool has_marker, long long now_ms);
    // The owner's timer: returns what to do when the period has ended by `now_ms`.
    Action Poll(long long now_ms);

    std::optional<long long> Deadline() const { return deadline_; }
    bool HasMarker() const { return has_marker_; }
    bool NavigationPending() const { return navigation_pending_; }

private:
    Mode mode_;
    long long period_ms_;
    std::optional<long long> deadline_;
    bool navigation_pending_ = true;
    bool has_marker_ = false;
};

} // namespace velq
