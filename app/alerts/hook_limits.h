#pragma once
// How often the user's program may run when alerts fire: token buckets per minute, overall
// and per alert, on a clock the caller gives (milliseconds, monotonic).
#include <cstdint>
#include <map>
#include <string>

namespace velq {

class TokenBucket {
public:
    explicit TokenBucket(int per_minute = 1);
    // Takes one token when there is one.
    bool Available(std::int64_t now_ms);
    void Take() { tokens_ -= 1; }

private:
    double capacity_;
    double tokens_;
    std::int64_t last_ms_ = 0;
    bool started_ = false;
};

class HookLimits {
public:
    enum class Verdict { Run, OverallLimit, AlertLimit };

    HookLimits(int overall_per_minute = 6, int per_alert_per_minute = 2)
        : per_alert_per_minute_(per_alert_per_minute), overall_(overall_per_minute) {}

    // A token from both buckets, or which limit stopped the run (nothing is taken then).
    Verdict Take(const std::string& alert_key, std::int64_t now_ms);

private:
    int per_alert_per_minute_;
    TokenBucket overall_;
    std::map<std::string, TokenBucket> per_alert_;
};

} // namespace velq
