/*
 * Encodes and decodes the hex user token. Each text byte is XORed with the low byte of a running
 * CRC-32 that starts from the key's CRC and then absorbs each encoded byte, so every byte's mask
 * depends on the key and on all the bytes before it. Decoding replays the same chain over the
 * cipher bytes and compares the final CRC with the eight-digit check prefix.
 */
#include "base/user_token.h"

#include "base/crc.h"

namespace velq {

namespace {
constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, unsigned byte) {
    out.push_back(kHex[(byte >> 4) & 0xF]);
    out.push_back(kHex[byte & 0xF]);
}

// Returns -1 for a non-hex character; both letter cases are accepted.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads hex[at] and hex[at + 1]; the caller must make sure at + 1 is in range.
bool ReadHexByte(std::string_view hex, std::size_t at, unsigned& byte) {
    const int hi = HexValue(hex[at]);
    const int lo = HexValue(hex[at + 1]);
    if (hi < 0 || lo < 0)
        return false;
    byte = static_cast<unsigned>(hi * 16 + lo);
    return true;
}
} // namespace

std::string EncodeUserToken(std::string_view text, std::string_view key) {
    std::uint32_t c = Crc32Raw(key);
    std::string body;
    body.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) ^ (c & 0xFF));
        AppendHex(body, b);
        // The CRC advances on the cipher byte, not the plain one, so the decoder can follow it
        // from the hex alone.
        c = Crc32RawByte(c, b);
    }
    std::string out;
    out.reserve(8 + body.size());
    // The check goes out lowest byte first: a CRC of 0x12345678 gives the prefix "78563412".
    for (int i = 0; i < 4; ++i)
        AppendHex(out, (c >> (8 * i)) & 0xFF);
    return out + body;
}

DecodedUserToken DecodeUserToken(std::string_view hex, std::string_view key) {
    DecodedUserToken out;
    // Too short to hold the eight check digits, so the result is empty text and not valid.
    if (hex.size() < 8)
        return out;
    std::uint32_t c = Crc32Raw(key);
    // An odd length still decodes, with the trailing digit ignored, but the token is marked
    // invalid.
    bool well_formed = (hex.size() % 2) == 0;
    for (std::size_t at = 8; at + 1 < hex.size(); at += 2) {
        unsigned b = 0;
        // A bad digit stops decoding; text keeps the bytes decoded so far and the token is
        // invalid.
        if (!ReadHexByte(hex, at, b)) {
            well_formed = false;
            break;
        }
        out.text.push_back(static_cast<char>(b ^ (c & 0xFF)));
        c = Crc32RawByte(c, static_cast<std::uint8_t>(b));
    }
    std::uint32_t check = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned b = 0;
        // A bad digit in the check prefix returns the decoded text with valid still false.
        if (!ReadHexByte(hex, static_cast<std::size_t>(2 * i), b))
            return out;
        check |= static_cast<std::uint32_t>(b) << (8 * i);
    }
    out.valid = well_formed && check == c;
    return out;
}

} // namespace velq
