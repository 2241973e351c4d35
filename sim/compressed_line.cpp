/*
 * Builds the two compressed quote-line forms: the text is LZW-encoded and escaped so that no CR
 * remains. It is then prefixed by '@', or by '#' plus a CRC-16 of the escaped bytes for the
 * checksummed form.
 */
#include "compressed_line.h"

#include "base/crc.h"
#include "unpacker/lzw_encoder.h"

#include <cstdint>

namespace velq::sim {

std::string EscapeCompressedPayload(std::string_view raw) {
    std::string out;
    // Reserves room for escape growth (one extra byte per 64, plus 4); appending grows the string
    // further if needed.
    out.reserve(raw.size() + raw.size() / 64 + 4);
    for (const char c : raw) {
        if (c == '\r') {
            out += "\\1";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string MakeChecksummedLine(std::string_view text, bool corrupt_checksum) {
    const std::string payload = EscapeCompressedPayload(EncodeLzw(text));
    // The CRC covers the escaped payload, not the raw LZW bytes.
    std::uint16_t crc = Crc16Mcrf4xx(payload);
    if (corrupt_checksum)
        crc = static_cast<std::uint16_t>(crc ^ 0x5A5A);
    std::string line;
    line.reserve(payload.size() + 3);
    line.push_back('#');
    line.push_back(static_cast<char>(crc & 0xFF));
    line.push_back(static_cast<char>(crc >> 8));
    line += payload;
    return line;
}

std::string MakeUncheckedLine(std::string_view text) {
    std::string line = "@";
    line += EscapeCompressedPayload(EncodeLzw(text));
    return line;
}

} // namespace velq::sim
