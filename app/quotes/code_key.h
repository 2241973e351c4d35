#pragma once
// Hash and equality for instrument codes and lookup keys, which the service compares without
// regard to (ASCII) case. Both are transparent, so lookups take a string_view without a copy.
#include "base/ascii.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velq {

namespace detail {

inline std::uint64_t LoadWord(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

} // namespace detail

struct CodeKeyHash {
    using is_transparent = void;
    // Eight bytes at a time (the last word may overlap the one before); OR-ing 0x20 folds the
    // case of letters (and merges a few punctuation pairs, which only costs the odd collision).
    std::size_t operator()(std::string_view key) const noexcept {
        constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
        constexpr std::uint64_t kFold = 0x2020202020202020ull;
        std::uint64_t h = kMul ^ key.size();
        auto mix = [&](std::uint64_t w) {
            h = (h ^ w) * kMul;
            h ^= h >> 29;
        };
        const char* p = key.data();
        const std::size_t n = key.size();
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8)
                mix(detail::LoadWord(p + i) | kFold);
            mix(detail::LoadWord(p + n - 8) | kFold);
        } else if (n > 0) {
            std::uint64_t w = 0;
            for (std::size_t i = 0; i < n; ++i)
                w |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]) | 0x20u)
                     << (8 * i);
            mix(w);
        }
        return static_cast<std::size_t>(h);
    }
};

struct CodeKeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        const std::size_t n = a.size();
        if (n != b.size())
            return false;
        // Codes are short and usually equal byte for byte: words first, without a library call.
        if (n >= 8) {
            bool same = true;
            for (std::size_t i = 0; same && i + 8 < n; i += 8)
                same = detail::LoadWord(a.data() + i) == detail::LoadWord(b.data() + i);
            if (same && detail::LoadWord(a.data() + n - 8) == detail::LoadWord(b.data() + n - 8))
                return true;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
                return false;
        }
        return true;
    }
};

} // namespace velq
