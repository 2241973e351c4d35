// Base64 from the service and from stored settings: whatever decodes must encode to a text
// that decodes to the same bytes, and any bytes must survive encode -> decode.
#include "base/base64.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto decoded = velq::Base64Decode(input)) {
        const std::string encoded = velq::Base64Encode(*decoded);
        const auto again = velq::Base64Decode(encoded);
        if (!again || *again != *decoded)
            std::abort();
        if (decoded->size() > input.size())
            std::abort();
    }
    const auto raw = velq::Base64Decode(velq::Base64Encode(input));
    if (!raw || *raw != input)
        std::abort();
    return 0;
}
