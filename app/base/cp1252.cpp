/*
 * Converts between Windows-1252 bytes and Unicode through one shared table, kHigh, which covers
 * only the bytes 0x80..0x9F; every other byte is its own code point. Decoding maps each byte with
 * CodePointOf and writes it with AppendUtf8. Encoding walks the UTF-8 input and checks each
 * sequence byte by byte. It rebuilds the code point and looks it up with ByteOf, writing the
 * replacement byte for anything ill-formed or unmapped.
 */
#include "base/cp1252.h"

#include <array>
#include <cstdint>

namespace velq {
namespace {

// Code points of the bytes 0x80..0x9F; 0xA0..0xFF equal their code point. The five
// unassigned bytes keep their C1 code point so that every byte survives a round trip.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// Only the 32 bytes 0x80..0x9F need the table; byte 0xE9, for example, comes back as U+00E9
// unchanged.
char32_t CodePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

} // namespace

char16_t Cp1252CodeUnit(unsigned char byte) {
    return static_cast<char16_t>(CodePointOf(byte));
}

namespace {

// Standard UTF-8 by range: U+00E9 takes the two-byte branch, 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80
// | (0xE9 & 0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The cp1252 byte of a code point, or -1.
int ByteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // A linear search of the 32 entries. The unassigned bytes keep their C1 code point, so U+0081
    // finds byte 0x81 and decoding then encoding gives back the same bytes.
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == cp)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

} // namespace

std::string Cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    // Each byte from 0x80 up grows to two or three UTF-8 bytes, so this reserve is only a starting
    // guess.
    out.reserve(cp1252.size() + cp1252.size() / 4);
    for (unsigned char byte : cp1252)
        AppendUtf8(out, CodePointOf(byte));
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // Length and allowed range of the second byte (excludes overlongs, surrogates and
        // code points above U+10FFFF).
        int length = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            if (lead == 0xE0)
                lo = 0xA0;
            else if (lead == 0xED)
                hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0)
                lo = 0x90;
            else if (lead == 0xF4)
                hi = 0x8F;
        } else {
            // Continuation bytes, the overlong leads 0xC0 and 0xC1, and the bytes 0xF5..0xFF
            // cannot start a sequence; each gives one replacement and the scan moves on by one
            // byte.
            out += replacement;
            ++i;
            continue;
        }
        // One replacement per maximal ill-formed subpart.
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 1; k < length; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            const auto c = static_cast<unsigned char>(utf8[j]);
            // Only the second byte has a narrowed range; later continuation bytes accept the full
            // 0x80..0xBF.
            const unsigned char min = (k == 1) ? lo : 0x80;
            const unsigned char max = (k == 1) ? hi : 0xBF;
            if (c < min || c > max) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out += replacement;
            // j stops at the byte that broke the sequence, and that byte is read again as a
            // possible lead: the bytes E2 41 give "?A" rather than swallowing the 'A'.
            i = j;
            continue;
        }
        // A well-formed code point with no cp1252 byte also becomes the replacement.
        const int byte = ByteOf(cp);
        out += byte < 0 ? replacement : static_cast<char>(byte);
        i = j;
    }
    return out;
}

} // namespace velq
