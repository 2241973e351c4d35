#pragma once
// Hash and equality for instrument codes and lookup keys, which the service compares without
// regard to (ASCII) case. Both are transparent, so lookups take a string_view without a copy.
#include "base/ascii.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velq {

struct CodeKeyHash {
    using is_transparent = void;
    // Eight bytes at a time; OR-ing 0x20 folds the case of letters (and merges a few
    // punctuation pairs, which only costs the odd collision).
    std::size_t operator()(std::string_view key) const noexcept {
        constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
        constexpr std::uint64_t kFold = 0x2020202020202020ull;
        std::uint64_t h = kMul ^ key.size();
        const char* p = key.data();
        std::size_t n = key.size();
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ (w | kFold)) * kMul;
            h ^= h >> 29;
        }
        if (n > 0) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, n);
            h = (h ^ (w | (kFold >> (8 * (8 - n))))) * kMul;
            h ^= h >> 29;
        }
        return static_cast<std::size_t>(h);
    }
};

struct CodeKeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        if (a.size() != b.size())
            return false;
        if (a == b)
            return true;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
                return false;
        }
        return true;
    }
};

} // namespace velq
