#pragma once
// The four drawing tools the library registers: codes, lines, parameters, entry points.
#include "plugin-contract/velq_study_abi.h"

#include <cstdint>

namespace velq::draw {

inline constexpr std::int32_t kToolCount = 4;

// Fills the interactive area (and the record its Base points to) for tool `index`;
// false for an index without a tool or an area without a record.
bool RegisterTool(std::int32_t index, TRegInteractive& area);

} // namespace velq::draw
