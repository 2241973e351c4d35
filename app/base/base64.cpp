/*
 * Standard Base64 with "+", "/" and "=" padding. Encoding packs each three bytes into a 24-bit
 * value split into four 6-bit alphabet indexes. Decoding looks each character up in a table built
 * at compile time that marks alphabet values, skippable whitespace, padding and invalid bytes. It
 * then unpacks every four symbols into three bytes, and a leftover two or three into one or two.
 */
#include "base/base64.h"

#include <array>

namespace velq {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr signed char kInvalid = -1;
constexpr signed char kSkip = -2; // line breaks and blanks between quads
constexpr signed char kPad = -3;

// Every one of the 256 byte values starts invalid. Alphabet characters then get their 0 to 63
// index, and the skip and pad markers are placed; the markers are negative, so they never clash
// with an index.
constexpr std::array<signed char, 256> MakeDecodeTable() {
    std::array<signed char, 256> table{};
    for (auto& v : table)
        v = kInvalid;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    table['\r'] = kSkip;
    table['\n'] = kSkip;
    table[' '] = kSkip;
    table['\t'] = kSkip;
    table['='] = kPad;
    return table;
}

constexpr auto kDecode = MakeDecodeTable();

} // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // Each started group of three bytes takes four characters: 5 bytes need (5 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // One leftover byte yields two characters and "==": "M" (77) gives indexes 19 and 16,
        // "TQ==".
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned acc = 0;
    std::size_t symbols = 0; // alphabet characters seen
    std::size_t pads = 0;
    for (unsigned char c : text) {
        const signed char v = kDecode[c];
        if (v == kSkip)
            continue;
        if (v == kInvalid)
            return std::nullopt;
        if (v == kPad) {
            ++pads;
            continue;
        }
        // Once "=" has been seen, only whitespace or more "=" may follow.
        if (pads != 0) // data after padding
            return std::nullopt;
        acc = (acc << 6) | static_cast<unsigned>(v);
        ++symbols;
        if (symbols % 4 == 0) {
            out += static_cast<char>((acc >> 16) & 0xFF);
            out += static_cast<char>((acc >> 8) & 0xFF);
            out += static_cast<char>(acc & 0xFF);
            // acc is cleared after each quad so it never holds more than 24 bits.
            acc = 0;
        }
    }
    const std::size_t tail = symbols % 4;
    // A single symbol carries only 6 bits, less than a byte.
    if (tail == 1)
        return std::nullopt;
    // Padding is optional, but when present it must complete the last quad exactly.
    if (pads != 0 && (tail == 0 || tail + pads != 4))
        return std::nullopt;
    if (tail == 2) {
        // Two symbols hold 12 bits, the top 8 of which are the byte: "QQ" gives 16 << 6 | 16 =
        // 1040, and 1040 >> 4 = 65, "A".
        out += static_cast<char>((acc >> 4) & 0xFF);
    } else if (tail == 3) {
        // Three symbols hold 18 bits: the top 16 are two bytes and the low 2 are padding.
        out += static_cast<char>((acc >> 10) & 0xFF);
        out += static_cast<char>((acc >> 2) & 0xFF);
    }
    return out;
}

} // namespace velq
