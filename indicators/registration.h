#pragma once
// Registration records of the library's study types.
#include "plugin-contract/velq_study_abi.h"

#include <cstdint>

namespace velq::ind {

// Number of registration indexes the library tells the host to try (one more than it
// fills: index 34 answers false).
constexpr std::int32_t kIndexCount = 35;

// Fills the record of type index (0..33) and returns true; false, writing nothing, for any
// other index.
bool RegisterStudy(std::int32_t index, TRegStudio& record);

void RegisterVROC(TRegStudio& record);
void RegisterMassIndex(TRegStudio& record);
void RegisterMFI(TRegStudio& record);
void RegisterTRIX(TRegStudio& record);
void RegisterTickDistribution(TRegStudio& record);

} // namespace velq::ind
