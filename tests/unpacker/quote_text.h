#pragma once
// Synthetic quote lines shaped like the service's: records that open with `a` and an
// instrument code (`aMI1234567`), followed by fields introduced by a lower-case letter with
// compact-number payloads (`p12C45`, `q15N`, a `b` time field, multi-value book fields).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velq::lzwtest {

// `count` lines of 200..2000 bytes each, the same for the same seed.
std::vector<std::string> MakeQuoteLines(uint32_t seed, size_t count);

// About `size` bytes of quote lines joined by CR (cut to exactly `size`).
std::string MakeQuoteText(uint32_t seed, size_t size);

} // namespace velq::lzwtest
