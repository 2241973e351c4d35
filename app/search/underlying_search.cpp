/*
 * Maps menu kinds to search-frame fields, and runs the wait for the frame as a small state machine
 * stepped by the caller's timer.
 */
#include "search/underlying_search.h"

#include "base/ascii.h"

namespace velq {

int OptionsSearchKind(std::string_view code) {
    return StartsWithNoCase(code, "CB") ? 2 : 3;
}

std::string_view UnderlyingInputId(int kind) {
    switch (kind) {
    case 2:
        return "IndiciIsinSottostante";
    case 3:
        return "StocksIsinSottostante";
    case 4:
        return "CwIsinSottostante";
    case 5:
        return "FuturesIsinSottostante";
    default:
        return {};
    }
}

UnderlyingSearch::Step UnderlyingSearch::Start(int kind, std::string isin, bool elements_known) {
    kind_ = kind;
    isin_ = std::move(isin);
    tries_ = 0;
    // Elements already known run at once and leave nothing pending.
    pending_ = !elements_known;
    return elements_known ? Step::Run : Step::Wait;
}

UnderlyingSearch::Step UnderlyingSearch::Tick(bool elements_known) {
    if (!pending_)
        return Step::Idle;
    if (elements_known) {
        pending_ = false;
        return Step::Run;
    }
    // After Start, ticks one to three return Wait, and a fourth tick without elements drops the
    // search.
    if (tries_ < kMaxRetries) {
        ++tries_;
        return Step::Wait;
    }
    pending_ = false;
    return Step::Dropped;
}

} // namespace velq
