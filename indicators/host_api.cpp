/*
 * Bulk reads and appends make one call to the host's bulk slot when the table has it, and one call
 * per point otherwise.
 */
#include "indicators/host_api.h"

namespace velq::ind {

bool HostApi::Values(std::int32_t slot, const char* field, std::int32_t first, std::int32_t count,
                     std::vector<double>& out) const {
    // A count of zero or less empties out and succeeds.
    out.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count <= 0)
        return true;
    // The bulk path succeeds only when the host handles every point asked for; the per-point loop
    // cannot see host errors and reports success.
    if (HasBulk())
        return t_->GetValues.fn(t_->GetValues.context, h_, slot, field, first, count, out.data()) ==
               count;
    for (std::int32_t i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = GetValue(slot, field, first + i);
    return true;
}

bool HostApi::AppendXY(std::int32_t slot, const double* x, const double* y,
                       std::int32_t count) const {
    if (count <= 0)
        return true;
    if (HasBulk())
        return t_->AddXYValues.fn(t_->AddXYValues.context, h_, slot, x, y, count) == count;
    for (std::int32_t i = 0; i < count; ++i)
        AddXYValue(slot, x[i], y[i]);
    return true;
}

} // namespace velq::ind
