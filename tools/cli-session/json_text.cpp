/*
 * Escapes quotes, backslashes and bytes below 0x20 for a JSON string; bytes from 0x80 up pass
 * unchanged.
 */
#include "json_text.h"

namespace velq::cli {

void AppendJsonEscaped(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
}

} // namespace velq::cli
