/*
 * Pure rules for the banner: the address to load, panel height, the growing reload wait for
 * incomplete pages, and parsing the ticker's instrument text.
 */
#include "ticker/banner_rules.h"

#include "web/hand_back.h"

#include <algorithm>

namespace velq {

const std::string& BannerPageAddress(const BannerAddresses& a, bool show_ticker) {
    return ShowsTicker(a, show_ticker) ? a.ticker : a.banner;
}

bool ShowsTicker(const BannerAddresses& a, bool show_ticker) {
    return show_ticker && !a.ticker.empty();
}

int BannerHeight(double logical_dpi) {
    return logical_dpi > 96.0 ? 72 : 73;
}

std::optional<std::chrono::milliseconds> BannerRecheck::Loaded(bool complete) {
    if (complete) {
        next_ = kFirst;
        return std::nullopt;
    }
    const auto wait = next_;
    // Waits run 10, 20, 40, 80, 160 s, then 320 is capped to 300 s; each call returns the wait
    // from before the doubling.
    next_ = std::min(next_ * 2, kMost);
    return wait;
}

std::optional<TickerInstrument> ReadTrick(std::string_view text) {
    auto ref = ReadInstrumentText(text);
    if (!ref)
        return std::nullopt;
    return TickerInstrument{std::move(ref->code), std::move(ref->description)};
}

} // namespace velq
