/*
 * Writes text as a double-quoted script literal, escaping ASCII byte by byte and decoding
 * everything else as UTF-8 sequences. Utf8Sequence decodes one multibyte sequence, and both
 * AppendJsonString and IsValidUtf8 rely on it, so a text that IsValidUtf8 accepts gets no U+FFFD
 * substitution.
 */
#include "web/json_text.h"

#include <cstdint>

namespace velq {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned code) {
    out += "\\u";
    out += kHex[(code >> 12) & 0xF];
    out += kHex[(code >> 8) & 0xF];
    out += kHex[(code >> 4) & 0xF];
    out += kHex[code & 0xF];
}

// Length of the valid UTF-8 sequence starting at `at` (0 when it is not valid), and its code
// point. Overlong forms, surrogates and values past U+10FFFF are not valid.
std::size_t Utf8Sequence(std::string_view s, std::size_t at, std::uint32_t& code) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    std::size_t n = 0;
    std::uint32_t min = 0;
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF are refused here. Worked case: C3 A9 gives (0x03 <<
    // 6) | 0x29 = 0xE9, with length 2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        code = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        code = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        code = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (at + n > s.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[at + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b & 0x3F);
    }
    // The min check catches the remaining overlong forms; for example, E0 80 80 decodes to 0,
    // which is below 0x800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

void AppendJsonString(std::string& out, std::string_view s) {
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F)
                    AppendUnicodeEscape(out, c);
                else
                    out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::uint32_t code = 0;
        const std::size_t n = Utf8Sequence(s, i, code);
        // A bad lead byte is replaced on its own and the scan moves one byte on, so each stray
        // continuation byte that follows becomes its own U+FFFD.
        if (n == 0) {
            AppendUnicodeEscape(out, 0xFFFD);
            ++i;
            continue;
        }
        // Line and paragraph separators end a line in older script engines.
        if (code == 0x2028 || code == 0x2029)
            AppendUnicodeEscape(out, code);
        else
            out.append(s.substr(i, n));
        i += n;
    }
    out += '"';
}

std::string JsonString(std::string_view utf8) {
    std::string out;
    AppendJsonString(out, utf8);
    return out;
}

} // namespace velq

namespace velq {
bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::uint32_t code = 0;
        const std::size_t n = Utf8Sequence(text, i, code);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}
} // namespace velq
