/*
 * Hides and restores stored texts with a symmetric stream cipher: one Cipher call both scrambles
 * and unscrambles. The public pair adds or strips the '#' marker and the Base64 layer around it.
 */
#include "shell/scrambler.h"

#include "base/base64.h"

#include <array>
#include <cstdint>
#include <utility>

namespace velq {

namespace {
std::string Cipher(std::string_view text, std::string_view key) {
    // The state starts as the identity permutation. An empty key leaves it that way, and only the
    // first 255 key bytes are used.
    std::array<std::uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    if (key.size() > 255)
        key = key.substr(0, 255);
    if (!key.empty()) {
        unsigned j = 0;
        std::size_t k = 0;
        for (int i = 255; i >= 0; --i) {
            const auto ui = static_cast<std::size_t>(i);
            j = (j + static_cast<std::uint8_t>(key[k]) + s[ui]) & 0xFF;
            std::swap(s[ui], s[j]);
            k = (k + 1) % key.size();
        }
    }
    // The output keeps the input's length. Each byte is XORed with the next keystream byte, so
    // running Cipher twice with one key gives the text back.
    std::string out(text);
    unsigned i = 0, j = 0;
    for (char& ch : out) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        const std::uint8_t k = s[(s[i] + s[j]) & 0xFF];
        ch = static_cast<char>(static_cast<std::uint8_t>(ch) ^ k);
    }
    return out;
}
} // namespace

std::string ScrambleText(std::string_view text, std::string_view key) {
    return "#" + Base64Encode(Cipher(text, key));
}

std::string UnscrambleText(std::string_view text, std::string_view key) {
    if (text.empty() || text.front() != '#')
        return std::string(text);
    const auto raw = Base64Decode(text.substr(1));
    if (!raw)
        return std::string(text);
    return Cipher(*raw, key);
}

} // namespace velq
