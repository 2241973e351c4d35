// What clients send for stored objects: user-data URLs and PUTFILE runs. The assembler never
// holds more than its cap and completes only with every chunk in order.
#include "user_objects.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    velq::sim::ParseUserDataUrl(text);
    velq::sim::PutFileAssembler upload;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
        const auto state = upload.Feed(line);
        if (upload.Content().size() > velq::sim::PutFileAssembler::kMaxBytes)
            __builtin_trap();
        if (state != velq::sim::PutFileAssembler::State::Running)
            break;
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return 0;
}
