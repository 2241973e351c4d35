#pragma once
// Compressed quote lines as the client reads them: '#' + CRC-16 (low byte first) of the
// escaped payload + escaped LZW bytes, or '@' + escaped LZW bytes. Escaping turns CR into
// "\1" and '\' into "\\"; every other byte, LF and NUL included, travels as it is (the
// client cuts lines only at CR, and skips the two checksum bytes when it looks for it).
#include <string>
#include <string_view>

namespace velq::sim {

std::string EscapeCompressedPayload(std::string_view raw);

// `text` is the expanded line (one or more quote records, no line end). The result has no
// line end either. corrupt_checksum flips the checksum (fault injection).
std::string MakeChecksummedLine(std::string_view text, bool corrupt_checksum = false);
std::string MakeUncheckedLine(std::string_view text);

} // namespace velq::sim
