/*
 * Runs the ExpandInit and ExpandBuffer calls with guard bytes around both the state block and the
 * output, so that stray writes change the guard pattern. The input sits in an allocation of exact
 * size. One state block is reused on each Expand call. Each call reports the return value, the
 * length written back, a copy of the output and whether all guards held.
 */
#include "guarded_expander.h"

#include "unpacker/unpacker.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace velq::lzwtest {

GuardedExpander::GuardedExpander(size_t misalign)
    : state_(UNPACKER_STATE_SIZE + 2 * kGuard + misalign, kPattern),
      state_offset_(kGuard + misalign) {
    // Leftovers of an earlier user: nothing may depend on a cleared block.
    std::fill_n(state_.begin() + static_cast<std::ptrdiff_t>(state_offset_), UNPACKER_STATE_SIZE,
                static_cast<unsigned char>(0xCD));
}

bool GuardedExpander::StateGuardsIntact() const {
    const auto before = state_.begin() + static_cast<std::ptrdiff_t>(state_offset_);
    const auto after = before + UNPACKER_STATE_SIZE;
    auto is_pattern = [](unsigned char c) { return c == kPattern; };
    return std::all_of(state_.begin(), before, is_pattern) &&
           std::all_of(after, state_.end(), is_pattern);
}

Expansion GuardedExpander::Expand(std::string_view stream, int capacity) {
    auto input = std::make_unique<unsigned char[]>(stream.size());
    std::memcpy(input.get(), stream.data(), stream.size());

    // A negative capacity gets no room but is still passed through as the length, so the
    // expander's reaction to it is observed.
    const size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    std::vector<unsigned char> buffer(room + 2 * kGuard, kPattern);
    unsigned char* output = buffer.data() + kGuard;

    Expansion expansion;
    void* state = state_.data() + state_offset_;
    ExpandInit(state);
    int length = capacity;
    expansion.result =
        ExpandBuffer(state, input.get(), static_cast<int>(stream.size()), output, &length);
    expansion.reported = length;
    // The output is copied only when the reported length fits the room given; otherwise output
    // stays empty and reported alone carries the value.
    if (length >= 0 && static_cast<size_t>(length) <= room) {
        expansion.output.assign(reinterpret_cast<const char*>(output), static_cast<size_t>(length));
    }
    auto is_pattern = [](unsigned char c) { return c == kPattern; };
    expansion.guards_intact = std::all_of(buffer.begin(), buffer.begin() + kGuard, is_pattern) &&
                              std::all_of(buffer.end() - kGuard, buffer.end(), is_pattern) &&
                              StateGuardsIntact();
    return expansion;
}

} // namespace velq::lzwtest
