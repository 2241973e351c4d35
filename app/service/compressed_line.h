#pragma once
// Compressed protocol lines: '#' + CRC-16 (low byte first) + escaped LZW payload, or
// '@' + escaped LZW payload. Escapes: "\1" is CR, "\\" is a backslash.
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

private:
    std::unique_ptr<unsigned char[]> state_;
    std::unique_ptr<unsigned char[]> output_;
    std::string unescaped_;
};

// Unescapes a compressed payload; false on a backslash followed by anything but '1' or '\'.
bool UnescapePayload(std::string_view payload, std::string& out);

} // namespace velq
