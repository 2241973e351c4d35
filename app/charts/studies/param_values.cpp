/*
 * Reads a parameter's stored text as a number chosen by its type. ParamNumber sorts types with the
 * three predicates, parses integer types and clamps them to the 32-bit range, and parses real
 * types as doubles. ParamInteger rounds that number and clamps it again. Text types have no
 * number.
 */
#include "charts/studies/param_values.h"

#include "base/ascii.h"
#include "base/numbers.h"
#include "charts/studies/fixed_text.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace velq {
namespace {

// NaN gives 0 and values at or past the limits saturate, for example 3e9 gives 2147483647;
// anything else is truncated toward zero.
std::int32_t ClampToInt32(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

} // namespace

bool IsIntegerParam(const TRegParam& p) {
    return p.ParamType == VELQ_PARAM_INTEGER || p.ParamType == VELQ_PARAM_SOURCE ||
           p.ParamType == VELQ_PARAM_CHOICE || p.ParamType == VELQ_PARAM_RESERVED_INT ||
           p.ParamType == VELQ_PARAM_FLAG;
}

bool IsRealParam(const TRegParam& p) {
    return p.ParamType == VELQ_PARAM_REAL || p.ParamType == VELQ_PARAM_RESERVED_REAL6 ||
           p.ParamType == VELQ_PARAM_RESERVED_REAL7 || p.ParamType == VELQ_PARAM_DATE;
}

bool IsTextParam(const TRegParam& p) {
    return p.ParamType == VELQ_PARAM_TEXT || p.ParamType == VELQ_PARAM_VALUE_LINK;
}

std::optional<double> ParamNumber(const TRegParam& param) {
    // BoundedText lets a Value array with no zero byte read up to its end.
    const std::string_view text = BoundedText(param.Value);
    if (IsIntegerParam(param)) {
        if (auto v = ParseInt(text))
            return static_cast<double>(ClampToInt32(static_cast<double>(*v)));
        if (param.ParamType == VELQ_PARAM_FLAG) {
            // "true" in any letter case reads as 1, and any other text as 0.
            if (EqualsNoCase(text, "true"))
                return 1.0;
            return 0.0;
        }
        return param.ParamType == VELQ_PARAM_INTEGER ? 1.0 : 0.0;
    }
    if (IsRealParam(param))
        return ParseDouble(text).value_or(0.0);
    return std::nullopt;
}

std::int32_t ParamInteger(const TRegParam& param) {
    const auto v = ParamNumber(param);
    if (!v)
        return 0;
    // std::round sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return ClampToInt32(std::round(*v));
}

} // namespace velq
