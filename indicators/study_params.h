#pragma once
// Helpers the studies share for their parameters and change letters.
#include "indicators/frame_math.h"
#include "indicators/host_api.h"
#include "indicators/source.h"

#include <cstdint>
#include <cstdio>

namespace velq::ind {

// Fixed change letters (at most 4).
inline void SetLetters(Source& s, const char* letters) {
    int k = 0;
    for (; k < 4 && letters[k] != 0; ++k)
        s.letters[k] = letters[k];
    for (; k < 5; ++k)
        s.letters[k] = 0;
}

// "V" followed by the source's own letters: a volume change alone is worth a recompute.
inline void PrefixVolume(Source& s) {
    char letters[5] = {'V', s.letters[0], s.letters[1], s.letters[2], 0};
    SetLetters(s, letters);
}

// CheckReset of a period: a value below min is refused with a message naming the field.
inline bool PeriodAtLeast(const HostApi& host, std::int32_t value, std::int32_t min,
                          const char* caption) {
    if (value >= min)
        return true;
    char text[160];
    std::snprintf(text, sizeof text, "Il valore di \"%s\" deve essere almeno %d.", caption,
                  static_cast<int>(min));
    host.MsgBox(text);
    return false;
}

inline std::int32_t AtLeast(std::int32_t value, std::int32_t min) {
    return value < min ? min : value;
}

} // namespace velq::ind
