/*
 * Creates horizontal-line studies through the host: one per call, or an upper and lower pair added
 * only while the caller's full flag is nonzero.
 */
#include "indicators/reference_lines.h"

namespace velq::ind {

void AddReferenceLine(const HostApi& host, const ReferenceLine& line) {
    const VelqStudyHandle h = host.CreateLinkedStudio("HLN", line.color);
    if (h == VELQ_NULL_STUDY)
        return;
    host.SetParamPCharOf(h, "Descr", line.description);
    host.SetParamDoubleOf(h, "Valore", line.value);
    host.ActivateStudio(h);
}

void AddReferenceLinesOnce(const HostApi& host, std::uint8_t& full, const ReferenceLine& upper,
                           const ReferenceLine& lower) {
    if (!full)
        return;
    // The flag is cleared before adding, so the pair is added at most once per time it is set.
    full = 0;
    AddReferenceLine(host, upper);
    AddReferenceLine(host, lower);
}

} // namespace velq::ind
