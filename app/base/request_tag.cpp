/*
 * Builds random version-4 GUID texts and the prefixed request tags made from them, and checks
 * whether a line starts with a given tag prefix. NewGuidText draws its 16 bytes from a per-thread
 * Mersenne Twister that is seeded once per thread, so threads never share generator state.
 * NewRequestTag wraps one fresh GUID with the prefix and optional name. HasTagPrefix looks only at
 * the leading brace, the prefix and the dash.
 */
#include "base/request_tag.h"

#include "base/ascii.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <unistd.h>

namespace velq {
namespace {

// One generator per thread, seeded from the OS entropy source (plus time and pid, in case
// the entropy source were deterministic).
std::mt19937_64& Generator() {
    // The lambda runs once per thread, on that thread's first call; later calls reuse the same
    // generator and continue its sequence.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        // Ten 32-bit seed words: eight from random_device, one folding the 64-bit clock count into
        // 32 bits, and one from the process id.
        std::array<std::uint32_t, 10> words{};
        for (std::size_t i = 0; i < 8; ++i)
            words[i] = device();
        const auto now = static_cast<std::uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
        words[8] = static_cast<std::uint32_t>(now ^ (now >> 32));
        words[9] = static_cast<std::uint32_t>(::getpid());
        // seed_seq spreads the ten words over the whole 64-bit Mersenne Twister state.
        std::seed_seq seq(words.begin(), words.end());
        return std::mt19937_64(seq);
    }();
    return generator;
}

} // namespace

std::string NewGuidText() {
    std::array<std::uint8_t, 16> bytes{};
    auto& gen = Generator();
    // Two 64-bit draws fill the 16 bytes, each word laid down lowest byte first.
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        std::uint64_t word = gen();
        for (std::size_t k = 0; k < 8; ++k, word >>= 8)
            bytes[i + k] = static_cast<std::uint8_t>(word);
    }
    // Byte 6 keeps its low nibble and gets high nibble 4; byte 8 keeps its low six bits and gets
    // top bits 10.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // 38 characters: 32 hex digits, 4 dashes and 2 braces.
    text.reserve(38);
    text += '{';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    text += '}';
    return text;
}

std::string NewRequestTag(std::string_view prefix, std::string_view name) {
    const std::string guid = NewGuidText();
    std::string tag;
    tag.reserve(prefix.size() + name.size() + guid.size() + 2);
    tag += '{';
    tag += prefix;
    tag += '-';
    if (!name.empty()) {
        tag += name;
        tag += '-';
    }
    // Skips the GUID's own opening brace, because the tag already opened with one: prefix "SQLM"
    // and an empty name give "{SQLM-" followed by the GUID's hex and its closing brace.
    tag.append(guid, 1, std::string::npos);
    return tag;
}

bool HasTagPrefix(std::string_view line, std::string_view prefix) {
    // There must be room for the brace, the prefix and the dash; with an empty prefix this accepts
    // any line starting with "{-".
    if (line.size() < prefix.size() + 2 || line.front() != '{')
        return false;
    return EqualsNoCase(line.substr(1, prefix.size()), prefix) &&
           line[prefix.size() + 1] == '-';
}

} // namespace velq
