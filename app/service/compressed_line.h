#pragma once
// Compressed protocol lines: '#' + CRC-16 (low byte first) + escaped LZW payload, or
// '@' + escaped LZW payload. Escapes: "\1" is CR, "\\" is a backslash.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velq {

enum class ExpandStatus {
    Ok,
    TooLong,      // longer than kMaxCompressedLine: reported as an error
    TooShort,     // a '#' line under 4 bytes: dropped quietly
    BadChecksum,  // dropped quietly
    BadEscape,    // logged as "??? (1)"
    ExpandFailed, // logged as "??? (2)"
};

const char* ExpandStatusText(ExpandStatus status);

inline bool IsCompressedLine(std::string_view line) {
    return !line.empty() && (line.front() == '#' || line.front() == '@');
}

// Owns the expander's state block and output buffer; reuse one per connection.
class LineExpander {
public:
    static constexpr std::size_t kMaxCompressedLine = 19999;
    static constexpr std::size_t kOutputCapacity = 0x20000; // bytes of expanded text

    LineExpander();
    ~LineExpander();
    LineExpander(const LineExpander&) = delete;
    LineExpander& operator=(const LineExpander&) = delete;

    // `line` must be a compressed line (IsCompressedLine). On Ok, `out` holds the text.
    ExpandStatus Expand(std::string_view line, std::string& out);
    // The same without a copy: on Ok, `out` views the expander's own buffer, valid until the
    // next call.
    ExpandStatus Expand(std::string_view line, std::string_view& out);

private:
    std::unique_ptr<unsigned char[]> state_;
    std::unique_ptr<unsigned char[]> output_;
    std::string unescaped_;
};

// Unescapes a compressed payload; false on a backslash followed by anything but '1' or '\'.
bool UnescapePayload(std::string_view payload, std::string& out);

// CRC-16/MCRF4XX as base/crc.h defines it, eight bytes per step (the checksum of every '#'
// line is on the quote path; a byte at a time it costs as much as the expansion itself).
std::uint16_t Crc16Mcrf4xxWide(std::string_view data, std::uint16_t crc = 0xFFFF);

} // namespace velq
