#pragma once
// The older binary scenario form (".sce"), read only: 32-bit little-endian lengths and
// integers, one-byte booleans, records until an unknown tag. Every length is checked against
// what is left, so a damaged file ends the read instead of running past it. Strings are cp1252
// and come out as UTF-8 in the same elements a ".scx" gives.
#include "scenarios/scenario_doc.h"

#include <string>
#include <string_view>

namespace velq {

inline constexpr const char* kLegacyScenarioHeader = "Velquote Scenario:1.0\x1A";

// False (and `error`) when the header or the fixed part is missing or damaged; records that
// are cut short end the list.
bool ReadLegacyScenario(std::string_view bytes, ScenarioDoc& doc, std::string* error);

} // namespace velq
