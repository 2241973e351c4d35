/*
 * Turns one compressed line from the service into text: an optional checksum check, then
 * unescaping, then the unpacker. LineExpander owns the unpacker's state and one output buffer, and
 * reuses both for every line. The view returned by Expand therefore stays valid only until the
 * next call. The checksum is a table-driven 16-bit CRC taken eight bytes a step.
 */
#include "service/compressed_line.h"

#include "unpacker/unpacker.h"

#include <climits>
#include <cstring>

namespace velq {

const char* ExpandStatusText(ExpandStatus status) {
    switch (status) {
    case ExpandStatus::Ok:
        return "ok";
    case ExpandStatus::TooLong:
        return "compressed line too long";
    case ExpandStatus::TooShort:
        return "compressed line too short";
    case ExpandStatus::BadChecksum:
        return "bad checksum";
    case ExpandStatus::BadEscape:
        return "??? (1)";
    case ExpandStatus::ExpandFailed:
        return "??? (2)";
    }
    return "?";
}

LineExpander::LineExpander()
    : state_(new unsigned char[UNPACKER_STATE_SIZE]), output_(new unsigned char[kOutputCapacity]) {}

LineExpander::~LineExpander() = default;

namespace {

// Tables for eight bytes per step: kCrcTables[k][b] is the effect of byte b followed by k
// zero bytes.
struct CrcTables {
    std::uint16_t t[8][256];
};

constexpr CrcTables MakeCrcTables() {
    // Row 0 is the byte-at-a-time table for the right-shifting polynomial; each later row pushes
    // the previous row's result through one more zero byte.
    CrcTables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0x8408u : crc >> 1;
        tables.t[0][i] = static_cast<std::uint16_t>(crc);
    }
    for (int k = 1; k < 8; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned prev = tables.t[k - 1][i];
            tables.t[k][i] = static_cast<std::uint16_t>((prev >> 8) ^ tables.t[0][prev & 0xFFu]);
        }
    return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

} // namespace

std::uint16_t Crc16Mcrf4xxWide(std::string_view data, std::uint16_t crc) {
    const auto& t = kCrcTables.t;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t n = data.size();
    for (; n >= 8; p += 8, n -= 8) {
        // The 16-bit CRC overlaps only the first two bytes of a block, so only those mix with it;
        // the other six index their tables directly.
        const unsigned a = (crc ^ p[0]) & 0xFFu;
        const unsigned b = ((crc >> 8) ^ p[1]) & 0xFFu;
        crc = static_cast<std::uint16_t>(t[7][a] ^ t[6][b] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                                         t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    // The last 0 to 7 bytes go one at a time.
    for (; n > 0; ++p, --n)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ t[0][(crc ^ *p) & 0xFFu]);
    return crc;
}

bool UnescapePayload(std::string_view payload, std::string& out) {
    out.clear();
    out.reserve(payload.size());
    // Escapes are rare: copy the runs between them whole.
    while (!payload.empty()) {
        const void* hit = std::memchr(payload.data(), '\\', payload.size());
        const std::size_t run =
            hit == nullptr
                ? payload.size()
                : static_cast<std::size_t>(static_cast<const char*>(hit) - payload.data());
        out.append(payload.data(), run);
        if (hit == nullptr)
            return true;
        // A backslash as the last byte is an error.
        if (run + 1 >= payload.size())
            return false;
        const char next = payload[run + 1];
        // "\1" becomes a carriage return and "\\" a backslash, so "a\1b" gives "a", CR, "b"; any
        // other escape fails.
        if (next == '1')
            out.push_back('\r');
        else if (next == '\\')
            out.push_back('\\');
        else
            return false;
        payload.remove_prefix(run + 2);
    }
    return true;
}

ExpandStatus LineExpander::Expand(std::string_view line, std::string& out) {
    std::string_view text;
    const ExpandStatus status = Expand(line, text);
    out.assign(text);
    return status;
}

ExpandStatus LineExpander::Expand(std::string_view line, std::string_view& out) {
    out = {};
    // Checked before anything else, including the '#' test.
    if (line.size() > kMaxCompressedLine)
        return ExpandStatus::TooLong;
    std::string_view payload;
    // With '#', bytes 1 and 2 carry the checksum over the rest of the line, low byte first: 0x34,
    // 0x12 mean 0x1234. Without '#', the first byte is dropped unchecked.
    if (line.front() == '#') {
        if (line.size() < 4)
            return ExpandStatus::TooShort;
        const auto lo = static_cast<unsigned char>(line[1]);
        const auto hi = static_cast<unsigned char>(line[2]);
        const std::uint16_t sent = static_cast<std::uint16_t>(lo | (hi << 8));
        payload = line.substr(3);
        if (Crc16Mcrf4xxWide(payload) != sent)
            return ExpandStatus::BadChecksum;
    } else {
        payload = line.substr(1);
    }
    if (!UnescapePayload(payload, unescaped_))
        return ExpandStatus::BadEscape;

    ExpandInit(state_.get());
    // Passed in as the buffer's capacity; it comes back as the number of bytes written.
    int produced = static_cast<int>(kOutputCapacity);
    const int ok =
        ExpandBuffer(state_.get(), reinterpret_cast<const unsigned char*>(unescaped_.data()),
                     static_cast<int>(unescaped_.size()), output_.get(), &produced);
    // The unpacker reports success with 1; a count outside the buffer also counts as failure.
    if (ok != 1 || produced < 0 || static_cast<std::size_t>(produced) > kOutputCapacity)
        return ExpandStatus::ExpandFailed;
    out = std::string_view(reinterpret_cast<const char*>(output_.get()),
                           static_cast<std::size_t>(produced));
    return ExpandStatus::Ok;
}

} // namespace velq
