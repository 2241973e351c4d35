#pragma once
// Conversions between a study parameter's stored text and its value, by parameter type.
#include "plugin-contract/velq_study_abi.h"

#include <cstdint>
#include <optional>

namespace velq {

bool IsIntegerParam(const TRegParam& param); // types 0, 3, 4, 5, 9
bool IsRealParam(const TRegParam& param);    // types 1, 6, 7, 8
bool IsTextParam(const TRegParam& param);    // types 2, 10

// The value of an integer- or real-valued parameter; nullopt for other types.
// Integer text that is not a number reads as 1 for type 0 and as 0 otherwise; a flag
// also accepts "True"/"False".
std::optional<double> ParamNumber(const TRegParam& param);
// Integer-valued types as stored, real-valued types rounded to the nearest integer and
// kept inside the 32-bit range; 0 for anything else.
std::int32_t ParamInteger(const TRegParam& param);

} // namespace velq
