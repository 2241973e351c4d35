#pragma once
// Headline lines velqsim sends to clients that asked for them ("HN <channels>"): a headline
// about an instrument names it by its ISIN in braces; title and link are invented.
#include "calendar.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velq::sim {

// "HN I|id1|id2|yyyymmddhhnnss|b64({isin})|b64(link)|b64(title)".
std::string HeadlineAdded(std::int64_t id1, std::int64_t id2, const CivilTime& time,
                          std::string_view isin, std::string_view title);
// "HN D|id1|id2".
std::string HeadlineRemoved(std::int64_t id1, std::int64_t id2);
// An Italian title about the company `name`, chosen by `pick`.
std::string InventedTitle(std::string_view name, std::uint64_t pick);

} // namespace velq::sim
