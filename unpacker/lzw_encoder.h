#pragma once
// The compressor matching ExpandBuffer's stream format, for the simulated service, the
// tests and the benchmarks.
#include <string>
#include <string_view>

namespace velq {

struct LzwEncodeOptions {
    int max_width = 15;        // widest code the stream may use (clamped to 9..15)
    int reset_after_codes = 0; // >0: emit a reset once this many dictionary codes exist
                               // (besides the reset when the widest table is full)
};

// Compresses `input` and ends the stream with the end-of-stream code.
std::string EncodeLzw(std::string_view input, const LzwEncodeOptions& options = {});

} // namespace velq
