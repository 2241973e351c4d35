// Arbitrary bytes as a compressed stream. The first two bytes choose the output capacity
// (0..65535); the output is a heap block of exactly that size so that any write past it
// is caught, and the state block is reused dirty from run to run.
#include "unpacker/unpacker.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto state = std::make_unique<unsigned char[]>(UNPACKER_STATE_SIZE);
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    const int capacity = (data[0] << 8) | data[1];
    const auto output = std::make_unique<unsigned char[]>(static_cast<size_t>(capacity));
    const auto input = std::make_unique<unsigned char[]>(size - 2);
    std::copy(data + 2, data + size, input.get());

    int length = capacity;
    ExpandInit(state.get());
    const int result =
        ExpandBuffer(state.get(), input.get(), static_cast<int>(size - 2), output.get(), &length);
    if ((result != 0 && result != 1) || length < 0 || (capacity > 0 && length >= capacity) ||
        (capacity == 0 && length != 0)) {
        __builtin_trap();
    }
    return 0;
}
