// Bytes -> EncodeLzw -> ExpandBuffer must give the same bytes back. The first byte picks
// the encoder options (widest code, forced resets); the rest is the text.
#include "unpacker/lzw_encoder.h"
#include "unpacker/unpacker.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

int Expand(const std::string& stream, unsigned char* output, int capacity) {
    static const auto state = std::make_unique<unsigned char[]>(UNPACKER_STATE_SIZE);
    const auto input = std::make_unique<unsigned char[]>(stream.size());
    std::copy(stream.begin(), stream.end(), input.get());
    ExpandInit(state.get());
    int length = capacity;
    const int result =
        ExpandBuffer(state.get(), input.get(), static_cast<int>(stream.size()), output, &length);
    return result == 1 ? length : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 18)) {
        return 0;
    }
    static constexpr std::array<int, 8> kResets = {0, 1, 2, 3, 17, 255, 256, 1000};
    velq::LzwEncodeOptions options;
    options.max_width = 9 + data[0] % 7;
    options.reset_after_codes = kResets[(data[0] >> 3) % kResets.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string stream = velq::EncodeLzw(text, options);

    const int capacity = static_cast<int>(text.size()) + 1;
    const auto output = std::make_unique<unsigned char[]>(static_cast<size_t>(capacity));
    const int length = Expand(stream, output.get(), capacity);
    if (length != static_cast<int>(text.size()) ||
        std::memcmp(text.data(), output.get(), text.size()) != 0) {
        __builtin_trap();
    }
    // One byte less and the expander must refuse (it always leaves a byte free).
    if (!text.empty() && Expand(stream, output.get(), capacity - 1) != -1) {
        __builtin_trap();
    }
    return 0;
}
