/*
 * Table-driven reflected CRCs. Each 256-entry table is built at compile time by running the
 * bit-by-bit algorithm over every possible byte. The update functions then consume one byte per
 * table lookup and carry the running value across calls.
 */
#include "base/crc.h"

#include <array>

namespace velq {
namespace {

constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        // Each entry is the remainder of one byte after eight right-shift steps; the shift goes
        // right because the polynomial is reflected.
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0x8408u : crc >> 1;
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr auto kCrc16Table = MakeCrc16Table();
constexpr auto kCrc32Table = MakeCrc32Table();

} // namespace

std::uint16_t Crc16Mcrf4xx(std::string_view data, std::uint16_t crc) {
    // The low byte of crc XOR the data byte picks the entry, while the high byte shifts down into
    // place.
    for (unsigned char byte : data)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ byte) & 0xFFu]);
    return crc;
}

std::uint32_t Crc32RawByte(std::uint32_t crc, std::uint8_t byte) {
    return (crc >> 8) ^ kCrc32Table[(crc ^ byte) & 0xFFu];
}

std::uint32_t Crc32Raw(std::string_view data, std::uint32_t crc) {
    for (unsigned char byte : data)
        crc = Crc32RawByte(crc, byte);
    return crc;
}

} // namespace velq
