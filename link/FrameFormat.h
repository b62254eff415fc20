#pragma once
// The two byte formats of the gauge link.
//
// TessaraV4 frame, both ways, little-endian:
//   0  start byte 0x02
//   1  sync 0x55 0x55
//   3  message id, u16
//   5  total length n, u16, start byte through CRC, 9 to 8192
//   7  payload, n - 9 bytes
//   n-2 CRC-16/MODBUS of bytes 0 to n-3, low byte first
// TessaraV3 record, gauge to PC only, no checksum:
//   0x01, one data byte, 0x17         (short record)
//   0x01, five data bytes, 0x17       (long record)

#include <cstddef>
#include <cstdint>

enum class LinkGeneration { TessaraV3, TessaraV4 };

constexpr std::uint8_t TESSARAV4_START_BYTE = 0x02;
constexpr std::uint8_t TESSARAV4_SYNC_BYTE = 0x55;
constexpr std::uint16_t TESSARAV4_SYNC_WORD = 0x5555;
constexpr std::size_t TESSARAV4_OFFSET_MESSAGE_ID = 3;
constexpr std::size_t TESSARAV4_OFFSET_LENGTH = 5;
constexpr std::size_t TESSARAV4_HEADER_LENGTH = 7;
constexpr std::size_t TESSARAV4_MIN_FRAME_LENGTH = 9;
constexpr std::size_t TESSARAV4_MAX_FRAME_LENGTH = 8192;

constexpr std::uint8_t TESSARAV3_START_BYTE = 0x01;
constexpr std::uint8_t TESSARAV3_END_BYTE = 0x17;
constexpr std::size_t TESSARAV3_SHORT_RECORD_LENGTH = 3;
constexpr std::size_t TESSARAV3_LONG_RECORD_LENGTH = 7;
