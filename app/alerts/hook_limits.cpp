/*
 * Token buckets refill linearly with elapsed time; a run takes from the overall bucket and the
 * alert's own together.
 */
#include "alerts/hook_limits.h"

#include <algorithm>

namespace velq {

TokenBucket::TokenBucket(int per_minute)
    : capacity_(std::max(per_minute, 0)), tokens_(std::max(per_minute, 0)) {}

bool TokenBucket::Available(std::int64_t now_ms) {
    if (started_ && now_ms > last_ms_)
        tokens_ = std::min(capacity_,
                           tokens_ + capacity_ * static_cast<double>(now_ms - last_ms_) / 60000.0);
    started_ = true;
    last_ms_ = std::max(last_ms_, now_ms);
    return tokens_ >= 1.0 - 1e-9;
}

HookLimits::Verdict HookLimits::Take(const std::string& alert_key, std::int64_t now_ms) {
    // Both buckets refill before either is checked, and nothing is taken unless both allow; a new
    // key gets a full bucket.
    auto it = per_alert_.try_emplace(alert_key, per_alert_per_minute_).first;
    const bool overall = overall_.Available(now_ms);
    const bool mine = it->second.Available(now_ms);
    if (!overall)
        return Verdict::OverallLimit;
    if (!mine)
        return Verdict::AlertLimit;
    overall_.Take();
    it->second.Take();
    return Verdict::Run;
}

} // namespace velq
