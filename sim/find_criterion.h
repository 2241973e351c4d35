#pragma once
// The market criteria velqsim understands, shared by the IFIND3 answer and the web role's
// auto-selection page: ';'-separated KEY=VALUE terms that must all hold: MKT (market prefix),
// GRP (market group), NAT (nature), SEG (segment), TXT (text in the code or the name). An
// unknown key matches nothing; an empty criterion matches nothing.
#include "universe.h"

#include <cstddef>
#include <string_view>

namespace velq::sim {

bool MatchesCriterion(const Universe& universe, const Instrument& instrument,
                      std::string_view criterion);
std::size_t CountMatching(const Universe& universe, std::string_view criterion);

} // namespace velq::sim
