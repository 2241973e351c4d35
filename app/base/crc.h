#pragma once
// Checksums of the protocol and the user token.
#include <cstdint>
#include <string_view>

namespace velq {

// CRC-16/MCRF4XX: reflected polynomial 0x8408, initial 0xFFFF, no final XOR.
std::uint16_t Crc16Mcrf4xx(std::string_view data, std::uint16_t crc = 0xFFFF);

// CRC-32 with reflected polynomial 0xEDB88320 and NO final XOR; `crc` starts at
// 0xFFFFFFFF and may be carried across calls. The common "CRC-32" is ~Crc32Raw(...).
std::uint32_t Crc32Raw(std::string_view data, std::uint32_t crc = 0xFFFFFFFFu);
std::uint32_t Crc32RawByte(std::uint32_t crc, std::uint8_t byte);

} // namespace velq
