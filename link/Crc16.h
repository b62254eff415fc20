#pragma once
// CRC-16/MODBUS (reflected polynomial 0xA001, start value 0xFFFF, no final XOR), the check of
// every framed message on the gauge link. A whole frame with its CRC stored low byte first
// checks to 0.

#include <cstdint>

// Runs the CRC over `length` bytes: from 0xFFFF, or from `crc` when `continueCrc` is nonzero.
std::uint16_t CRC16_Update(const std::uint8_t *data, std::uint16_t length, int continueCrc,
                           std::uint16_t crc);
// CRC of `length` bytes, from 0xFFFF.
std::uint16_t CRC16_ComputeChecksum(const std::uint8_t *data, std::uint16_t length);
// Continues a running CRC over more bytes.
std::uint16_t CRC16_UpdateChecksum(const std::uint8_t *data, std::uint16_t length,
                                   std::uint16_t crc);
