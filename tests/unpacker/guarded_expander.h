#pragma once
// Runs ExpandInit + ExpandBuffer with guard bytes around the state block and the output
// buffer, and the input in an allocation of its exact size (so ASan sees any over-read).
// The state block starts dirty and is reused across calls, as the program reuses its own.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velq::lzwtest {

struct Expansion {
    int result = -1;
    int reported = -1;  // *output_length after the call
    std::string output; // the first `reported` bytes of the output buffer
    bool guards_intact = false;
};

class GuardedExpander {
public:
    // `misalign` shifts the state block off an 8-byte boundary.
    explicit GuardedExpander(size_t misalign = 0);

    Expansion Expand(std::string_view stream, int capacity);

    // True when no byte around the state block changed since construction.
    bool StateGuardsIntact() const;

private:
    static constexpr size_t kGuard = 64;
    static constexpr unsigned char kPattern = 0xA5;
    std::vector<unsigned char> state_;
    size_t state_offset_;
};

} // namespace velq::lzwtest
