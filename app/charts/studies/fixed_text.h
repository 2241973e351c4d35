#pragma once
// Reading the fixed-size text arrays of the plug-in registration records.
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

namespace velq {

// The text up to the first zero byte; nullopt when the array holds no zero byte at all
// (an unterminated name, which the host refuses).
template <std::size_t N> std::optional<std::string_view> TerminatedText(const char (&field)[N]) {
    const void* zero = std::memchr(field, 0, N);
    if (zero == nullptr)
        return std::nullopt;
    return std::string_view(field, static_cast<const char*>(zero) - field);
}

// The text up to the first zero byte or the end of the array.
template <std::size_t N> std::string_view BoundedText(const char (&field)[N]) {
    const void* zero = std::memchr(field, 0, N);
    return std::string_view(field, zero ? static_cast<const char*>(zero) - field : N);
}

// Copies text into a fixed array, cut to N - 1 bytes, zero-padded.
template <std::size_t N> void StoreFixedText(char (&field)[N], std::string_view text) {
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), n);
}

} // namespace velq
