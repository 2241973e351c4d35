// Received bytes -> framer -> compressed-line expansion, split at fuzzer-chosen points.
#include "service/compressed_line.h"
#include "service/line_framer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static velq::LineExpander expander;
    velq::LineFramer framer;
    std::string expanded;
    // The first byte picks the read size, so CR/LF and '#' headers land across reads.
    const std::size_t step = 1 + data[0] % 17;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    velq::FramedLine line;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        framer.Feed(bytes.substr(at, step));
        while (framer.Next(line)) {
            if (line.text.size() > velq::LineFramer::kMaxLine)
                __builtin_trap();
            if (!line.overlong && velq::IsCompressedLine(line.text))
                expander.Expand(line.text, expanded);
        }
        if (framer.Pending() > velq::LineFramer::kMaxLine + step)
            __builtin_trap();
    }
    return 0;
}
