#pragma once
// The two dotted horizontal lines that some oscillators draw on their own axis.
#include "indicators/host_api.h"

#include <cstdint>

namespace velq::ind {

struct ReferenceLine {
    double value;
    const char* color; // "$00BBGGRR"
    const char* description;
};

// Creates a horizontal-line study ("HLN") on the calling study's axis with the given
// value, colour and description, and shows it.
void AddReferenceLine(const HostApi& host, const ReferenceLine& line);

// Called by a Reset: adds the type's two lines only after an Init with full set, and
// clears full so that a later Reset without a new full Init does not add them again.
void AddReferenceLinesOnce(const HostApi& host, std::uint8_t& full, const ReferenceLine& upper,
                           const ReferenceLine& lower);

} // namespace velq::ind
